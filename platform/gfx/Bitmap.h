#pragma once

#include "platform/gfx/Color.h"
#include "platform/gfx/Geometry.h"

#include <cstddef>
#include <span>
#include <vector>

namespace gfx {

// A 32-bit image in memory: rows top-down, each Stride() pixels apart, pixels
// as 0xAARRGGBB (bytes B, G, R, A). Any size from 0 x 0 up to kMaxDimension
// on each side is allowed; larger sizes throw gfx::Error.
class Bitmap {
public:
    static constexpr int kMaxDimension = 1 << 14;

    Bitmap() = default;
    Bitmap(int width, int height, Color fill = 0);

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
    Color* Data() { return FPixels.data(); }
    const Color* Data() const { return FPixels.data(); }
    std::size_t ByteSize() const { return FPixels.size() * sizeof(Color); }

    // New size; the content is discarded and every pixel set to fill.
    void Reset(int width, int height, Color fill = 0);
    // New size keeping the overlapping top-left part; new pixels get fill.
    void Resize(int width, int height, Color fill = 0);
    void Fill(Color color);

    friend bool operator==(const Bitmap&, const Bitmap&);

private:
    int FWidth = 0;
    int FHeight = 0;
    int FStride = 0;
    std::vector<Color> FPixels;
};

} // namespace gfx
