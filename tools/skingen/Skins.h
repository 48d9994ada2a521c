// SPDX-License-Identifier: MIT

#pragma once

#include "platform/gfx/Bitmap.h"
#include "platform/gfx/Color.h"
#include "platform/gfx/Geometry.h"

#include <array>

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

// Where the anti-aliased edges of the opaque state frames are blended to.
// The frames are copied opaque onto the control's button-face background,
// which is RGB(240, 240, 240) on current systems and RGB(212, 208, 200) on
// classic ones. A light, faintly warm grey a few steps below the first keeps
// the rounded corners invisible there and still clean on the second.
constexpr gfx::Color kCornerMatte = gfx::MakeColor(237, 236, 233);

// The whole strip, 13 x 78, rows top-down: frame k is rows 13k to 13k + 12.
// State frames carry alpha 255 in the strips of Check, Radio and Xp and 0 in
// those of Vista and Mac; the mark frame is premultiplied.
gfx::Bitmap DrawStrip(Skin skin);

// Frame k of a strip: the 13 x 13 square starting at row 13k.
gfx::Rect FrameRect(int frame);

// The alpha channel shared by the Vista and Mac ticks, row by row.
std::array<std::uint8_t, kFrameSize * kFrameSize> SoftTickAlpha();

} // namespace skingen
