// SPDX-License-Identifier: MIT

#include "tools/skingen/Skins.h"

#include "tools/skingen/Canvas.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

namespace skingen {

namespace {

constexpr std::uint8_t kOpaqueAlpha = 255;
constexpr std::uint8_t kClearAlpha = 0;

// The softest tick stays slightly see-through even at its heart.
constexpr std::uint8_t kSoftTickPeak = 243;

using gfx::MakeColor;

// A frame at one density. The art is laid out on the 13-pixel frame of 96
// dpi: shapes inside it scale smoothly with the frame, but lines snap to
// whole device pixels, so that a one-pixel border stays crisp (one, two or
// three pixels wide, never one and a half) and the nested borders of a box
// stay equal.
struct Grid {
    int Side; // pixels a side
    double Scale; // the frame's side over 13
    double Line; // the width of a one-pixel line of the 96-dpi art

    double At(double v) const { return v * Scale; }
    // The position of an edge `lines` border widths in from the frame's edge.
    double Inset(int lines) const { return lines * Line; }
    double Size() const { return Side; }
    // An edge of the 96-dpi art moved onto the nearest whole pixel.
    double Snap(double v) const { return std::round(v * Scale); }
};

Grid GridFor(int density)
{
    const int side = FrameSide(density);
    const double scale = double(side) / kFrameSize;
    return { side, scale, std::max(1.0, std::round(scale)) };
}

// A gradient from the top of the frame's inner area to its bottom.
Paint Vertical(double top, double bottom, std::initializer_list<Stop> stops)
{
    return LinearGradient(0, top, 0, bottom, stops);
}

// A gradient from the top-left corner of an area to its bottom-right corner.
Paint Diagonal(double from, double to, std::initializer_list<Stop> stops)
{
    return LinearGradient(from, from, to, to, stops);
}

// ---- Rounded glossy boxes: the Check and Radio strips ----

constexpr double kRoundRadius = 3.0;
constexpr gfx::Color kSlateBorder = MakeColor(52, 70, 126);

struct RoundedBox {
    gfx::Color Border;
    Paint Fill;
    std::optional<gfx::Color> InnerRim;
};

Canvas DrawRoundedBox(const Grid& g, const RoundedBox& look)
{
    Canvas canvas(g.Side, g.Side);
    const double radius = g.At(kRoundRadius);
    canvas.Fill(RoundedRectRegion(0, 0, g.Size(), g.Size(), radius), Solid(look.Border));
    const Region inside
        = RoundedRectRegion(g.Inset(1), g.Inset(1), g.Size() - g.Inset(1), g.Size() - g.Inset(1), radius - g.Inset(1));
    canvas.Fill(inside, look.Fill);
    if (look.InnerRim) {
        const Region core = RoundedRectRegion(
            g.Inset(2), g.Inset(2), g.Size() - g.Inset(2), g.Size() - g.Inset(2), radius - g.Inset(2));
        canvas.Fill(Difference(inside, core), Solid(*look.InnerRim));
    }
    return canvas;
}

// A gradient over the area inside the frame's border.
Paint Inner(const Grid& g, std::initializer_list<Stop> stops)
{
    return Vertical(g.Inset(1), g.Size() - g.Inset(1), stops);
}

// White at the top shading to pale blue, with the step of a gloss half way.
Paint GlossyBlue(const Grid& g, gfx::Color top, gfx::Color aboveStep, gfx::Color belowStep, gfx::Color bottom)
{
    return Inner(g, { { 0.0, top }, { 0.48, aboveStep }, { 0.48, belowStep }, { 1.0, bottom } });
}

Paint NormalCheckFill(const Grid& g)
{
    return GlossyBlue(
        g, MakeColor(255, 255, 255), MakeColor(238, 244, 251), MakeColor(221, 233, 247), MakeColor(200, 219, 242));
}

std::array<Canvas, kStateFrameCount> CheckStates(const Grid& g)
{
    return {
        DrawRoundedBox(g, { MakeColor(122, 155, 196), NormalCheckFill(g), std::nullopt }),
        DrawRoundedBox(g,
            { kSlateBorder,
                GlossyBlue(g, MakeColor(255, 255, 255), MakeColor(246, 250, 254), MakeColor(235, 243, 252),
                    MakeColor(219, 233, 250)),
                std::nullopt }),
        DrawRoundedBox(g,
            { kSlateBorder,
                Inner(g,
                    { { 0.0, MakeColor(160, 176, 200) }, { 0.5, MakeColor(180, 195, 216) },
                        { 1.0, MakeColor(205, 216, 232) } }),
                std::nullopt }),
        DrawRoundedBox(g,
            { MakeColor(196, 198, 202),
                Inner(g, { { 0.0, MakeColor(251, 251, 251) }, { 1.0, MakeColor(236, 237, 239) } }), std::nullopt }),
        DrawRoundedBox(g, { kSlateBorder, NormalCheckFill(g), MakeColor(132, 160, 204) }),
    };
}

// ---- Square boxes: the Xp strip ----

constexpr gfx::Color kXpBorder = MakeColor(28, 81, 128);

// A gradient from the top-left corner of the square `lines` borders in to
// its bottom-right corner.
Paint DiagonalInside(const Grid& g, int lines, std::initializer_list<Stop> stops)
{
    return Diagonal(g.Inset(lines), g.Size() - g.Inset(lines), stops);
}

Region SquareInside(const Grid& g, int lines)
{
    return RectRegion(g.Inset(lines), g.Inset(lines), g.Size() - g.Inset(lines), g.Size() - g.Inset(lines));
}

Canvas DrawSquareBox(const Grid& g, gfx::Color border, const Paint& fill)
{
    Canvas canvas(g.Side, g.Side);
    canvas.Fill(SquareInside(g, 0), Solid(border));
    canvas.Fill(SquareInside(g, 1), fill);
    return canvas;
}

Paint XpNormalFill(const Grid& g)
{
    return DiagonalInside(g, 1, { { 0.0, MakeColor(220, 220, 214) }, { 1.0, MakeColor(255, 255, 255) } });
}

Canvas XpHover(const Grid& g)
{
    Canvas canvas = DrawSquareBox(
        g, kXpBorder, DiagonalInside(g, 1, { { 0.0, MakeColor(255, 240, 207) }, { 1.0, MakeColor(248, 179, 48) } }));
    canvas.Fill(SquareInside(g, 3),
        DiagonalInside(g, 3, { { 0.0, MakeColor(222, 222, 216) }, { 1.0, MakeColor(246, 246, 243) } }));
    return canvas;
}

std::array<Canvas, kStateFrameCount> XpStates(const Grid& g)
{
    return {
        DrawSquareBox(g, kXpBorder, XpNormalFill(g)),
        XpHover(g),
        DrawSquareBox(g, kXpBorder,
            DiagonalInside(g, 1, { { 0.0, MakeColor(176, 176, 167) }, { 1.0, MakeColor(238, 238, 232) } })),
        DrawSquareBox(g, MakeColor(202, 200, 187), Solid(MakeColor(255, 255, 255))),
        DrawSquareBox(g, kXpBorder, XpNormalFill(g)),
    };
}

// ---- Framed squares: the Vista strip ----

struct VistaBox {
    gfx::Color Border;
    gfx::Color SquareRim;
    Paint SquareFill;
};

Canvas DrawVistaBox(const Grid& g, const VistaBox& look)
{
    Canvas canvas(g.Side, g.Side);
    canvas.Fill(SquareInside(g, 0), Solid(look.Border));
    canvas.Fill(SquareInside(g, 1), Solid(MakeColor(255, 255, 255)));
    canvas.Fill(SquareInside(g, 2), Solid(look.SquareRim));
    canvas.Fill(SquareInside(g, 3), look.SquareFill);
    return canvas;
}

std::array<Canvas, kStateFrameCount> VistaStates(const Grid& g)
{
    const double centre = g.Size() / 2;
    const double glow = g.At(4.2);
    return {
        DrawVistaBox(g,
            { MakeColor(142, 143, 143), MakeColor(176, 180, 186),
                DiagonalInside(g, 3, { { 0.0, MakeColor(200, 204, 210) }, { 1.0, MakeColor(245, 245, 246) } }) }),
        DrawVistaBox(g,
            { MakeColor(51, 112, 166), MakeColor(118, 190, 240),
                RadialGradient(
                    centre, centre, glow, { { 0.0, MakeColor(236, 249, 255) }, { 1.0, MakeColor(168, 218, 250) } }) }),
        DrawVistaBox(g,
            { MakeColor(36, 84, 130), MakeColor(72, 150, 214),
                RadialGradient(
                    centre, centre, glow, { { 0.0, MakeColor(178, 222, 250) }, { 1.0, MakeColor(110, 178, 232) } }) }),
        DrawVistaBox(g, { MakeColor(190, 190, 190), MakeColor(232, 232, 232), Solid(MakeColor(246, 246, 246)) }),
        DrawVistaBox(g,
            { MakeColor(96, 120, 152), MakeColor(178, 192, 210),
                DiagonalInside(g, 3, { { 0.0, MakeColor(204, 214, 228) }, { 1.0, MakeColor(232, 238, 245) } }) }),
    };
}

// ---- Aqua-like boxes: the Mac strip ----

constexpr double kMacRadius = 3.5;

// A glossy fill: the upper half shades down from a bright top, the lower half
// brightens again towards the bottom as light shines through.
Paint Gloss(const Grid& g, gfx::Color top, gfx::Color aboveStep, gfx::Color belowStep, gfx::Color bottom)
{
    return Inner(g, { { 0.0, top }, { 0.5, aboveStep }, { 0.5, belowStep }, { 1.0, bottom } });
}

Canvas DrawMacBox(const Grid& g, gfx::Color rim, const Paint& fill)
{
    Canvas canvas(g.Side, g.Side);
    const double radius = g.At(kMacRadius);
    canvas.Fill(RoundedRectRegion(0, 0, g.Size(), g.Size(), radius), Solid(rim));
    canvas.Fill(
        RoundedRectRegion(g.Inset(1), g.Inset(1), g.Size() - g.Inset(1), g.Size() - g.Inset(1), radius - g.Inset(1)),
        fill);
    return canvas;
}

Canvas MacNormal(const Grid& g)
{
    return DrawMacBox(g, MakeColor(138, 138, 138),
        Gloss(
            g, MakeColor(255, 255, 255), MakeColor(236, 236, 236), MakeColor(222, 222, 222), MakeColor(250, 250, 250)));
}

std::array<Canvas, kStateFrameCount> MacStates(const Grid& g)
{
    return {
        MacNormal(g),
        DrawMacBox(g, MakeColor(30, 60, 138),
            Gloss(g, MakeColor(214, 234, 252), MakeColor(140, 190, 240), MakeColor(84, 146, 226),
                MakeColor(170, 222, 252))),
        DrawMacBox(g, MakeColor(96, 96, 96),
            Gloss(g, MakeColor(212, 212, 212), MakeColor(180, 180, 180), MakeColor(158, 158, 158),
                MakeColor(208, 208, 208))),
        DrawMacBox(g, MakeColor(202, 202, 202),
            Inner(g, { { 0.0, MakeColor(248, 248, 248) }, { 1.0, MakeColor(238, 238, 238) } })),
        MacNormal(g),
    };
}

// ---- Marks ----

// The tick of the Check and Xp strips: a short stroke down to the right and a
// long one up, kept inside the 7 x 7 square in the middle of the frame (its
// edges on whole pixels at every density).
Canvas CrispTick(const Grid& g, gfx::Color color)
{
    constexpr double left = 3;
    constexpr double top = 3;
    constexpr double side = 7;
    Canvas canvas(g.Side, g.Side);
    const Region stroke = StrokeRegion({ { g.At(left + 0.8), g.At(top + 3.6) }, { g.At(left + 2.6), g.At(top + 5.4) },
                                           { g.At(left + 6.3), g.At(top + 1.0) } },
        g.At(0.95));
    canvas.Fill(Intersection(stroke, RectRegion(g.Snap(left), g.Snap(top), g.Snap(left + side), g.Snap(top + side))),
        Solid(color));
    return canvas;
}

// The radio dot: a square of 7 x 7 whose rounded corners make a soft rim
// around an opaque 5 x 5 core, lit from the top left.
Canvas RadioDot(const Grid& g)
{
    constexpr double left = 3;
    constexpr double inset = 0.25;
    Canvas canvas(g.Side, g.Side);
    canvas.Fill(RoundedRectRegion(
                    g.At(left + inset), g.At(left + inset), g.At(left + 7 - inset), g.At(left + 7 - inset), g.At(1.5)),
        RadialGradient(g.At(left + 2.2), g.At(left + 2.0), g.At(6.0),
            { { 0.0, MakeColor(150, 196, 246) }, { 0.55, MakeColor(62, 118, 210) }, { 1.0, MakeColor(26, 70, 164) } }));
    return canvas;
}

// The blur of the soft tick: at 96 dpi the kernel 1 4 1 on each axis; at a
// larger scale the same tent shape stretched with the art, sampled at whole
// pixels, so that the tick is as soft at every density.
std::vector<double> SoftTickKernel(const Grid& g)
{
    const auto weight = [](double t) {
        t = std::abs(t);
        return t <= 1 ? 4 - 3 * t : std::max(0.0, 2 - t);
    };
    const int reach = int(std::ceil(2 * g.Scale)) - 1;
    std::vector<double> kernel;
    for (int d = -reach; d <= reach; ++d)
        kernel.push_back(weight(d / g.Scale));
    return kernel;
}

// Coverage of the soft tick: a slim stroke blurred, so that only its spine
// is nearly solid, cut to the 8 x 9 pixels it may use at 96 dpi.
std::vector<double> SoftTickCoverage(const Grid& g)
{
    constexpr double left = 2;
    constexpr double top = 2;
    constexpr double width = 8;
    constexpr double height = 9;
    Canvas canvas(g.Side, g.Side);
    canvas.Fill(StrokeRegion({ { g.At(left + 1.2), g.At(top + 4.9) }, { g.At(left + 3.3), g.At(top + 7.4) },
                                 { g.At(left + 6.9), g.At(top + 1.3) } },
                    g.At(0.95)),
        Solid(MakeColor(0, 0, 0)));

    const std::vector<double> kernel = SoftTickKernel(g);
    const int reach = int(kernel.size() / 2);
    double total = 0;
    for (const double a : kernel) {
        for (const double b : kernel)
            total += a * b;
    }
    std::vector<double> coverage(std::size_t(g.Side * g.Side), 0.0);
    const int x0 = int(g.Snap(left));
    const int y0 = int(g.Snap(top));
    const int x1 = int(g.Snap(left + width));
    const int y1 = int(g.Snap(top + height));
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            double sum = 0;
            for (int j = -reach; j <= reach; ++j) {
                for (int i = -reach; i <= reach; ++i) {
                    if (x + i < 0 || y + j < 0 || x + i >= g.Side || y + j >= g.Side)
                        continue;
                    sum += kernel[std::size_t(i + reach)] * kernel[std::size_t(j + reach)]
                        * canvas.At(x + i, y + j).Alpha;
                }
            }
            coverage[std::size_t(y * g.Side + x)] = sum / total;
        }
    }
    return coverage;
}

std::vector<std::uint8_t> SoftTickAlphaAt(const Grid& g)
{
    const std::vector<double> coverage = SoftTickCoverage(g);
    const double peak = *std::max_element(coverage.begin(), coverage.end());
    std::vector<std::uint8_t> alpha(coverage.size());
    for (std::size_t i = 0; i < coverage.size(); ++i)
        alpha[i] = std::uint8_t(std::lround(coverage[i] / peak * kSoftTickPeak));
    return alpha;
}

gfx::Bitmap PremultipliedMark(const Grid& g, const std::vector<std::uint8_t>& alpha, gfx::Color color)
{
    gfx::Bitmap mark(g.Side, g.Side);
    for (int y = 0; y < g.Side; ++y) {
        for (int x = 0; x < g.Side; ++x) {
            const unsigned a = alpha[std::size_t(y * g.Side + x)];
            const auto scale = [a](std::uint8_t channel) { return std::uint8_t((channel * a + 127) / 255); };
            mark.SetPixel(x, y,
                MakeColor(
                    scale(gfx::RedOf(color)), scale(gfx::GreenOf(color)), scale(gfx::BlueOf(color)), std::uint8_t(a)));
        }
    }
    return mark;
}

void PlaceFrame(gfx::Bitmap& strip, int frame, const gfx::Bitmap& pixels)
{
    const gfx::Rect place = FrameRect(frame, pixels.Width());
    for (int y = 0; y < place.Height; ++y)
        std::copy_n(pixels.Row(y).begin(), place.Width, strip.Row(place.Y + y).begin());
}

} // namespace

const char* StripFileName(Skin skin)
{
    switch (skin) {
    case Skin::Check:
        return "NimboCheck1.bmp";
    case Skin::Radio:
        return "NimboCheck8.bmp";
    case Skin::Xp:
        return "NimboCheck4.bmp";
    case Skin::Vista:
        return "NimboCheck5.bmp";
    case Skin::Mac:
        return "NimboCheck6.bmp";
    }
    return "";
}

std::string DensityFileName(Skin skin, int density)
{
    const std::string strip = StripFileName(skin);
    return strip.substr(0, strip.find('.')) + "-" + std::to_string(density) + "dpi.png";
}

int FrameSide(int density)
{
    return int(std::lround(double(kFrameSize) * density / kBaseDensity));
}

gfx::Rect FrameRect(int frame, int side)
{
    return { 0, frame * side, side, side };
}

std::vector<std::uint8_t> SoftTickAlpha(int density)
{
    return SoftTickAlphaAt(GridFor(density));
}

gfx::Bitmap DrawStrip(Skin skin, int density)
{
    const Grid g = GridFor(density);
    gfx::Bitmap strip(g.Side, g.Side * kFrameCount);
    std::array<Canvas, kStateFrameCount> states = [skin, &g] {
        switch (skin) {
        case Skin::Xp:
            return XpStates(g);
        case Skin::Vista:
            return VistaStates(g);
        case Skin::Mac:
            return MacStates(g);
        case Skin::Check:
        case Skin::Radio:
            break;
        }
        return CheckStates(g);
    }();
    const bool clearStates = skin == Skin::Vista || skin == Skin::Mac;
    for (int frame = 0; frame < kStateFrameCount; ++frame)
        PlaceFrame(
            strip, frame, states[std::size_t(frame)].ToOpaque(kCornerMatte, clearStates ? kClearAlpha : kOpaqueAlpha));

    switch (skin) {
    case Skin::Check:
        PlaceFrame(strip, kMarkFrame, CrispTick(g, MakeColor(44, 66, 130)).ToPremultiplied());
        break;
    case Skin::Radio:
        PlaceFrame(strip, kMarkFrame, RadioDot(g).ToPremultiplied());
        break;
    case Skin::Xp:
        PlaceFrame(strip, kMarkFrame, CrispTick(g, MakeColor(33, 161, 33)).ToPremultiplied());
        break;
    case Skin::Vista:
        PlaceFrame(strip, kMarkFrame, PremultipliedMark(g, SoftTickAlphaAt(g), MakeColor(14, 32, 86)));
        break;
    case Skin::Mac:
        PlaceFrame(strip, kMarkFrame, PremultipliedMark(g, SoftTickAlphaAt(g), MakeColor(40, 40, 40)));
        break;
    }
    return strip;
}

} // namespace skingen
