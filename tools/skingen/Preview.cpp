// SPDX-License-Identifier: MIT

#include "tools/skingen/Preview.h"

#include "tools/skingen/Icon.h"
#include "tools/skingen/Skins.h"

#include <algorithm>
#include <cmath>

namespace skingen {

namespace {

using gfx::MakeColor;

// Composes one sheet for judging the artwork by eye. Strips are drawn afresh, their frames
// combined into opaque glyphs, and the glyphs pasted into a small scene for each face colour,
// which is then enlarged onto the sheet. A column to the right holds the smoothly enlarged glyphs,
// and a band at the bottom the icon. The sheet's size is worked out first from the same constants
// that later place the parts, so the two must change together.
constexpr gfx::Color kCurrentFace = MakeColor(240, 240, 240);
constexpr gfx::Color kClassicFace = MakeColor(212, 208, 200);
constexpr gfx::Color kDarkBackdrop = MakeColor(48, 56, 72);
constexpr int kZoom = 6;
constexpr int kGap = 3;
constexpr int kPulseSize = 29;

// Premultiplied source over an opaque target.
gfx::Color Over(gfx::Color source, gfx::Color target)
{
    // The source already carries its alpha, so only the target is scaled. With alpha 128, a source
    // channel of 20 over 240 gives 20 + (240 * 127 + 127) / 255 = 140. The cap matters only for a
    // channel greater than its alpha.
    const unsigned keep = 255 - gfx::AlphaOf(source);
    const auto channel
        = [keep](std::uint8_t s, std::uint8_t t) { return std::uint8_t(std::min(255u, s + (t * keep + 127) / 255)); };
    return MakeColor(channel(gfx::RedOf(source), gfx::RedOf(target)),
        channel(gfx::GreenOf(source), gfx::GreenOf(target)), channel(gfx::BlueOf(source), gfx::BlueOf(target)));
}

// The glyph as the control shows it: the state frame opaque, the mark over it.
gfx::Bitmap Glyph(const gfx::Bitmap& strip, int state, bool checked)
{
    gfx::Bitmap glyph(kFrameSize, kFrameSize);
    for (int y = 0; y < kFrameSize; ++y) {
        for (int x = 0; x < kFrameSize; ++x) {
            // The Vista and Mac strips store their state frames with alpha 0, so the alpha is
            // forced to 255 before the mark is blended over the colour.
            gfx::Color pixel = strip.Pixel(x, state * kFrameSize + y) | 0xFF000000u;
            if (checked)
                pixel = Over(strip.Pixel(x, kMarkFrame * kFrameSize + y), pixel);
            glyph.SetPixel(x, y, pixel);
        }
    }
    return glyph;
}

void Paste(gfx::Bitmap& sheet, const gfx::Bitmap& picture, int left, int top, int zoom)
{
    for (int y = 0; y < picture.Height() * zoom; ++y) {
        for (int x = 0; x < picture.Width() * zoom; ++x) {
            // Only the right and bottom edges are clipped, so left and top must not be negative.
            if (left + x < sheet.Width() && top + y < sheet.Height())
                sheet.SetPixel(left + x, top + y, picture.Pixel(x / zoom, y / zoom));
        }
    }
}

void FillRect(gfx::Bitmap& sheet, int left, int top, int width, int height, gfx::Color color)
{
    for (int y = std::max(0, top); y < std::min(sheet.Height(), top + height); ++y) {
        for (int x = std::max(0, left); x < std::min(sheet.Width(), left + width); ++x)
            sheet.SetPixel(x, y, color);
    }
}

// A plain bilinear enlargement, close enough to how the pulse looks.
gfx::Bitmap Enlarge(const gfx::Bitmap& picture, int size)
{
    gfx::Bitmap result(size, size);
    // One scale serves both axes, so the picture is taken to be square.
    const double scale = double(picture.Width()) / size;
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            // Pixel centres are mapped to pixel centres. From 13 to 29 pixels, x = 14 lands on
            // 14.5 * 13 / 29 - 0.5 = 6, the middle; x = 0 would land at about -0.28 and is held at
            // 0.
            const double sx = std::clamp((x + 0.5) * scale - 0.5, 0.0, picture.Width() - 1.0);
            const double sy = std::clamp((y + 0.5) * scale - 0.5, 0.0, picture.Height() - 1.0);
            const int x0 = int(sx);
            const int y0 = int(sy);
            // In the last column or row the neighbour is the pixel itself, which keeps the read
            // inside the picture.
            const int x1 = std::min(x0 + 1, picture.Width() - 1);
            const int y1 = std::min(y0 + 1, picture.Height() - 1);
            const double fx = sx - x0;
            const double fy = sy - y0;
            const auto channel = [&](int shift) {
                const auto at = [&](int px, int py) { return double((picture.Pixel(px, py) >> shift) & 0xFF); };
                const double top = at(x0, y0) * (1 - fx) + at(x1, y0) * fx;
                const double bottom = at(x0, y1) * (1 - fx) + at(x1, y1) * fx;
                return std::uint8_t(std::lround(top * (1 - fy) + bottom * fy));
            };
            result.SetPixel(x, y, MakeColor(channel(16), channel(8), channel(0)));
        }
    }
    return result;
}

gfx::Bitmap IconPicture(const IconImage& icon, gfx::Color backdrop)
{
    gfx::Bitmap picture(kIconSize, kIconSize);
    for (int y = 0; y < kIconSize; ++y) {
        for (int x = 0; x < kIconSize; ++x) {
            const std::size_t at = std::size_t(y * kIconSize + x);
            // A transparent pixel takes the backdrop whatever its index is.
            picture.SetPixel(x, y, icon.Transparent[at] ? backdrop : StandardPalette()[icon.Indices[at]]);
        }
    }
    return picture;
}

} // namespace

gfx::Bitmap DrawPreview()
{
    constexpr int cell = kFrameSize + kGap;
    constexpr int rowWidth = 2 * kStateFrameCount * cell + kGap;
    constexpr int rowHeight = cell;
    const int blockHeight = int(kAllSkins.size()) * rowHeight + kGap;

    // The glyph rows, a gap, then a column for the pulse pictures with their margins, doubled and
    // with room to spare: 978 + 18 + 140 = 1136 pixels.
    const int width = (rowWidth * kZoom) + kGap * kZoom + (kPulseSize + 2 * kGap) * 2 * 2;
    // The taller of the two columns decides where the icon band begins; its 35 * 4 pixels hold the
    // icon at 4x.
    const int height = std::max(2 * blockHeight * kZoom, 2 * (kPulseSize + kGap) * int(kAllSkins.size()))
        + (kIconSize + kGap) * 4 + kGap * kZoom;
    gfx::Bitmap sheet(width, height, MakeColor(255, 255, 255));

    const gfx::Color faces[] = { kCurrentFace, kClassicFace };
    for (int block = 0; block < 2; ++block) {
        gfx::Bitmap scene(rowWidth, blockHeight, faces[block]);
        for (std::size_t row = 0; row < kAllSkins.size(); ++row) {
            const gfx::Bitmap strip = DrawStrip(kAllSkins[row]);
            for (int column = 0; column < 2 * kStateFrameCount; ++column) {
                // The first five columns are the plain states and the next five the same states
                // with the mark: column 7 is state 2, checked.
                const gfx::Bitmap glyph = Glyph(strip, column % kStateFrameCount, column >= kStateFrameCount);
                Paste(scene, glyph, kGap + column * cell, kGap + int(row) * rowHeight, 1);
            }
        }
        Paste(sheet, scene, 0, block * blockHeight * kZoom, kZoom);
    }

    // The checked normal frame at the pulse's largest size, twice enlarged.
    const int pulseLeft = rowWidth * kZoom + kGap * kZoom;
    for (std::size_t row = 0; row < kAllSkins.size(); ++row) {
        gfx::Bitmap backdrop(kPulseSize + 2 * kGap, kPulseSize + 2 * kGap, kCurrentFace);
        Paste(backdrop, Enlarge(Glyph(DrawStrip(kAllSkins[row]), 0, true), kPulseSize), kGap, kGap, 1);
        Paste(sheet, backdrop, pulseLeft, int(row) * (kPulseSize + 2 * kGap) * 2, 2);
    }

    // The icon, on the button face and on a dark backdrop, at 1x and 4x.
    const IconImage icon = DrawIcon();
    // This relies on the glyph blocks being the taller column, 996 pixels against 350 for the
    // pulse pictures.
    const int iconTop = 2 * blockHeight * kZoom + kGap * kZoom;
    // The band starts a gap above the icons and runs to the bottom edge; it must be filled before
    // they are pasted.
    FillRect(sheet, 0, iconTop - kGap, width, height - iconTop + kGap, kCurrentFace);
    int left = kGap;
    for (const gfx::Color backdrop : { kCurrentFace, kDarkBackdrop }) {
        const gfx::Bitmap picture = IconPicture(icon, backdrop);
        Paste(sheet, picture, left, iconTop, 4);
        Paste(sheet, picture, left + kIconSize * 4 + kGap * 2, iconTop, 1);
        // Steps past the 4x and 1x copies and the gaps, 178 pixels, so the second pair starts at
        // 181.
        left += kIconSize * 5 + kGap * 6;
    }
    return sheet;
}

} // namespace skingen
