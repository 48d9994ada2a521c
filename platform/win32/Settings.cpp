// SPDX-License-Identifier: MIT

#include "platform/win32/User.h"
#include "platform/win32/UserInternal.h"
#include "platform/window/Error.h"

#include <cstddef>

// The desktop's settings in the shape Windows gives them: the density of the
// screen and whether the user wants animations.

UINT GetDpiForSystem()
{
    const wnd::Desktop* desktop = win32::CurrentDesktop();
    return desktop ? UINT(desktop->Settings().DotsPerInch) : USER_DEFAULT_SCREEN_DPI;
}

UINT GetDpiForWindow(HWND window)
{
    const wnd::Desktop* desktop = win32::CurrentDesktop();
    if (!desktop || !desktop->IsWindow(win32::ToHandle(window))) {
        wnd::Fail(ERROR_INVALID_WINDOW_HANDLE, "not a window");
        return 0;
    }
    return UINT(desktop->Settings().DotsPerInch);
}

BOOL SystemParametersInfoA(UINT action, UINT, LPVOID parameter, UINT)
{
    if (action != SPI_GETCLIENTAREAANIMATION || !parameter)
        return wnd::Fail(ERROR_INVALID_PARAMETER, "this setting is not known here");
    const wnd::Desktop* desktop = win32::CurrentDesktop();
    *static_cast<BOOL*>(parameter) = !desktop || desktop->Settings().Animations ? TRUE : FALSE;
    return TRUE;
}

// WM_DPICHANGED's lParam is the window layer's rectangle, read as a RECT.
static_assert(sizeof(RECT) == sizeof(wnd::DpiRect));
static_assert(offsetof(RECT, left) == offsetof(wnd::DpiRect, Left));
static_assert(offsetof(RECT, top) == offsetof(wnd::DpiRect, Top));
static_assert(offsetof(RECT, right) == offsetof(wnd::DpiRect, Right));
static_assert(offsetof(RECT, bottom) == offsetof(wnd::DpiRect, Bottom));
