// SPDX-License-Identifier: MIT

#pragma once

/// @file
/// Calls outside the Windows API that the class library's bitmaps need:
/// 32-bit bitmaps made, copied, read from BMP file data and written as it,
/// read from the PNG files of a density set, and redrawn at another size.

#include "platform/win32/Types.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace win32 {

/// A 32-bit bitmap of that size, every pixel 0; null for a size out of range.
HBITMAP CreateBitmap32(int width, int height);
/// Copies the overlapping top-left part of source into target.
bool CopyBitmapPixels(HBITMAP target, HBITMAP source);
/// A bitmap holding the image of a BMP file (32-bit images keep their alpha
/// bytes as stored; others get alpha 255). Null, with the reason, for data
/// that is not a BMP file this can read.
HBITMAP CreateBitmapFromBmpFile(std::span<const std::uint8_t> file, std::string& reason);
/// A bitmap holding the image of a PNG file of at most maxSide pixels a side,
/// every byte as stored (the colours are not multiplied by the alpha). Null,
/// with the reason, for data that is no PNG file this can read.
HBITMAP CreateBitmapFromPngFile(std::span<const std::uint8_t> file, int maxSide, std::string& reason);
/// Redraws source into target, both made of `frames` equal frames stacked
/// top to bottom, each frame from its own: every target pixel is the mean of
/// the source area it covers. Shrinking, that is area averaging; enlarging,
/// it is "sharp bilinear", which keeps every edge within one pixel. False for
/// a handle that is no bitmap or sizes that do not divide into the frames.
bool ResampleFrames(HBITMAP target, HBITMAP source, int frames);
/// A 32-bit bottom-up BMP file of the bitmap; empty for a handle that is not one.
std::vector<std::uint8_t> SaveBitmapAsBmpFile(HBITMAP bitmap);

} // namespace win32
