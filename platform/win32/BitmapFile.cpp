// SPDX-License-Identifier: MIT

#include "platform/win32/BitmapFile.h"

#include "platform/gfx/Bmp.h"
#include "platform/gfx/Error.h"
#include "platform/gfx/Kernels.h"
#include "platform/gfx/Png.h"
#include "platform/win32/Gdi.h"
#include "platform/win32/GdiInternal.h"

#include <algorithm>

namespace win32 {

// Builds a 32-bit DIB section through CreateDIBSection. The other functions here reach its pixels
// through LookupBitmap, so the bits pointer it hands back is dropped.
HBITMAP CreateBitmap32(int width, int height)
{
    // This must run before the height is negated below: a height of -5 would otherwise become 5
    // and ask for a bottom-up bitmap.
    if (width <= 0 || height <= 0 || width > gfx::Bitmap::kMaxDimension || height > gfx::Bitmap::kMaxDimension)
        return nullptr;
    BITMAPINFO info {};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    // A negative biHeight makes the section top-down, so its first row in memory is the top of the
    // picture.
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    return CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
}

bool CopyBitmapPixels(HBITMAP target, HBITMAP source)
{
    gfx::Bitmap* to = LookupBitmap(target);
    const gfx::Bitmap* from = LookupBitmap(source);
    if (!to || !from)
        return false;
    // A 16x16 source and a 32x8 target share 16x8 pixels; the rest of the target keeps its
    // contents.
    const int width = std::min(to->Width(), from->Width());
    const int height = std::min(to->Height(), from->Height());
    for (int y = 0; y < height; ++y)
        std::copy_n(from->Row(y).begin(), width, to->Row(y).begin());
    return true;
}

namespace {

// A bitmap handle holding a copy of the image; null, with the reason, for none.
HBITMAP BitmapFromImage(const gfx::Bitmap& image, std::string& reason)
{
    if (image.IsEmpty()) {
        reason = "the image is empty";
        return nullptr;
    }
    HBITMAP bitmap = CreateBitmap32(image.Width(), image.Height());
    // CreateBitmap32 also gives null for a side above kMaxDimension, so such an image is reported
    // as out of resources too.
    gfx::Bitmap* pixels = LookupBitmap(bitmap);
    if (!pixels) {
        reason = "out of resources";
        return nullptr;
    }
    for (int y = 0; y < image.Height(); ++y)
        std::copy_n(image.Row(y).begin(), image.Width(), pixels->Row(y).begin());
    return bitmap;
}

} // namespace

HBITMAP CreateBitmapFromBmpFile(std::span<const std::uint8_t> file, std::string& reason)
{
    // Only gfx::Error becomes a null handle with a reason; other exceptions, such as
    // std::bad_alloc, pass on to the caller. On success reason is left as it was.
    try {
        return BitmapFromImage(gfx::DecodeBmp(file), reason);
    } catch (const gfx::Error& error) {
        reason = error.what();
        return nullptr;
    }
}

HBITMAP CreateBitmapFromPngFile(std::span<const std::uint8_t> file, int maxSide, std::string& reason)
{
    try {
        return BitmapFromImage(gfx::DecodePng(file, maxSide), reason);
    } catch (const gfx::Error& error) {
        reason = error.what();
        return nullptr;
    }
}

bool ResampleFrames(HBITMAP target, HBITMAP source, int frames)
{
    gfx::Bitmap* to = LookupBitmap(target);
    const gfx::Bitmap* from = LookupBitmap(source);
    // The order matters: both pointers are tested before they are dereferenced, and StretchFrames
    // then decides the result.
    return to && from && gfx::StretchFrames(*to, *from, frames, gfx::StretchFilter::SharpBilinear);
}

std::vector<std::uint8_t> SaveBitmapAsBmpFile(HBITMAP bitmap)
{
    const gfx::Bitmap* pixels = LookupBitmap(bitmap);
    if (!pixels)
        return {};
    gfx::BmpFormat format;
    format.BitsPerPixel = 32;
    format.BottomUp = true;
    return gfx::EncodeBmp(*pixels, format);
}

} // namespace win32
