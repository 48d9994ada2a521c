// SPDX-License-Identifier: MIT

#include "platform/gfx/Png.h"

#include "platform/gfx/AtomicFile.h"
#include "platform/gfx/Error.h"

#include <png.h>

#include <cstring>
#include <span>

namespace gfx {

// Converts between bitmaps in memory and PNG data through libpng's simplified interface, in which
// one zeroed png_image record carries the size, the pixel format and any error text from call to
// call. Encoding gathers the pixels in a buffer, measures the output and then writes it; saving to
// a file puts those bytes on disk. Decoding checks the signature, reads the header, tests the size
// and only then allocates a bitmap and fills it.
std::vector<std::uint8_t> EncodePng(const Bitmap& bitmap, PngAlpha alpha)
{
    if (bitmap.IsEmpty()) {
        throw Error("PNG: cannot write an image of " + std::to_string(bitmap.Width()) + " x "
            + std::to_string(bitmap.Height()) + " pixels");
    }

    // The simplified interface of libpng reports failures in the image record
    // instead of jumping out of our frames, so no setjmp is needed here.
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = png_uint_32(bitmap.Width());
    image.height = png_uint_32(bitmap.Height());

    std::vector<std::uint8_t> pixels;
    png_int_32 rowStride = 0;
    if (alpha == PngAlpha::Keep) {
        image.format = PNG_FORMAT_BGRA;
        pixels.resize(bitmap.ByteSize());
        std::memcpy(pixels.data(), bitmap.Data(), bitmap.ByteSize());
        rowStride = png_int_32(bitmap.Stride()) * 4;
    } else {
        image.format = PNG_FORMAT_BGR;
        pixels.reserve(std::size_t(bitmap.Width()) * std::size_t(bitmap.Height()) * 3);
        for (int y = 0; y < bitmap.Height(); ++y) {
            for (const Color pixel : bitmap.Row(y)) {
                pixels.push_back(BlueOf(pixel));
                pixels.push_back(GreenOf(pixel));
                pixels.push_back(RedOf(pixel));
            }
        }
        // libpng counts the row stride in channel values, not pixels: a row 5 pixels wide takes 15
        // here, with no padding between rows.
        rowStride = png_int_32(bitmap.Width()) * 3;
    }

    png_alloc_size_t size = 0;
    // This first pass has no output buffer and only counts the bytes, so that the second can write
    // into a vector of that size.
    if (!png_image_write_get_memory_size(image, size, 0, pixels.data(), rowStride, nullptr))
        throw Error(std::string("PNG: ") + image.message);
    std::vector<std::uint8_t> out(size);
    if (!png_image_write_to_memory(&image, out.data(), &size, 0, pixels.data(), rowStride, nullptr))
        throw Error(std::string("PNG: ") + image.message);
    out.resize(size);
    return out;
}

// The length is tested first, so data shorter than the signature, or empty, gives false without
// being read.
bool IsPng(std::span<const std::uint8_t> data)
{
    static constexpr std::uint8_t kSignature[] = { 0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n' };
    return data.size() >= sizeof kSignature && std::memcmp(data.data(), kSignature, sizeof kSignature) == 0;
}

Bitmap DecodePng(std::span<const std::uint8_t> data, int maxSide)
{
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    // When the signature test fails, libpng is never called and the zeroed message stays empty,
    // which selects the fallback text.
    if (!IsPng(data) || !png_image_begin_read_from_memory(&image, data.data(), data.size()))
        throw Error(std::string("PNG: ") + (image.message[0] ? image.message : "not a PNG image"));
    // The header is read; the image must be freed on every path from here.
    if (image.width == 0 || image.height == 0 || image.width > png_uint_32(maxSide)
        || image.height > png_uint_32(maxSide)) {
        png_image_free(&image);
        throw Error("PNG: an image of " + std::to_string(image.width) + " x " + std::to_string(image.height)
            + " pixels is larger than " + std::to_string(maxSide) + " a side");
    }
    // The format is set between the two read calls: the first stores the file's own format here,
    // and the second converts to whatever it finds.
    image.format = PNG_FORMAT_BGRA;
    Bitmap bitmap(int(image.width), int(image.height));
    if (!png_image_finish_read(&image, nullptr, bitmap.Data(), png_int_32(bitmap.Stride()) * 4, nullptr)) {
        const std::string reason = image.message;
        png_image_free(&image);
        throw Error("PNG: " + reason);
    }
    return bitmap;
}

void WritePng(const Bitmap& bitmap, const std::string& path, PngAlpha alpha)
{
    // Encoding finishes before the file is touched, so an encoder error leaves an existing file as
    // it was.
    const std::vector<std::uint8_t> bytes = EncodePng(bitmap, alpha);
    // The caller names the file, as a program names its screenshot: a link
    // there leads where its owner meant it to.
    WriteFileAtomically(path, std::as_bytes(std::span(bytes)), Links::Follow);
}

} // namespace gfx
