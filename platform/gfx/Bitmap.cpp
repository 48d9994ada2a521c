// SPDX-License-Identifier: MIT

#include "platform/gfx/Bitmap.h"

#include "platform/gfx/Error.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <utility>

// Manages the single C-allocated block behind a bitmap and the pixels in it. Reset and Resize
// check a new size before they touch any field or memory. Reset and copy assignment then go
// through MakeBlock, which gives up the old content, while Resize grows the block with Reserve,
// shifts the rows inside it and calls Trim last. Between calls FStride equals FWidth, and
// FCapacity, the block's size in pixels, is at least PixelCount().
static_assert(std::endian::native == std::endian::little, "pixels are laid out for little-endian machines");

namespace gfx {

namespace {

// A side of 0 passes. At the limit, 16384 x 16384 is 2^28 pixels or 2^30 bytes, so the size
// products computed after this check fit even a 32-bit size_t.
void CheckDimensions(int width, int height)
{
    if (width < 0 || height < 0 || width > Bitmap::kMaxDimension || height > Bitmap::kMaxDimension)
        throw Error("bitmap size " + std::to_string(width) + " x " + std::to_string(height) + " is out of range");
}

// Ends the process rather than throwing, so a handler for Error cannot swallow the mistake. As it
// does not return, the accessors can index right after their check.
[[noreturn]] void OutOfRange(int x, int y, int width, int height)
{
    std::fprintf(stderr, "gfx::Bitmap: pixel (%d, %d) outside %d x %d\n", x, y, width, height);
    std::abort();
}

} // namespace

// The block comes from realloc, so it has to go back through free; the delete[] of a plain
// unique_ptr would not match.
void Bitmap::FreeBlock::operator()(Color* pixels) const noexcept
{
    std::free(pixels);
}

Bitmap::Bitmap(int width, int height, Color fill)
{
    Reset(width, height, fill);
}

// The member defaults already describe an empty bitmap, so the assignment starts from a valid
// object that has no block.
Bitmap::Bitmap(const Bitmap& other)
{
    *this = other;
}

// The sizes of other are zeroed along with its pointer. Left as they were, they would let Pixel
// pass its range check and read through null.
Bitmap::Bitmap(Bitmap&& other) noexcept
    : FWidth(std::exchange(other.FWidth, 0))
    , FHeight(std::exchange(other.FHeight, 0))
    , FStride(std::exchange(other.FStride, 0))
    , FPixels(std::move(other.FPixels))
    , FCapacity(std::exchange(other.FCapacity, 0))
{
}

Bitmap& Bitmap::operator=(const Bitmap& other)
{
    // MakeBlock would clear the sizes of the source as well if both were the same object.
    if (this == &other)
        return *this;
    MakeBlock(other.PixelCount());
    FWidth = other.FWidth;
    FHeight = other.FHeight;
    FStride = other.FStride;
    // An empty bitmap may have no block at all, and memcpy must not be given a null pointer even
    // for 0 bytes.
    if (PixelCount() > 0)
        std::memcpy(FPixels.get(), other.FPixels.get(), other.ByteSize());
    return *this;
}

Bitmap& Bitmap::operator=(Bitmap&& other) noexcept
{
    if (this == &other)
        return *this;
    FWidth = std::exchange(other.FWidth, 0);
    FHeight = std::exchange(other.FHeight, 0);
    FStride = std::exchange(other.FStride, 0);
    // Assigning the pointer also frees the block this bitmap held before.
    FPixels = std::move(other.FPixels);
    FCapacity = std::exchange(other.FCapacity, 0);
    return *this;
}

bool Bitmap::Reallocate(std::size_t count) noexcept
{
    // What realloc does with a size of 0 differs between C libraries, and a null result would look
    // like a failure here.
    if (count == 0) {
        FPixels.reset();
        FCapacity = 0;
        return true;
    }
    void* block = std::realloc(FPixels.get(), count * sizeof(Color));
    if (!block)
        return false;
    (void)FPixels.release(); // realloc has taken it over
    FPixels.reset(static_cast<Color*>(block));
    FCapacity = count;
    return true;
}

void Bitmap::Reserve(std::size_t count)
{
    if (count > FCapacity && !Reallocate(count))
        throw std::bad_alloc();
}

void Bitmap::Trim(std::size_t count) noexcept
{
    // Shrinking in place rarely fails; if it does, the larger block serves.
    if (count < FCapacity)
        (void)Reallocate(count);
}

void Bitmap::MakeBlock(std::size_t count)
{
    // The content goes anyway: the bitmap is empty until the caller gives
    // it its new size (and stays so if there is no room), and a block too
    // small is freed before a new one is taken.
    FWidth = 0;
    FHeight = 0;
    FStride = 0;
    if (count > FCapacity) {
        FPixels.reset();
        FCapacity = 0;
    }
    // At most one of these two calls does any work: after Reserve has grown the block, FCapacity
    // equals count and Trim has nothing to give back.
    Reserve(count);
    Trim(count);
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
    return { FPixels.get() + std::size_t(y) * std::size_t(FStride), std::size_t(FWidth) };
}

std::span<const Color> Bitmap::Row(int y) const
{
    if (y < 0 || y >= FHeight)
        OutOfRange(0, y, FWidth, FHeight);
    return { FPixels.get() + std::size_t(y) * std::size_t(FStride), std::size_t(FWidth) };
}

// A size out of range throws before anything changes, but a failed allocation leaves the bitmap
// empty, since MakeBlock has dropped the content by then.
void Bitmap::Reset(int width, int height, Color fill)
{
    CheckDimensions(width, height);
    const std::size_t count = std::size_t(width) * std::size_t(height);
    MakeBlock(count);
    FWidth = width;
    FHeight = height;
    FStride = width;
    std::fill_n(FPixels.get(), count, fill);
}

void Bitmap::Resize(int width, int height, Color fill)
{
    CheckDimensions(width, height);
    const std::size_t count = std::size_t(width) * std::size_t(height);
    const std::size_t oldStride = std::size_t(FStride);
    const std::size_t newStride = std::size_t(width);
    const std::size_t keepWidth = std::size_t(std::min(width, FWidth));
    const std::size_t keepHeight = std::size_t(std::min(height, FHeight));
    // The rows move within the one block: towards its start when rows get
    // narrower (first row first), towards its end when they get wider (last
    // row first), so no row is overwritten before it has moved.
    Reserve(count);
    Color* pixels = FPixels.get();
    // Widening 2 x 2 to 3 x 2 moves row 1 from offset 2 to 3 and fills offset 5; row 0 then stays
    // and offset 2 is filled, where row 1 used to begin. Old and new places of a row can overlap,
    // hence memmove.
    const auto moveRow = [&](std::size_t y) {
        if (keepWidth > 0)
            std::memmove(pixels + y * newStride, pixels + y * oldStride, keepWidth * sizeof(Color));
        std::fill(pixels + y * newStride + keepWidth, pixels + (y + 1) * newStride, fill);
    };
    if (newStride <= oldStride) {
        for (std::size_t y = 0; y < keepHeight; ++y)
            moveRow(y);
    } else {
        for (std::size_t y = keepHeight; y-- > 0;)
            moveRow(y);
    }
    if (count > 0)
        std::fill(pixels + keepHeight * newStride, pixels + count, fill);
    FWidth = width;
    FHeight = height;
    FStride = width;
    // Trimming has to wait until the rows have moved: going from 4 x 4 to 2 x 2, row 1 starts at
    // offset 4, already beyond the 4 pixels that remain.
    Trim(count);
}

void Bitmap::Fill(Color color)
{
    if (PixelCount() > 0)
        std::fill_n(FPixels.get(), PixelCount(), color);
}

bool operator==(const Bitmap& a, const Bitmap& b)
{
    if (a.FWidth != b.FWidth || a.FHeight != b.FHeight)
        return false;
    // The size test above keeps Row(y) in range for both bitmaps.
    for (int y = 0; y < a.FHeight; ++y) {
        if (!std::ranges::equal(a.Row(y), b.Row(y)))
            return false;
    }
    return true;
}

} // namespace gfx
