// SPDX-License-Identifier: MIT

#pragma once

// Moves the pointer of the display named by DISPLAY, as a user would, on a
// connection of its own (xcb). False when no display can be opened.
bool WarpPointer(int screenX, int screenY);
