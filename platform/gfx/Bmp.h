// SPDX-License-Identifier: MIT

#pragma once

// Reading and writing Windows bitmap files (.bmp), the form in which skin
// strips are stored.

#include "platform/gfx/Bitmap.h"

#include <cstdint>
#include <span>
#include <vector>

namespace gfx {

struct BmpFormat {
    int BitsPerPixel = 32; // 24 or 32
    bool BottomUp = true; // rows stored last to first, as most files do
};

// Decodes a whole file: the 12-byte core header or the 40-byte header and its
// longer successors; 1, 4, 8, 16, 24 and 32 bits per pixel; uncompressed or,
// for 16 and 32 bits, with bit-field masks; rows bottom-up or top-down. The
// alpha bytes of a plain 32-bit image are kept as stored (neither forced
// opaque nor premultiplied); every other form decodes opaque unless its masks
// name an alpha channel. Anything damaged or unsupported throws gfx::Error
// saying what was wrong; no byte outside data is ever read.
Bitmap DecodeBmp(std::span<const std::uint8_t> data);

// Encodes with a 40-byte header, no colour table, a resolution of 0 and the
// image size filled in; the pixel data follows the headers at offset 54. A
// 32-bit file keeps the alpha bytes; a 24-bit one drops them. Any other bit
// count throws gfx::Error.
std::vector<std::uint8_t> EncodeBmp(const Bitmap& bitmap, BmpFormat format = {});

} // namespace gfx
