// SPDX-License-Identifier: MIT

#pragma once

#include "platform/gfx/Bitmap.h"
#include "platform/gfx/Color.h"
#include "platform/gfx/Geometry.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace skingen {

// Every strip stacks six square frames: the five visual states (normal,
// hover, pressed, disabled, focused) and then the check mark.
constexpr int kFrameSize = 13;
constexpr int kFrameCount = 6;
constexpr int kStateFrameCount = 5;
constexpr int kMarkFrame = 5;

// The five strips of the demo, named after the control that carries each.
enum class Skin {
    Check, // NimboCheck1: glossy rounded box, also drawn by its two siblings
    Radio, // NimboCheck8: the same boxes with a round-cornered dot as the mark
    Xp, // NimboCheck4
    Vista, // NimboCheck5
    Mac, // NimboCheck6
};

inline constexpr std::array kAllSkins { Skin::Check, Skin::Radio, Skin::Xp, Skin::Vista, Skin::Mac };

// File name of a strip, such as "NimboCheck1.bmp".
const char* StripFileName(Skin skin);
// File name of a strip drawn for a density above 96, such as
// "NimboCheck1-144dpi.png".
std::string DensityFileName(Skin skin, int density);

// Where the anti-aliased edges of the opaque state frames are blended to.
// The frames are copied opaque onto the control's button-face background,
// which is RGB(240, 240, 240) on current systems and RGB(212, 208, 200) on
// classic ones. A light, faintly warm grey a few steps below the first keeps
// the rounded corners invisible there and still clean on the second.
constexpr gfx::Color kCornerMatte = gfx::MakeColor(237, 236, 233);

// The densities every strip is drawn for, in dots per inch: the base
// picture and the density set beside it (1, 1.25, 1.5, 2 and 3 times).
constexpr int kBaseDensity = 96;
inline constexpr std::array kDensities { 96, 120, 144, 192, 288 };

// The side of a frame at a density: 13 at 96 dpi, scaled and rounded to the
// nearest pixel (16, 20, 26 and 39 at the densities above).
int FrameSide(int density);

// The whole strip at a density, rows top-down: frame k is the square of
// FrameSide(density) pixels starting at row k times that side. State frames
// carry alpha 255 in the strips of Check, Radio and Xp and 0 in those of
// Vista and Mac; the mark frame is premultiplied. Borders are whole pixels
// at every density.
gfx::Bitmap DrawStrip(Skin skin, int density = kBaseDensity);

// Frame k of a strip whose frames are side pixels square.
gfx::Rect FrameRect(int frame, int side = kFrameSize);

// The alpha channel shared by the Vista and Mac ticks at a density, row by
// row, FrameSide(density) squared values.
std::vector<std::uint8_t> SoftTickAlpha(int density = kBaseDensity);

} // namespace skingen
