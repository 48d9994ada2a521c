// SPDX-License-Identifier: MIT

#pragma once

/// @file
/// Timers.

#include "platform/win32/User.h"
#include "vcl/Component.h"

namespace vcl {

/// Calls OnTimer every Interval milliseconds while Enabled, on the thread of
/// the message loop. A timer without a handler, or with an interval of 0,
/// never ticks.
class TTimer : public TComponent {
public:
    /// An enabled timer of 1000 milliseconds without a handler.
    explicit TTimer(TComponent* owner);
    /// Stops the timer.
    ~TTimer() override;

    /// The class information of this class, for the registry and the form reader.
    static const TClassInfo& StaticClassInfo();
    const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }

    /// Whether the timer ticks; setting it starts or stops the window system's timer.
    ///@{
    bool Enabled() const { return FEnabled; }
    void SetEnabled(bool value);
    ///@}
    /// The milliseconds between two ticks; a change starts the count anew.
    ///@{
    unsigned Interval() const { return FInterval; }
    void SetInterval(unsigned milliseconds);
    ///@}
    /// The handler called at every tick; without one the timer does not run.
    ///@{
    const TNotifyEvent& OnTimer() const { return FOnTimer; }
    void SetOnTimer(TNotifyEvent handler);
    ///@}

    /// Whether the window system has a timer running for it now.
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
