// SPDX-License-Identifier: MIT

#include "vcl/ControlCanvas.h"

#include "platform/win32/User.h"
#include "vcl/WinControl.h"

namespace vcl {

// Borrows a window's device context when a handle is asked for and remembers the window with it,
// because ReleaseDC needs both; FreeHandle unbinds the canvas before it gives the context back.
TControlCanvas::~TControlCanvas()
{
    FreeHandle();
}

void TControlCanvas::FreeHandle()
{
    SetHandle(nullptr);
    if (FOwnDC) {
        ReleaseDC(FOwnDCWindow, FOwnDC);
        FOwnDC = nullptr;
        FOwnDCWindow = nullptr;
    }
}

void TControlCanvas::CreateHandle()
{
    HWND window = FControl->Handle();
    HDC dc = GetDC(window);
    if (!dc)
        return;
    FOwnDC = dc;
    FOwnDCWindow = window;
    SetHandle(dc);
}

} // namespace vcl
