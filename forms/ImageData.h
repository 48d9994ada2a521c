// SPDX-License-Identifier: MIT

#pragma once

// The stored image data of a bitmap (the `Data` property of a TBitmap in a
// form): a 32-bit little-endian byte count and a BMP file of that size, the
// picture for 96 dots per inch, then optionally a density set, the same
// image drawn for denser screens:
//
//   data      = size:u32 bmp:size-bytes [ set ]
//   set       = "NDPI" count:u8 count * picture
//   picture   = dpi:u16 length:u32 png:length-bytes
//
// Every integer is little-endian. The densities are above 96 and ascend
// strictly; each picture is a PNG file of 8-bit RGBA pixels, stored exactly
// as drawn (the colour bytes as they are, whatever the alpha). A reader that
// knows only the first picture takes its stated size and never looks
// further, so a form that carries a set still reads there.

#include <cstdint>
#include <span>
#include <vector>

namespace forms {

// One picture of a density set, kept encoded: it is decoded only when a
// screen of its density shows it.
struct DensityPicture {
    int PixelsPerInch = 0;
    int Width = 0; // from the PNG's header, checked on reading
    int Height = 0;
    std::vector<std::uint8_t> Png;

    friend bool operator==(const DensityPicture&, const DensityPicture&) = default;
};

// The parts of stored image data. Bmp points into the bytes parsed.
struct ImageData {
    std::span<const std::uint8_t> Bmp;
    std::vector<DensityPicture> Densities;
};

// The densities a set may hold pictures for: above the base picture's 96,
// up to a screen of 100 times that.
inline constexpr int kBaseDensity = 96;
inline constexpr int kLargestDensity = 9600;
// The longest side a density picture may have.
inline constexpr int kLargestPictureSide = 1 << 14;

// Splits stored image data. Damaged data (a count or length beyond the end,
// an unknown tail, densities out of order, a picture that is no RGBA PNG)
// throws FormError with the offset of the first byte that made no sense.
[[nodiscard]] ImageData ParseImageData(std::span<const std::uint8_t> data);

// Stored image data from a BMP file and a density set (which may be empty:
// then the data is what a reader of one picture writes). The pictures must
// follow the rules above; a set that does not throws FormError.
[[nodiscard]] std::vector<std::uint8_t> EncodeImageData(
    std::span<const std::uint8_t> bmp, std::span<const DensityPicture> densities);

// A density picture from PNG bytes, with the size read from its header;
// throws FormError for bytes that are no 8-bit RGBA PNG.
[[nodiscard]] DensityPicture MakeDensityPicture(int pixelsPerInch, std::vector<std::uint8_t> png);

} // namespace forms
