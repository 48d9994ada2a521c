// SPDX-License-Identifier: MIT

#pragma once

#include "platform/gfx/Bitmap.h"
#include "platform/gfx/Color.h"

#include <functional>
#include <initializer_list>
#include <vector>

namespace skingen {

// A colour with premultiplied alpha, each channel from 0 to 1.
struct Rgba {
    double Red = 0;
    double Green = 0;
    double Blue = 0;
    double Alpha = 0;
};

// An opaque colour as Rgba; the design constants are written as bytes.
Rgba Opaque(gfx::Color color);

// Whether a point (in pixels, the top-left corner of the image at 0, 0) lies
// inside a shape. Shapes are tested at many points per pixel, so edges come
// out anti-aliased by the share of points inside.
using Region = std::function<bool(double x, double y)>;

// The colour a shape is filled with at a point.
using Paint = std::function<Rgba(double x, double y)>;

// A point in pixels, fractions allowed.
struct Vertex {
    double X = 0;
    double Y = 0;
};

// One colour of a gradient at a position from 0 to 1.
struct Stop {
    double Position = 0;
    gfx::Color Color = 0;
};

Region RectRegion(double left, double top, double right, double bottom);
Region RoundedRectRegion(double left, double top, double right, double bottom, double radius);
Region DiscRegion(double centerX, double centerY, double radius);
// Everything within halfWidth of a polyline: round caps and round joins.
Region StrokeRegion(std::vector<Vertex> points, double halfWidth);
Region Intersection(Region a, Region b);
Region Difference(Region a, Region b);

Paint Solid(gfx::Color color);
// A gradient along the line from (x0, y0) to (x1, y1), constant across it;
// the stops must be in ascending position order.
Paint LinearGradient(double x0, double y0, double x1, double y1, std::initializer_list<Stop> stops);
// A gradient by the distance from a centre, position 1 at the given radius.
Paint RadialGradient(double centerX, double centerY, double radius, std::initializer_list<Stop> stops);

// A small image in premultiplied floating point that shapes are composited on,
// source over destination, and that is turned into 32-bit pixels at the end.
class Canvas {
public:
    // Samples per pixel along each axis, unless a canvas is given its own:
    // enough for edges of 13-pixel frames; large pictures need fewer.
    static constexpr int kSamples = 16;

    Canvas(int width, int height, int samples = kSamples);

    int Width() const { return FWidth; }
    int Height() const { return FHeight; }
    Rgba At(int x, int y) const;

    void Fill(const Region& region, const Paint& paint, double opacity = 1.0);

    // Opaque pixels: the image laid over a matte colour, with the alpha byte
    // given (the colour bytes do not depend on it).
    gfx::Bitmap ToOpaque(gfx::Color matte, std::uint8_t alphaByte) const;
    // Premultiplied pixels: no colour byte above its alpha byte, and pixels
    // with nothing on them exactly 0.
    gfx::Bitmap ToPremultiplied() const;
    // Straight alpha, as image files store it: each colour byte is the colour
    // itself, whatever the pixel's coverage, and pixels with nothing on them
    // are exactly 0.
    gfx::Bitmap ToStraight() const;

private:
    int FWidth = 0;
    int FHeight = 0;
    int FSamples = kSamples;
    std::vector<Rgba> FPixels;
};

// A byte from a channel value between 0 and 1, rounded to nearest.
std::uint8_t ToByte(double value);

} // namespace skingen
