// SPDX-License-Identifier: MIT

#pragma once

/// @file
/// Windowed controls that draw themselves.

#include "vcl/ControlCanvas.h"
#include "vcl/WinControl.h"

#include <memory>

namespace vcl {

/// A windowed control that draws itself: Paint draws on Canvas, which is
/// bound to the paint request's device context while WM_PAINT is handled and
/// to a device context of the window otherwise.
class TCustomControl : public TWinControl {
public:
    /// Makes the control with its canvas; the window comes when first needed.
    explicit TCustomControl(TComponent* owner);
    /// Gives back the canvas's device context before the window goes.
    ~TCustomControl() override;

    /// The class information of this class, for the registry and the form reader.
    static const TClassInfo& StaticClassInfo();
    const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }

    /// The canvas Paint draws on.
    TCanvas* Canvas() const { return FCanvas.get(); }

protected:
    /// Draws the control on Canvas; called while WM_PAINT is handled, and the base draws nothing.
    virtual void Paint() { }
    /// Binds Canvas to dc for the length of Paint.
    void PaintWindow(HDC dc) override;
    /// Lets Canvas go of its device context before the window goes.
    void WindowDestroyed() override;
    /// Lets Canvas go of its device context, whose origin and clip no longer fit.
    void BoundsChanged() override;

private:
    std::unique_ptr<TControlCanvas> FCanvas;
};

} // namespace vcl
