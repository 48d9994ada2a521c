// SPDX-License-Identifier: MIT

#pragma once

/// @file
/// The canvas of a control's window.

#include "vcl/Canvas.h"

namespace vcl {

class TWinControl;

/// A canvas on a control's window. Asked for its handle outside a paint
/// request, it takes a device context of the window (making the window first
/// if needed) and keeps it until the window moves or goes.
class TControlCanvas : public TCanvas {
public:
    /// A canvas on control's window, which it does not own.
    explicit TControlCanvas(TWinControl* control)
        : FControl(control)
    {
    }
    /// Gives back the device context it took, if any.
    ~TControlCanvas() override;

    /// Gives back a device context it took itself; a bound paint context is only unbound.
    void FreeHandle() override;

protected:
    /// Takes a device context of the control's window with GetDC, making the window first if it has
    /// none.
    void CreateHandle() override;

private:
    TWinControl* FControl;
    HDC FOwnDC = nullptr;
    HWND FOwnDCWindow = nullptr;
};

} // namespace vcl
