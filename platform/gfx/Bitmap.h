// SPDX-License-Identifier: MIT

#pragma once

#include "platform/gfx/Color.h"
#include "platform/gfx/Geometry.h"

#include <cstddef>
#include <memory>
#include <span>

namespace gfx {

// A 32-bit image in memory: rows top-down, each Stride() pixels apart, pixels
// as 0xAARRGGBB (bytes B, G, R, A). Any size from 0 x 0 up to kMaxDimension
// on each side is allowed; larger sizes throw gfx::Error.
//
// The pixels live in one block from the C library's allocator rather than in
// a std::vector, so that a new size can reuse the block in place: a window's
// back buffer changes size several times while a form is laid out, and with a
// vector the old and the new buffer were alive at once each time. A large
// block that shrinks also gives its tail back to the system at once.
class Bitmap {
public:
    static constexpr int kMaxDimension = 1 << 14;

    Bitmap() = default;
    Bitmap(int width, int height, Color fill = 0);
    Bitmap(const Bitmap& other);
    Bitmap(Bitmap&& other) noexcept;
    Bitmap& operator=(const Bitmap& other);
    Bitmap& operator=(Bitmap&& other) noexcept;
    ~Bitmap() = default;

    int Width() const { return FWidth; }
    int Height() const { return FHeight; }
    int Stride() const { return FStride; }
    Size Dimensions() const { return { FWidth, FHeight }; }
    Rect Bounds() const { return { 0, 0, FWidth, FHeight }; }
    bool IsEmpty() const { return FWidth == 0 || FHeight == 0; }

    // Pixel and row access abort on a coordinate outside the bitmap: drawing
    // code clips first, so such a coordinate is a bug, never bad input.
    Color Pixel(int x, int y) const;
    void SetPixel(int x, int y, Color color);

    [[nodiscard]] std::span<Color> Row(int y);
    [[nodiscard]] std::span<const Color> Row(int y) const;
    Color* Data() { return FPixels.get(); }
    const Color* Data() const { return FPixels.get(); }
    std::size_t ByteSize() const { return PixelCount() * sizeof(Color); }

    // New size; the content is discarded and every pixel set to fill.
    void Reset(int width, int height, Color fill = 0);
    // New size keeping the overlapping top-left part; new pixels get fill.
    void Resize(int width, int height, Color fill = 0);
    void Fill(Color color);

    friend bool operator==(const Bitmap&, const Bitmap&);

private:
    struct FreeBlock {
        void operator()(Color* pixels) const noexcept;
    };

    std::size_t PixelCount() const { return std::size_t(FHeight) * std::size_t(FStride); }
    // Makes the block hold exactly count pixels, keeping the first ones;
    // false, with the block as it was, when the allocator has no room.
    bool Reallocate(std::size_t count) noexcept;
    // Makes the block hold at least count pixels, keeping the first ones.
    void Reserve(std::size_t count);
    // Gives back what lies beyond count pixels, where the allocator can.
    void Trim(std::size_t count) noexcept;
    // Empties the bitmap and gives it a block of exactly count pixels whose
    // content does not matter.
    void MakeBlock(std::size_t count);

    int FWidth = 0;
    int FHeight = 0;
    int FStride = 0;
    std::unique_ptr<Color[], FreeBlock> FPixels;
    std::size_t FCapacity = 0; // pixels the block holds
};

} // namespace gfx
