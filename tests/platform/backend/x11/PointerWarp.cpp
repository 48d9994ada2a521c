// SPDX-License-Identifier: MIT

#include "tests/platform/backend/x11/PointerWarp.h"

#include <X11/Xlib.h>

bool WarpPointer(int screenX, int screenY)
{
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return false;
    XWarpPointer(display, None, DefaultRootWindow(display), 0, 0, 0, 0, screenX, screenY);
    XSync(display, False);
    XCloseDisplay(display);
    return true;
}
