// SPDX-License-Identifier: MIT

#pragma once

/// @file
/// Icons: their table of pixels behind handles, icons made from bitmaps, and
/// icons from the resources embedded in the program (a group-icon resource
/// names its images, each stored as an icon resource: a device-independent
/// bitmap of twice the height, the colour image, then a 1-bit mask, or a PNG
/// file).
///
/// An icon loaded from a group keeps every image of the group, not only the
/// one it is drawn with: a desktop shows a program's icon at many sizes (a
/// menu, a task bar, a window switcher, more pixels on a dense screen), and
/// each should be the picture drawn for that size rather than one scaled.

#include "platform/gfx/Bitmap.h"
#include "platform/win32/Types.h"
#include "platform/window/IconImage.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

/// The group icon of that name, drawn with its image nearest to 32 x 32 and
/// holding its other images, each decoded only when a desktop first shows it
/// at its size, or null.
HICON LoadIconA(HINSTANCE instance, LPCSTR name);

namespace win32 {

/// An icon from a bitmap, copied; DestroyIcon releases it.
HICON CreateIconFromBitmap(const gfx::Bitmap& image);
/// An icon of several images, drawn with the first; null for none.
HICON CreateIconFromImages(std::vector<gfx::Bitmap> images);
/// An icon of several images, some of them still encoded until a desktop
/// first shows them, drawn with the first; null for none, or when the first
/// cannot be decoded.
HICON CreateIconFromImages(std::vector<wnd::IconImage> images);
/// The pixels an icon is drawn with, or null for a handle that is not (or no
/// longer) one.
const gfx::Bitmap* IconBitmap(HICON icon);
/// Every image of an icon, the one it is drawn with first; empty for a handle
/// that is not (or no longer) one.
std::span<const wnd::IconImage> IconImages(HICON icon);

/// One icon image (header, colour table, colour bits, mask bits, or a PNG
/// file) as 32-bit pixels, transparent where the mask says so. Nothing, with
/// the reason, for data that is no icon image.
std::optional<gfx::Bitmap> DecodeIconImage(std::span<const std::uint8_t> data, std::string& reason);

} // namespace win32
