// SPDX-License-Identifier: MIT

#pragma once

#include "platform/win32/User.h"
#include "vcl/Component.h"

namespace vcl {

// Calls OnTimer every Interval milliseconds while Enabled, on the thread of
// the message loop. A timer without a handler, or with an interval of 0,
// never ticks.
class TTimer : public TComponent {
public:
    explicit TTimer(TComponent* owner);
    ~TTimer() override;

    static const TClassInfo& StaticClassInfo();
    const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }

    bool Enabled() const { return FEnabled; }
    void SetEnabled(bool value);
    unsigned Interval() const { return FInterval; }
    void SetInterval(unsigned milliseconds);
    const TNotifyEvent& OnTimer() const { return FOnTimer; }
    void SetOnTimer(TNotifyEvent handler);

    // Whether the window system has a timer running for it now.
    bool IsTicking() const { return FTicking; }

private:
    static void CALLBACK TimerProcedure(HWND window, UINT message, UINT_PTR id, DWORD time);
    void UpdateTimer();
    void Tick();

    bool FEnabled = true;
    unsigned FInterval = 1000;
    TNotifyEvent FOnTimer;
    UINT_PTR FTimerId = 0;
    bool FTicking = false;
};

} // namespace vcl
