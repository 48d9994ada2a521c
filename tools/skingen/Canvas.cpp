// SPDX-License-Identifier: MIT

#include "tools/skingen/Canvas.h"

#include "platform/gfx/Error.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace skingen {

namespace {

// Shapes and colours here are functions of a point: the region makers return inside tests, the
// paint makers return colours, and each keeps its own copy of its arguments. Canvas::Fill samples
// both on a grid within each pixel and lays the average over what the pixel already holds, so
// later fills lie on top of earlier ones. Pixels stay premultiplied doubles until a conversion
// method rounds them to bytes. An empty stroke, unordered stops or a bad canvas size throws
// gfx::Error at construction, before any sampling.
Rgba Mix(const Rgba& a, const Rgba& b, double t)
{
    return { a.Red + (b.Red - a.Red) * t, a.Green + (b.Green - a.Green) * t, a.Blue + (b.Blue - a.Blue) * t,
        a.Alpha + (b.Alpha - a.Alpha) * t };
}

// The colour of a gradient at position t; outside the stops the end colours hold.
Rgba Interpolate(const std::vector<Stop>& stops, double t)
{
    // Reads the first stop unchecked, so the list must not be empty; CheckedStops sees to that
    // before a gradient keeps it.
    if (t <= stops.front().Position)
        return Opaque(stops.front().Color);
    for (std::size_t i = 1; i < stops.size(); ++i) {
        // Stops at 0, 0.5, 0.5 and 1 make a hard edge: t = 0.5 ends on the second stop's colour,
        // while t = 0.51 passes over the equal pair and blends from the third.
        if (t <= stops[i].Position) {
            const double span = stops[i].Position - stops[i - 1].Position;
            const double along = span > 0 ? (t - stops[i - 1].Position) / span : 1.0;
            return Mix(Opaque(stops[i - 1].Color), Opaque(stops[i].Color), along);
        }
    }
    return Opaque(stops.back().Color);
}

std::vector<Stop> CheckedStops(std::initializer_list<Stop> stops)
{
    // The array behind an initializer_list need not outlive the call that made the gradient, so
    // the paint gets a vector of its own.
    std::vector<Stop> list(stops);
    if (list.empty())
        throw gfx::Error("a gradient needs at least one stop");
    // Equal neighbours pass and give a sudden colour change; a falling position would break the
    // first-match search in Interpolate.
    for (std::size_t i = 1; i < list.size(); ++i) {
        if (list[i].Position < list[i - 1].Position)
            throw gfx::Error("gradient stops are out of order");
    }
    return list;
}

// Stays squared so that callers compare it with a squared limit and need no root for each sample.
double SquaredDistanceToSegment(double x, double y, const Vertex& a, const Vertex& b)
{
    const double dx = b.X - a.X;
    const double dy = b.Y - a.Y;
    const double lengthSquared = dx * dx + dy * dy;
    // Position of the nearest point along the line, 0 at a and 1 at b. Equal ends give 0, which
    // leaves the distance to the point a.
    double t = lengthSquared > 0 ? ((x - a.X) * dx + (y - a.Y) * dy) / lengthSquared : 0.0;
    // Holding t to the segment makes the ends round: from (0, 0) to (10, 0), the point (13, 4) has
    // t = 1.3, held to 1, and a squared distance of 9 + 16 = 25.
    t = std::clamp(t, 0.0, 1.0);
    const double ex = x - (a.X + t * dx);
    const double ey = y - (a.Y + t * dy);
    return ex * ex + ey * ey;
}

} // namespace

Rgba Opaque(gfx::Color color)
{
    return { gfx::RedOf(color) / 255.0, gfx::GreenOf(color) / 255.0, gfx::BlueOf(color) / 255.0, 1.0 };
}

Region RectRegion(double left, double top, double right, double bottom)
{
    // Left and top edges belong to the rectangle, right and bottom do not, so two rectangles
    // sharing an edge never both claim a sample on it.
    return [=](double x, double y) { return x >= left && x < right && y >= top && y < bottom; };
}

Region RoundedRectRegion(double left, double top, double right, double bottom, double radius)
{
    // The radius may be at most half the shorter side, because std::clamp needs its lower bound
    // not above its upper one. For a square from 0 to 10 with radius 3, (1, 1) is measured from
    // (3, 3): 8 <= 9, inside; (0.5, 0.5) gives 12.5, outside.
    return [=](double x, double y) {
        if (x < left || x >= right || y < top || y >= bottom)
            return false;
        // Only the four corner squares can be outside; there the point must
        // lie within the radius of the corner's centre.
        const double cx = std::clamp(x, left + radius, right - radius);
        const double cy = std::clamp(y, top + radius, bottom - radius);
        const double dx = x - cx;
        const double dy = y - cy;
        return dx * dx + dy * dy <= radius * radius;
    };
}

Region DiscRegion(double centerX, double centerY, double radius)
{
    return [=](double x, double y) {
        const double dx = x - centerX;
        const double dy = y - centerY;
        return dx * dx + dy * dy <= radius * radius;
    };
}

Region StrokeRegion(std::vector<Vertex> points, double halfWidth)
{
    if (points.empty())
        throw gfx::Error("a stroke needs at least one point");
    return [points = std::move(points), halfWidth](double x, double y) {
        const double limit = halfWidth * halfWidth;
        // A single point has no segment for the loop below, so it is drawn as a disc.
        if (points.size() == 1)
            return SquaredDistanceToSegment(x, y, points[0], points[0]) <= limit;
        for (std::size_t i = 1; i < points.size(); ++i) {
            if (SquaredDistanceToSegment(x, y, points[i - 1], points[i]) <= limit)
                return true;
        }
        return false;
    };
}

Region Intersection(Region a, Region b)
{
    return [a = std::move(a), b = std::move(b)](double x, double y) { return a(x, y) && b(x, y); };
}

Region Difference(Region a, Region b)
{
    return [a = std::move(a), b = std::move(b)](double x, double y) { return a(x, y) && !b(x, y); };
}

Paint Solid(gfx::Color color)
{
    const Rgba value = Opaque(color);
    return [value](double, double) { return value; };
}

Paint LinearGradient(double x0, double y0, double x1, double y1, std::initializer_list<Stop> stops)
{
    const double dx = x1 - x0;
    const double dy = y1 - y0;
    const double lengthSquared = dx * dx + dy * dy;
    // The paint divides by this length, so coinciding ends are refused here.
    if (lengthSquared <= 0)
        throw gfx::Error("a linear gradient needs two distinct end points");
    // Projects the point on the line: from (0, 0) to (10, 0), x = 2.5 gives 25 / 100 = 0.25.
    // Points before the start or past the end fall outside 0 to 1 and take the end colours.
    return [=, list = CheckedStops(stops)](
               double x, double y) { return Interpolate(list, ((x - x0) * dx + (y - y0) * dy) / lengthSquared); };
}

Paint RadialGradient(double centerX, double centerY, double radius, std::initializer_list<Stop> stops)
{
    if (radius <= 0)
        throw gfx::Error("a radial gradient needs a positive radius");
    return [=, list = CheckedStops(stops)](double x, double y) {
        const double dx = x - centerX;
        const double dy = y - centerY;
        return Interpolate(list, std::sqrt(dx * dx + dy * dy) / radius);
    };
}

Canvas::Canvas(int width, int height, int samples)
    : FWidth(width)
    , FHeight(height)
    , FSamples(samples)
{
    if (samples < 1)
        throw gfx::Error("canvas sampling " + std::to_string(samples) + " is out of range");
    // Must come before the resize, where a negative size would turn into a huge unsigned one. A
    // zero side is accepted and gives a canvas without pixels.
    if (width < 0 || height < 0 || width > gfx::Bitmap::kMaxDimension || height > gfx::Bitmap::kMaxDimension)
        throw gfx::Error("canvas size " + std::to_string(width) + " x " + std::to_string(height) + " is out of range");
    FPixels.resize(std::size_t(width) * std::size_t(height));
}

Rgba Canvas::At(int x, int y) const
{
    if (x < 0 || y < 0 || x >= FWidth || y >= FHeight)
        throw gfx::Error("canvas pixel (" + std::to_string(x) + ", " + std::to_string(y) + ") is outside");
    return FPixels[std::size_t(y) * std::size_t(FWidth) + std::size_t(x)];
}

// Expects an opacity from 0 to 1; a larger one could make the kept share of the old pixel
// negative.
void Canvas::Fill(const Region& region, const Paint& paint, double opacity)
{
    const double step = 1.0 / FSamples;
    const double weight = 1.0 / (FSamples * FSamples);
    for (int y = 0; y < FHeight; ++y) {
        for (int x = 0; x < FWidth; ++x) {
            Rgba sum;
            for (int j = 0; j < FSamples; ++j) {
                // Samples sit at the centres of their cells, at 0.25 and 0.75 for two per axis, so
                // none falls on a pixel's border.
                const double sy = y + (j + 0.5) * step;
                for (int i = 0; i < FSamples; ++i) {
                    const double sx = x + (i + 0.5) * step;
                    if (!region(sx, sy))
                        continue;
                    const Rgba c = paint(sx, sy);
                    sum.Red += c.Red;
                    sum.Green += c.Green;
                    sum.Blue += c.Blue;
                    sum.Alpha += c.Alpha;
                }
            }
            if (sum.Alpha <= 0)
                continue;
            const double scale = weight * opacity;
            Rgba& target = FPixels[std::size_t(y) * std::size_t(FWidth) + std::size_t(x)];
            // The weight counts the samples that missed too, which turns coverage into alpha: 128
            // hits of 256 with an opaque paint at full opacity give 0.5, so half of the old pixel
            // stays.
            const double keep = 1.0 - sum.Alpha * scale;
            target.Red = sum.Red * scale + target.Red * keep;
            target.Green = sum.Green * scale + target.Green * keep;
            target.Blue = sum.Blue * scale + target.Blue * keep;
            target.Alpha = sum.Alpha * scale + target.Alpha * keep;
        }
    }
}

gfx::Bitmap Canvas::ToOpaque(gfx::Color matte, std::uint8_t alphaByte) const
{
    const Rgba under = Opaque(matte);
    gfx::Bitmap result(FWidth, FHeight);
    for (int y = 0; y < FHeight; ++y) {
        for (int x = 0; x < FWidth; ++x) {
            const Rgba c = At(x, y);
            const double keep = 1.0 - c.Alpha;
            // The canvas colour is already multiplied by its alpha, so only the matte is scaled
            // before the two are added.
            result.SetPixel(x, y,
                gfx::MakeColor(ToByte(c.Red + under.Red * keep), ToByte(c.Green + under.Green * keep),
                    ToByte(c.Blue + under.Blue * keep), alphaByte));
        }
    }
    return result;
}

gfx::Bitmap Canvas::ToPremultiplied() const
{
    gfx::Bitmap result(FWidth, FHeight);
    for (int y = 0; y < FHeight; ++y) {
        for (int x = 0; x < FWidth; ++x) {
            const Rgba c = At(x, y);
            const std::uint8_t alpha = ToByte(c.Alpha);
            // Rounding errors in the sums can leave a channel slightly above alpha; the cap keeps
            // every colour byte within its alpha byte.
            result.SetPixel(x, y,
                gfx::MakeColor(std::min(ToByte(c.Red), alpha), std::min(ToByte(c.Green), alpha),
                    std::min(ToByte(c.Blue), alpha), alpha));
        }
    }
    return result;
}

gfx::Bitmap Canvas::ToStraight() const
{
    gfx::Bitmap result(FWidth, FHeight);
    for (int y = 0; y < FHeight; ++y) {
        for (int x = 0; x < FWidth; ++x) {
            const Rgba c = At(x, y);
            const std::uint8_t alpha = ToByte(c.Alpha);
            // Tests the rounded byte, so coverage below half a step counts as nothing, and the
            // division below never meets a zero alpha.
            if (alpha == 0) {
                result.SetPixel(x, y, 0);
                continue;
            }
            // Dividing undoes the premultiplication: red 0.25 at alpha 0.5 becomes 0.5, stored as
            // 128.
            result.SetPixel(x, y,
                gfx::MakeColor(ToByte(c.Red / c.Alpha), ToByte(c.Green / c.Alpha), ToByte(c.Blue / c.Alpha), alpha));
        }
    }
    return result;
}

std::uint8_t ToByte(double value)
{
    // Without the clamp the cast would wrap: 1.01 would become 258 and be stored as 2.
    return std::uint8_t(std::lround(std::clamp(value, 0.0, 1.0) * 255.0));
}

} // namespace skingen
