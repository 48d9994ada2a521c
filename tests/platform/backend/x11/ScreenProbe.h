// SPDX-License-Identifier: MIT

#pragma once

#include <cstdint>

// Whether the window of the display named by DISPLAY with the given title
// shows the colour (0xRRGGBB) at the point (window coordinates) within
// about a second, read on a connection of its own as another program would
// see it. The window's own pixels are read, so neither where a window
// manager put it nor a compositor's drawing of the screen plays a part.
bool WindowShowsColour(const char* title, int x, int y, std::uint32_t colour);

// The id of the window of the display named by DISPLAY with the given title
// (inside whatever frame a window manager gave it), found on a connection of
// its own; 0 when there is none.
unsigned long WindowNamed(const char* title);
