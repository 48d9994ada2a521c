#pragma once

// Icons: their table of pixels behind handles, icons made from bitmaps, and
// icons from the resources embedded in the program (a group-icon resource
// names its images, each stored as an icon resource: a device-independent
// bitmap of twice the height, the colour image, then a 1-bit mask).

#include "platform/gfx/Bitmap.h"
#include "platform/win32/Types.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>

// The image of the group icon of that name nearest to 32 x 32, or null.
HICON LoadIconA(HINSTANCE instance, LPCSTR name);

namespace win32 {

// An icon from a bitmap, copied; DestroyIcon releases it.
HICON CreateIconFromBitmap(const gfx::Bitmap& image);
// The pixels of an icon, or null for a handle that is not (or no longer) one.
const gfx::Bitmap* IconBitmap(HICON icon);

// One icon image (header, colour table, colour bits, mask bits) as 32-bit
// pixels, transparent where the mask says so. Nothing, with the reason, for
// data that is no icon image.
std::optional<gfx::Bitmap> DecodeIconImage(std::span<const std::uint8_t> data, std::string& reason);

} // namespace win32
