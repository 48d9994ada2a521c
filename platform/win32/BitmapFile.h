// SPDX-License-Identifier: MIT

#pragma once

/// @file
/// Calls outside the Windows API that the class library's bitmaps need:
/// 32-bit bitmaps made, copied, read from BMP file data and written as it.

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
/// A 32-bit bottom-up BMP file of the bitmap; empty for a handle that is not one.
std::vector<std::uint8_t> SaveBitmapAsBmpFile(HBITMAP bitmap);

} // namespace win32
