#pragma once

#include <cstdint>

// Whether the screen of the display named by DISPLAY shows the colour
// (0xRRGGBB) at the point within about a second, read on a connection of its
// own as another program would see it. Kept apart from the tests because
// Xlib's macros clash with GoogleTest's names.
bool ScreenShowsColour(int screenX, int screenY, std::uint32_t colour);
