// SPDX-License-Identifier: MIT

#pragma once

#include "vcl/ControlCanvas.h"
#include "vcl/WinControl.h"

#include <memory>

namespace vcl {

// A windowed control that draws itself: Paint draws on Canvas, which is
// bound to the paint request's device context while WM_PAINT is handled and
// to a device context of the window otherwise.
class TCustomControl : public TWinControl {
public:
    explicit TCustomControl(TComponent* owner);
    ~TCustomControl() override;

    static const TClassInfo& StaticClassInfo();
    const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }

    TCanvas* Canvas() const { return FCanvas.get(); }

protected:
    virtual void Paint() { }
    void PaintWindow(HDC dc) override;
    void WindowDestroyed() override;
    void BoundsChanged() override;

private:
    std::unique_ptr<TControlCanvas> FCanvas;
};

} // namespace vcl
