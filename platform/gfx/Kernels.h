// SPDX-License-Identifier: MIT

#pragma once

// The pixel kernels: solid fills, stretching copies and alpha blends over
// 32-bit bitmaps. Every kernel clips to the target's bounds and to a clip
// rectangle (both in target coordinates) instead of failing, and returns the
// area it wrote, which is empty when nothing was drawn.
//
// Rounding: every blend is computed exactly in integers and rounded to the
// nearest value. Ties cannot occur, because the divisors (255 and 255 * 255)
// are odd.

#include "platform/gfx/Bitmap.h"
#include "platform/gfx/Color.h"
#include "platform/gfx/Geometry.h"

#include <algorithm>
#include <cstdint>

namespace gfx {

// How a stretch picks the source pixels of each target pixel.
enum class StretchFilter {
    // The source pixel under the target pixel's centre: a plain copy of
    // pixels, never a new colour.
    Nearest,
    // Area averaging when shrinking (each target pixel is the mean of the
    // source area it covers), bilinear filtering with pixel centres aligned
    // when enlarging, an exact copy at 1:1. Each axis is treated on its own,
    // so one can shrink while the other grows.
    Halftone,
    // Area averaging whichever way: each target pixel is the mean of the
    // source area it covers. Enlarging, this is "sharp bilinear": the same
    // as enlarging by a whole multiple without new colours and then
    // averaging down, so an edge between two source pixels becomes a ramp of
    // at most one target pixel, where bilinear filtering smears it over two
    // or three. Shrinking, it is the halftone filter.
    SharpBilinear,
};

// What a blend makes of the source's alpha channel.
enum class SourceAlpha {
    // Only the constant alpha counts: every channel, alpha included, moves
    // toward the source by constantAlpha / 255.
    Ignored,
    // The source is premultiplied by its own alpha: every channel, alpha
    // included, becomes src * k + dst * (1 - srcAlpha * k), k = constantAlpha / 255.
    Premultiplied,
};

// One channel moved from target toward source by alpha / 255, rounded to nearest.
constexpr std::uint8_t BlendChannel(std::uint32_t target, std::uint32_t source, std::uint32_t alpha)
{
    return std::uint8_t((source * alpha + target * (255 - alpha) + 127) / 255);
}

// One pixel of a blend with constant alpha alone.
constexpr Color BlendConstant(Color target, Color source, std::uint8_t alpha)
{
    return (Color(BlendChannel(target >> 24, source >> 24, alpha)) << 24)
        | (Color(BlendChannel((target >> 16) & 0xFF, (source >> 16) & 0xFF, alpha)) << 16)
        | (Color(BlendChannel((target >> 8) & 0xFF, (source >> 8) & 0xFF, alpha)) << 8)
        | Color(BlendChannel(target & 0xFF, source & 0xFF, alpha));
}

// One pixel of a premultiplied blend: channel = (src * c * 255 + dst * (255 * 255 -
// srcAlpha * c)) / (255 * 255), rounded to nearest. A source channel larger
// than its alpha is not premultiplied at all; the result then saturates at 255.
constexpr Color BlendPremultiplied(Color target, Color source, std::uint8_t constantAlpha)
{
    const std::uint32_t keep = 255u * 255u - std::uint32_t(source >> 24) * constantAlpha;
    Color result = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const std::uint32_t s = (source >> shift) & 0xFF;
        const std::uint32_t d = (target >> shift) & 0xFF;
        const std::uint32_t value = (s * constantAlpha * 255 + d * keep + 32512) / 65025;
        result |= Color(std::min<std::uint32_t>(value, 255)) << shift;
    }
    return result;
}

// Fills rect with color, all four channels. The first form clips to the
// target alone.
Rect FillRect(Bitmap& target, Rect rect, Color color);
Rect FillRect(Bitmap& target, Rect rect, Color color, Rect clip);

// Copies the pixels of from (source coordinates) onto to (target
// coordinates), stretching when the sizes differ. All four channels are
// copied, and in halftone mode averaged like the colour channels, each on its
// own (exact for opaque and for premultiplied images, which is what the
// strips hold).
//
// Source clipping: the mapping from `to` onto `from` is fixed by the two
// rectangles. A target pixel is written only when its centre maps onto a
// source pixel that lies inside both `from` and the source bitmap; target
// pixels that map outside are left as they were. The halftone filter never
// reads outside that area either: taps beyond it are clamped to its edge, so
// one frame of a strip never bleeds into its neighbour.
//
// Rectangles with an empty or negative size draw nothing; so do rectangles
// whose coordinates lie beyond +-kCoordinateLimit. Source and target may be
// the same bitmap, overlapping or not.
inline constexpr int kCoordinateLimit = 1 << 24;
Rect Stretch(Bitmap& target, Rect to, const Bitmap& source, Rect from, Rect clip, StretchFilter filter);
Rect StretchHalftone(Bitmap& target, Rect to, const Bitmap& source, Rect from, Rect clip);
Rect StretchNearest(Bitmap& target, Rect to, const Bitmap& source, Rect from, Rect clip);
Rect StretchSharpBilinear(Bitmap& target, Rect to, const Bitmap& source, Rect from, Rect clip);

// Redraws a strip: source and target are both `frames` equal frames stacked
// top to bottom, and each target frame is its source frame stretched with
// filter, reading nothing of the frames beside it. Gives what Stretch gives
// frame by frame, with the filter's taps built once for all the frames.
// False, drawing nothing, when a height does not divide into the frames,
// either bitmap is empty, or both are the same bitmap.
bool StretchFrames(Bitmap& target, const Bitmap& source, int frames, StretchFilter filter);

// Blends from (source coordinates) onto to (target coordinates) with the
// formulas above. When the sizes differ the source is first resampled with
// filter (nearest by default, the way a Windows alpha blend stretches);
// source clipping follows Stretch. A constant alpha of 0 draws nothing.
// The form without a clip is inline: at the control's size a second call
// costs as much as a tenth of the blend.
Rect AlphaBlend(Bitmap& target, Rect to, const Bitmap& source, Rect from, std::uint8_t constantAlpha,
    SourceAlpha format, Rect clip, StretchFilter filter = StretchFilter::Nearest);
inline Rect AlphaBlend(Bitmap& target, Rect to, const Bitmap& source, Rect from, std::uint8_t constantAlpha,
    SourceAlpha format = SourceAlpha::Ignored)
{
    return AlphaBlend(target, to, source, from, constantAlpha, format, target.Bounds());
}

} // namespace gfx
