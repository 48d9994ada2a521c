#include "platform/gfx/Bitmap.h"

#include "platform/gfx/Error.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstdlib>
#include <string>

static_assert(std::endian::native == std::endian::little, "pixels are laid out for little-endian machines");

namespace gfx {

namespace {

void CheckDimensions(int width, int height)
{
    if (width < 0 || height < 0 || width > Bitmap::kMaxDimension || height > Bitmap::kMaxDimension)
        throw Error("bitmap size " + std::to_string(width) + " x " + std::to_string(height) + " is out of range");
}

[[noreturn]] void OutOfRange(int x, int y, int width, int height)
{
    std::fprintf(stderr, "gfx::Bitmap: pixel (%d, %d) outside %d x %d\n", x, y, width, height);
    std::abort();
}

} // namespace

Bitmap::Bitmap(int width, int height, Color fill)
{
    Reset(width, height, fill);
}

Color Bitmap::Pixel(int x, int y) const
{
    if (x < 0 || y < 0 || x >= FWidth || y >= FHeight)
        OutOfRange(x, y, FWidth, FHeight);
    return FPixels[std::size_t(y) * std::size_t(FStride) + std::size_t(x)];
}

void Bitmap::SetPixel(int x, int y, Color color)
{
    if (x < 0 || y < 0 || x >= FWidth || y >= FHeight)
        OutOfRange(x, y, FWidth, FHeight);
    FPixels[std::size_t(y) * std::size_t(FStride) + std::size_t(x)] = color;
}

std::span<Color> Bitmap::Row(int y)
{
    if (y < 0 || y >= FHeight)
        OutOfRange(0, y, FWidth, FHeight);
    return { FPixels.data() + std::size_t(y) * std::size_t(FStride), std::size_t(FWidth) };
}

std::span<const Color> Bitmap::Row(int y) const
{
    if (y < 0 || y >= FHeight)
        OutOfRange(0, y, FWidth, FHeight);
    return { FPixels.data() + std::size_t(y) * std::size_t(FStride), std::size_t(FWidth) };
}

void Bitmap::Reset(int width, int height, Color fill)
{
    CheckDimensions(width, height);
    FWidth = width;
    FHeight = height;
    FStride = width;
    FPixels.assign(std::size_t(width) * std::size_t(height), fill);
}

void Bitmap::Resize(int width, int height, Color fill)
{
    CheckDimensions(width, height);
    Bitmap resized(width, height, fill);
    const int keepWidth = std::min(width, FWidth);
    const int keepHeight = std::min(height, FHeight);
    for (int y = 0; y < keepHeight; ++y)
        std::copy_n(Row(y).begin(), keepWidth, resized.Row(y).begin());
    *this = std::move(resized);
}

void Bitmap::Fill(Color color)
{
    std::fill(FPixels.begin(), FPixels.end(), color);
}

bool operator==(const Bitmap& a, const Bitmap& b)
{
    if (a.FWidth != b.FWidth || a.FHeight != b.FHeight)
        return false;
    for (int y = 0; y < a.FHeight; ++y) {
        if (!std::ranges::equal(a.Row(y), b.Row(y)))
            return false;
    }
    return true;
}

} // namespace gfx
