// SPDX-License-Identifier: MIT

#include "tests/platform/backend/x11/PointerWarp.h"

#include <xcb/xcb.h>

#include <cstdint>
#include <cstdlib>

// Opens a connection, warps the pointer to root coordinates and waits for the server before
// closing it.
bool WarpPointer(int screenX, int screenY)
{
    xcb_connection_t* xcb = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(xcb)) {
        xcb_disconnect(xcb);
        return false;
    }
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(xcb)).data->root;
    xcb_warp_pointer(xcb, XCB_NONE, root, 0, 0, 0, 0, std::int16_t(screenX), std::int16_t(screenY));
    // The warp has no reply of its own; waiting for this one sends it and shows the server got
    // past it.
    std::free(xcb_get_input_focus_reply(xcb, xcb_get_input_focus(xcb), nullptr));
    xcb_disconnect(xcb);
    return true;
}
