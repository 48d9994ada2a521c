// SPDX-License-Identifier: MIT

#pragma once

// Writing PNG files, for screenshots and for the pictures a failing test
// leaves behind; reading the small PNG images that icons carry.

#include "platform/gfx/Bitmap.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace gfx {

enum class PngAlpha {
    Keep, // an RGBA file with the bitmap's alpha bytes as they are
    Opaque, // an RGB file: for back buffers, whose alpha bytes mean nothing
};

// An 8-bit PNG of the bitmap. An empty bitmap, which PNG cannot hold, throws
// gfx::Error, as does any failure of the encoder.
std::vector<std::uint8_t> EncodePng(const Bitmap& bitmap, PngAlpha alpha = PngAlpha::Keep);

// EncodePng written to a file, which is replaced only once the whole image
// is written; an unwritable path throws gfx::FileError.
void WritePng(const Bitmap& bitmap, const std::string& path, PngAlpha alpha = PngAlpha::Keep);

// The image of a PNG file as 8-bit BGRA with straight alpha, for images of at
// most maxSide pixels a side. Data that is no PNG, is damaged or too large
// throws gfx::Error with the reason.
Bitmap DecodePng(std::span<const std::uint8_t> data, int maxSide);

// Whether the bytes start with the PNG signature.
bool IsPng(std::span<const std::uint8_t> data);

} // namespace gfx
