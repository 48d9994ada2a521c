// SPDX-License-Identifier: MIT

#include "tools/skingen/Icon.h"

#include "platform/gfx/Error.h"
#include "tools/skingen/Canvas.h"

#include <algorithm>
#include <limits>
#include <string>

namespace skingen {

namespace {

using gfx::MakeColor;

// Draws one picture, a box with a tick, and packs pictures as .ico bytes. PaintIcon scales the
// same design to the canvas it is given; DrawIcon reduces the result to palette indices and
// transparency flags, which EncodeIcon stores as a 16-colour image, while DrawThemeIcon keeps full
// colour and alpha. EncodeTrueColourIcon stores a list of bitmaps as 32-bit images. Both encoders
// append fields in file order, so the sizes and offsets in the headers must agree with the bytes
// appended after them.
constexpr std::size_t kDirectorySize = 6;
constexpr std::size_t kEntrySize = 16;
constexpr std::size_t kInfoHeaderSize = 40;
constexpr std::size_t kPaletteSize = kIconColours * 4;
constexpr std::size_t kColourRowBytes = kIconSize / 2; // two pixels a byte, already a multiple of 4
constexpr std::size_t kMaskRowBytes = 4; // 32 bits, already a multiple of 4
constexpr std::size_t kColourBytes = kColourRowBytes * kIconSize;
constexpr std::size_t kMaskBytes = kMaskRowBytes * kIconSize;
// For 32 pixels and 16 colours: 40 + 64 + 512 + 128 = 744 bytes.
constexpr std::size_t kImageBytes = kInfoHeaderSize + kPaletteSize + kColourBytes + kMaskBytes;

// Below this coverage a pixel is left transparent; a 16-colour icon has no
// partial transparency, so the anti-aliased edge is cut half way.
constexpr double kOpaqueThreshold = 0.5;

// Low byte first, as the format requires. Bits above the sixteenth are dropped, so callers must
// keep the value within 65535.
void PutU16(std::vector<std::uint8_t>& out, unsigned value)
{
    out.push_back(std::uint8_t(value));
    out.push_back(std::uint8_t(value >> 8));
}

// Low byte first: 744, or 0x02E8, is written as E8 02 00 00.
void PutU32(std::vector<std::uint8_t>& out, std::uint32_t value)
{
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(std::uint8_t(value >> shift));
}

// Takes channels on the 0 to 255 scale, with alpha already divided out.
std::uint8_t NearestIndex(double red, double green, double blue)
{
    const auto& palette = StandardPalette();
    std::uint8_t best = 0;
    double bestDistance = std::numeric_limits<double>::max();
    for (std::size_t i = 0; i < palette.size(); ++i) {
        const double dr = red - gfx::RedOf(palette[i]);
        const double dg = green - gfx::GreenOf(palette[i]);
        const double db = blue - gfx::BlueOf(palette[i]);
        // Weighted as the eye weighs the channels, so greys stay grey.
        const double distance = 3 * dr * dr + 4 * dg * dg + 2 * db * db;
        // On a tie the earlier entry wins: a grey of 160 is equally far from 192 and 128, and gets
        // 192 because that comes first in the palette.
        if (distance < bestDistance) {
            bestDistance = distance;
            best = std::uint8_t(i);
        }
    }
    return best;
}

void PaintIcon(Canvas& canvas)
{
    // Designed on the 32-pixel grid of the .ico; other sizes scale it.
    const double s = double(canvas.Width()) / kIconSize;
    // Shadow, frame and face of the box.
    canvas.Fill(RectRegion(5 * s, 11 * s, 25 * s, 31 * s), Solid(MakeColor(128, 128, 128)));
    // Covers the shadow except for a strip two units wide on the right and at the bottom.
    canvas.Fill(RectRegion(3 * s, 9 * s, 23 * s, 29 * s), Solid(MakeColor(0, 0, 128)));
    // One unit smaller on each side, which leaves the dark blue visible as a border.
    canvas.Fill(RectRegion(4 * s, 10 * s, 22 * s, 28 * s), Solid(MakeColor(255, 255, 255)));
    // This grey line and the next must follow the white face, which would otherwise paint over
    // them.
    canvas.Fill(RectRegion(4 * s, 10 * s, 22 * s, 11 * s), Solid(MakeColor(192, 192, 192)));
    canvas.Fill(RectRegion(4 * s, 10 * s, 5 * s, 28 * s), Solid(MakeColor(192, 192, 192)));
    // The tick: a dark outline around a bright core, readable on any background.
    const std::vector<Vertex> tick { { 8.5 * s, 17.5 * s }, { 13.5 * s, 23.0 * s }, { 27.5 * s, 5.0 * s } };
    // The wide stroke goes first; the narrower one over it leaves 3.3 - 1.9 = 1.4 units of dark
    // green on either side.
    canvas.Fill(StrokeRegion(tick, 3.3 * s), Solid(MakeColor(0, 128, 0)));
    canvas.Fill(StrokeRegion(tick, 1.9 * s), Solid(MakeColor(0, 255, 0)));
}

} // namespace

const std::array<gfx::Color, kIconColours>& StandardPalette()
{
    // A colour's place in this table is the index that pixels store, and EncodeIcon writes the
    // table in the same order, so entries cannot be moved in one place alone.
    static const std::array<gfx::Color, kIconColours> palette {
        MakeColor(0, 0, 0),
        MakeColor(128, 0, 0),
        MakeColor(0, 128, 0),
        MakeColor(128, 128, 0),
        MakeColor(0, 0, 128),
        MakeColor(128, 0, 128),
        MakeColor(0, 128, 128),
        MakeColor(192, 192, 192),
        MakeColor(128, 128, 128),
        MakeColor(255, 0, 0),
        MakeColor(0, 255, 0),
        MakeColor(255, 255, 0),
        MakeColor(0, 0, 255),
        MakeColor(255, 0, 255),
        MakeColor(0, 255, 255),
        MakeColor(255, 255, 255),
    };
    return palette;
}

IconImage DrawIcon()
{
    Canvas canvas(kIconSize, kIconSize);
    PaintIcon(canvas);

    IconImage image;
    for (int y = 0; y < kIconSize; ++y) {
        for (int x = 0; x < kIconSize; ++x) {
            const Rgba c = canvas.At(x, y);
            const std::size_t at = std::size_t(y * kIconSize + x);
            if (c.Alpha < kOpaqueThreshold) {
                image.Transparent[at] = true;
                continue;
            }
            // Dividing by alpha matches an edge pixel by its full colour, not one darkened by
            // partial coverage. The threshold above keeps the divisor at 0.5 or more.
            image.Indices[at] = NearestIndex(c.Red / c.Alpha * 255, c.Green / c.Alpha * 255, c.Blue / c.Alpha * 255);
        }
    }
    return image;
}

// A size of 64 gets 512 / 64 = 8 samples per axis; at 256 the quotient 2 is raised to 4, and at 16
// the quotient 32 is cut to 16. The lower bound of 1 avoids dividing by a zero size; a negative
// size is refused by the Canvas constructor.
gfx::Bitmap DrawThemeIcon(int size)
{
    // About 512 samples across the picture at any size: 16 per pixel up to the
    // design size, then fewer, since the edges of a large picture need less.
    const int samples = std::clamp(512 / std::max(size, 1), 4, Canvas::kSamples);
    Canvas canvas(size, size, samples);
    PaintIcon(canvas);
    return canvas.ToStraight();
}

std::vector<std::uint8_t> EncodeIcon(const IconImage& image)
{
    std::vector<std::uint8_t> out;
    out.reserve(kDirectorySize + kEntrySize + kImageBytes);

    // Directory: reserved, type 1 (icon), one image.
    PutU16(out, 0);
    PutU16(out, 1);
    PutU16(out, 1);
    // Its entry: size, colour count, reserved, planes, bits, bytes, offset.
    out.push_back(std::uint8_t(kIconSize));
    out.push_back(std::uint8_t(kIconSize));
    out.push_back(std::uint8_t(kIconColours));
    out.push_back(0);
    PutU16(out, 1);
    PutU16(out, 4);
    PutU32(out, std::uint32_t(kImageBytes));
    // The single image starts right after the directory and its one entry, at 6 + 16 = 22.
    PutU32(out, std::uint32_t(kDirectorySize + kEntrySize));

    // Information header: the height counts the colour rows and the mask rows.
    PutU32(out, std::uint32_t(kInfoHeaderSize));
    PutU32(out, std::uint32_t(kIconSize));
    PutU32(out, std::uint32_t(2 * kIconSize));
    PutU16(out, 1);
    PutU16(out, 4);
    PutU32(out, 0); // no compression
    // Counts colour and mask rows only, without header and palette.
    PutU32(out, std::uint32_t(kColourBytes + kMaskBytes));
    // Horizontal and vertical resolution, left unspecified.
    PutU32(out, 0);
    PutU32(out, 0);
    PutU32(out, 0); // all 16 colours used
    PutU32(out, 0);

    // Each palette entry is blue, green, red and a reserved zero, the reverse of the usual channel
    // order.
    for (const gfx::Color colour : StandardPalette()) {
        out.push_back(gfx::BlueOf(colour));
        out.push_back(gfx::GreenOf(colour));
        out.push_back(gfx::RedOf(colour));
        out.push_back(0);
    }

    const auto at = [](int x, int y) { return std::size_t(y * kIconSize + x); };
    // A positive height in the header means that rows are stored from the bottom up; the mask
    // below follows the same order.
    for (int y = kIconSize - 1; y >= 0; --y) {
        for (int x = 0; x < kIconSize; x += 2) {
            // A transparent pixel is stored as index 0, black, because classic icon drawing
            // combines the colour with the background by exclusive or, and any other colour would
            // show through.
            const std::uint8_t left = image.Transparent[at(x, y)] ? 0 : (image.Indices[at(x, y)] & 0x0F);
            const std::uint8_t right = image.Transparent[at(x + 1, y)] ? 0 : (image.Indices[at(x + 1, y)] & 0x0F);
            // The left pixel takes the high half: indices 10 and 2 become 0xA2.
            out.push_back(std::uint8_t(left << 4 | right));
        }
    }
    for (int y = kIconSize - 1; y >= 0; --y) {
        for (int x = 0; x < kIconSize; x += 8) {
            std::uint8_t bits = 0;
            for (int bit = 0; bit < 8; ++bit) {
                // A set bit means transparent, and the leftmost pixel has the highest bit, so the
                // fourth pixel of a group sets 0x10.
                if (image.Transparent[at(x + bit, y)])
                    bits |= std::uint8_t(0x80 >> bit);
            }
            out.push_back(bits);
        }
    }
    return out;
}

std::vector<std::uint8_t> EncodeTrueColourIcon(std::span<const gfx::Bitmap> images)
{
    constexpr int kLargestSide = 256; // an entry's size byte holds 1 to 255, and 0 for 256
    if (images.empty() || images.size() > std::numeric_limits<std::uint16_t>::max())
        throw gfx::Error("an icon file holds 1 to 65535 images");
    for (const gfx::Bitmap& image : images) {
        // Limits both sides to 1 to 256, so the remainder written into the entry is 0 only for
        // 256.
        if (image.IsEmpty() || image.Width() > kLargestSide || image.Height() > kLargestSide)
            throw gfx::Error("an icon image of " + std::to_string(image.Width()) + " x "
                + std::to_string(image.Height()) + " pixels does not fit an icon file");
    }
    // Mask rows are padded to whole 32-bit words: a width of 16 takes 4 bytes, a width of 33 takes
    // 8.
    const auto maskRowBytes = [](const gfx::Bitmap& image) { return std::size_t((image.Width() + 31) / 32) * 4; };
    const auto imageBytes = [&](const gfx::Bitmap& image) {
        // Colour rows need no padding at four bytes a pixel. A 16 x 16 image takes 40 + (64 + 4) *
        // 16 = 1128 bytes.
        return kInfoHeaderSize + (std::size_t(image.Width()) * 4 + maskRowBytes(image)) * std::size_t(image.Height());
    };

    std::vector<std::uint8_t> out;
    PutU16(out, 0);
    PutU16(out, 1);
    PutU16(out, unsigned(images.size()));
    // Image data begins after all the entries: with three images at 6 + 48 = 54.
    std::size_t offset = kDirectorySize + kEntrySize * images.size();
    for (const gfx::Bitmap& image : images) {
        out.push_back(std::uint8_t(image.Width() % kLargestSide));
        out.push_back(std::uint8_t(image.Height() % kLargestSide));
        out.push_back(0); // no palette
        out.push_back(0);
        PutU16(out, 1);
        PutU16(out, 32);
        PutU32(out, std::uint32_t(imageBytes(image)));
        PutU32(out, std::uint32_t(offset));
        // Holds only if the loop below writes the images in this same order and exactly this many
        // bytes for each.
        offset += imageBytes(image);
    }
    for (const gfx::Bitmap& image : images) {
        PutU32(out, std::uint32_t(kInfoHeaderSize));
        PutU32(out, std::uint32_t(image.Width()));
        PutU32(out, std::uint32_t(2 * image.Height()));
        PutU16(out, 1);
        PutU16(out, 32);
        PutU32(out, 0); // no compression
        PutU32(out, std::uint32_t(imageBytes(image) - kInfoHeaderSize));
        // Two resolution fields and two colour counts, all left at 0.
        for (int field = 0; field < 4; ++field)
            PutU32(out, 0);
        for (int y = image.Height() - 1; y >= 0; --y) {
            for (const gfx::Color colour : image.Row(y)) {
                // Channels are copied without dividing by alpha, so the bitmaps should already
                // hold straight alpha, as Canvas::ToStraight produces.
                out.push_back(gfx::BlueOf(colour));
                out.push_back(gfx::GreenOf(colour));
                out.push_back(gfx::RedOf(colour));
                out.push_back(gfx::AlphaOf(colour));
            }
        }
        for (int y = image.Height() - 1; y >= 0; --y) {
            // Starts at full padded length and all zero, so padding bits past the width stay
            // clear.
            std::vector<std::uint8_t> bits(maskRowBytes(image), 0);
            for (int x = 0; x < image.Width(); ++x) {
                // Only pixels with zero alpha are masked out; partly covered ones stay unmasked
                // and rely on their alpha byte.
                if (gfx::AlphaOf(image.Pixel(x, y)) == 0)
                    bits[std::size_t(x / 8)] |= std::uint8_t(0x80 >> (x % 8));
            }
            out.insert(out.end(), bits.begin(), bits.end());
        }
    }
    return out;
}

} // namespace skingen
