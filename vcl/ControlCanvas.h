// SPDX-License-Identifier: MIT

#pragma once

#include "vcl/Canvas.h"

namespace vcl {

class TWinControl;

// A canvas on a control's window. Asked for its handle outside a paint
// request, it takes a device context of the window (making the window first
// if needed) and keeps it until the window moves or goes.
class TControlCanvas : public TCanvas {
public:
    explicit TControlCanvas(TWinControl* control)
        : FControl(control)
    {
    }
    ~TControlCanvas() override;

    // Gives back a device context it took itself; a bound paint context is only unbound.
    void FreeHandle() override;

protected:
    void CreateHandle() override;

private:
    TWinControl* FControl;
    HDC FOwnDC = nullptr;
    HWND FOwnDCWindow = nullptr;
};

} // namespace vcl
