// SPDX-License-Identifier: MIT

#include "tools/skingen/Skins.h"

#include "tools/skingen/Canvas.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace skingen {

namespace {

constexpr double kSize = kFrameSize;
constexpr std::uint8_t kOpaqueAlpha = 255;
constexpr std::uint8_t kClearAlpha = 0;

// The softest tick stays slightly see-through even at its heart.
constexpr std::uint8_t kSoftTickPeak = 243;

using gfx::MakeColor;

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

Canvas DrawRoundedBox(const RoundedBox& look)
{
    Canvas canvas(kFrameSize, kFrameSize);
    canvas.Fill(RoundedRectRegion(0, 0, kSize, kSize, kRoundRadius), Solid(look.Border));
    const Region inside = RoundedRectRegion(1, 1, kSize - 1, kSize - 1, kRoundRadius - 1);
    canvas.Fill(inside, look.Fill);
    if (look.InnerRim) {
        const Region core = RoundedRectRegion(2, 2, kSize - 2, kSize - 2, kRoundRadius - 2);
        canvas.Fill(Difference(inside, core), Solid(*look.InnerRim));
    }
    return canvas;
}

// White at the top shading to pale blue, with the step of a gloss half way.
Paint GlossyBlue(gfx::Color top, gfx::Color aboveStep, gfx::Color belowStep, gfx::Color bottom)
{
    return Vertical(1, kSize - 1, { { 0.0, top }, { 0.48, aboveStep }, { 0.48, belowStep }, { 1.0, bottom } });
}

Paint NormalCheckFill()
{
    return GlossyBlue(
        MakeColor(255, 255, 255), MakeColor(238, 244, 251), MakeColor(221, 233, 247), MakeColor(200, 219, 242));
}

std::array<Canvas, kStateFrameCount> CheckStates()
{
    return {
        DrawRoundedBox({ MakeColor(122, 155, 196), NormalCheckFill(), std::nullopt }),
        DrawRoundedBox({ kSlateBorder,
            GlossyBlue(
                MakeColor(255, 255, 255), MakeColor(246, 250, 254), MakeColor(235, 243, 252), MakeColor(219, 233, 250)),
            std::nullopt }),
        DrawRoundedBox({ kSlateBorder,
            Vertical(1, kSize - 1,
                { { 0.0, MakeColor(160, 176, 200) }, { 0.5, MakeColor(180, 195, 216) },
                    { 1.0, MakeColor(205, 216, 232) } }),
            std::nullopt }),
        DrawRoundedBox({ MakeColor(196, 198, 202),
            Vertical(1, kSize - 1, { { 0.0, MakeColor(251, 251, 251) }, { 1.0, MakeColor(236, 237, 239) } }),
            std::nullopt }),
        DrawRoundedBox({ kSlateBorder, NormalCheckFill(), MakeColor(132, 160, 204) }),
    };
}

// ---- Square boxes: the Xp strip ----

constexpr gfx::Color kXpBorder = MakeColor(28, 81, 128);

Canvas DrawSquareBox(gfx::Color border, const Paint& fill)
{
    Canvas canvas(kFrameSize, kFrameSize);
    canvas.Fill(RectRegion(0, 0, kSize, kSize), Solid(border));
    canvas.Fill(RectRegion(1, 1, kSize - 1, kSize - 1), fill);
    return canvas;
}

Paint XpNormalFill()
{
    return Diagonal(1, kSize - 1, { { 0.0, MakeColor(220, 220, 214) }, { 1.0, MakeColor(255, 255, 255) } });
}

Canvas XpHover()
{
    Canvas canvas = DrawSquareBox(
        kXpBorder, Diagonal(1, kSize - 1, { { 0.0, MakeColor(255, 240, 207) }, { 1.0, MakeColor(248, 179, 48) } }));
    canvas.Fill(RectRegion(3, 3, kSize - 3, kSize - 3),
        Diagonal(3, kSize - 3, { { 0.0, MakeColor(222, 222, 216) }, { 1.0, MakeColor(246, 246, 243) } }));
    return canvas;
}

std::array<Canvas, kStateFrameCount> XpStates()
{
    return {
        DrawSquareBox(kXpBorder, XpNormalFill()),
        XpHover(),
        DrawSquareBox(kXpBorder,
            Diagonal(1, kSize - 1, { { 0.0, MakeColor(176, 176, 167) }, { 1.0, MakeColor(238, 238, 232) } })),
        DrawSquareBox(MakeColor(202, 200, 187), Solid(MakeColor(255, 255, 255))),
        DrawSquareBox(kXpBorder, XpNormalFill()),
    };
}

// ---- Framed squares: the Vista strip ----

struct VistaBox {
    gfx::Color Border;
    gfx::Color SquareRim;
    Paint SquareFill;
};

Canvas DrawVistaBox(const VistaBox& look)
{
    Canvas canvas(kFrameSize, kFrameSize);
    canvas.Fill(RectRegion(0, 0, kSize, kSize), Solid(look.Border));
    canvas.Fill(RectRegion(1, 1, kSize - 1, kSize - 1), Solid(MakeColor(255, 255, 255)));
    canvas.Fill(RectRegion(2, 2, kSize - 2, kSize - 2), Solid(look.SquareRim));
    canvas.Fill(RectRegion(3, 3, kSize - 3, kSize - 3), look.SquareFill);
    return canvas;
}

std::array<Canvas, kStateFrameCount> VistaStates()
{
    const double centre = kSize / 2;
    return {
        DrawVistaBox({ MakeColor(142, 143, 143), MakeColor(176, 180, 186),
            Diagonal(3, kSize - 3, { { 0.0, MakeColor(200, 204, 210) }, { 1.0, MakeColor(245, 245, 246) } }) }),
        DrawVistaBox({ MakeColor(51, 112, 166), MakeColor(118, 190, 240),
            RadialGradient(
                centre, centre, 4.2, { { 0.0, MakeColor(236, 249, 255) }, { 1.0, MakeColor(168, 218, 250) } }) }),
        DrawVistaBox({ MakeColor(36, 84, 130), MakeColor(72, 150, 214),
            RadialGradient(
                centre, centre, 4.2, { { 0.0, MakeColor(178, 222, 250) }, { 1.0, MakeColor(110, 178, 232) } }) }),
        DrawVistaBox({ MakeColor(190, 190, 190), MakeColor(232, 232, 232), Solid(MakeColor(246, 246, 246)) }),
        DrawVistaBox({ MakeColor(96, 120, 152), MakeColor(178, 192, 210),
            Diagonal(3, kSize - 3, { { 0.0, MakeColor(204, 214, 228) }, { 1.0, MakeColor(232, 238, 245) } }) }),
    };
}

// ---- Aqua-like boxes: the Mac strip ----

constexpr double kMacRadius = 3.5;

// A glossy fill: the upper half shades down from a bright top, the lower half
// brightens again towards the bottom as light shines through.
Paint Gloss(gfx::Color top, gfx::Color aboveStep, gfx::Color belowStep, gfx::Color bottom)
{
    return Vertical(1, kSize - 1, { { 0.0, top }, { 0.5, aboveStep }, { 0.5, belowStep }, { 1.0, bottom } });
}

Canvas DrawMacBox(gfx::Color rim, const Paint& fill)
{
    Canvas canvas(kFrameSize, kFrameSize);
    canvas.Fill(RoundedRectRegion(0, 0, kSize, kSize, kMacRadius), Solid(rim));
    canvas.Fill(RoundedRectRegion(1, 1, kSize - 1, kSize - 1, kMacRadius - 1), fill);
    return canvas;
}

Canvas MacNormal()
{
    return DrawMacBox(MakeColor(138, 138, 138),
        Gloss(MakeColor(255, 255, 255), MakeColor(236, 236, 236), MakeColor(222, 222, 222), MakeColor(250, 250, 250)));
}

std::array<Canvas, kStateFrameCount> MacStates()
{
    return {
        MacNormal(),
        DrawMacBox(MakeColor(30, 60, 138),
            Gloss(
                MakeColor(214, 234, 252), MakeColor(140, 190, 240), MakeColor(84, 146, 226), MakeColor(170, 222, 252))),
        DrawMacBox(MakeColor(96, 96, 96),
            Gloss(MakeColor(212, 212, 212), MakeColor(180, 180, 180), MakeColor(158, 158, 158),
                MakeColor(208, 208, 208))),
        DrawMacBox(MakeColor(202, 202, 202),
            Vertical(1, kSize - 1, { { 0.0, MakeColor(248, 248, 248) }, { 1.0, MakeColor(238, 238, 238) } })),
        MacNormal(),
    };
}

// ---- Marks ----

// The tick of the Check and Xp strips: a short stroke down to the right and a
// long one up, kept inside the 7 x 7 square in the middle of the frame.
Canvas CrispTick(gfx::Color color)
{
    constexpr double left = 3;
    constexpr double top = 3;
    constexpr double side = 7;
    Canvas canvas(kFrameSize, kFrameSize);
    const Region stroke
        = StrokeRegion({ { left + 0.8, top + 3.6 }, { left + 2.6, top + 5.4 }, { left + 6.3, top + 1.0 } }, 0.95);
    canvas.Fill(Intersection(stroke, RectRegion(left, top, left + side, top + side)), Solid(color));
    return canvas;
}

// The radio dot: a square of 7 x 7 whose rounded corners make a soft rim
// around an opaque 5 x 5 core, lit from the top left.
Canvas RadioDot()
{
    constexpr double left = 3;
    constexpr double inset = 0.25;
    Canvas canvas(kFrameSize, kFrameSize);
    canvas.Fill(RoundedRectRegion(left + inset, left + inset, left + 7 - inset, left + 7 - inset, 1.5),
        RadialGradient(left + 2.2, left + 2.0, 6.0,
            { { 0.0, MakeColor(150, 196, 246) }, { 0.55, MakeColor(62, 118, 210) }, { 1.0, MakeColor(26, 70, 164) } }));
    return canvas;
}

// Coverage of the soft tick: a slim stroke blurred by a small 3 x 3 kernel,
// so that only its spine is nearly solid, cut to the 8 x 9 pixels it may use.
std::array<double, kFrameSize * kFrameSize> SoftTickCoverage()
{
    constexpr int left = 2;
    constexpr int top = 2;
    constexpr int width = 8;
    constexpr int height = 9;
    Canvas canvas(kFrameSize, kFrameSize);
    canvas.Fill(StrokeRegion({ { left + 1.2, top + 4.9 }, { left + 3.3, top + 7.4 }, { left + 6.9, top + 1.3 } }, 0.95),
        Solid(MakeColor(0, 0, 0)));

    constexpr int kernel[3] = { 1, 4, 1 };
    std::array<double, kFrameSize * kFrameSize> coverage {};
    for (int y = top; y < top + height; ++y) {
        for (int x = left; x < left + width; ++x) {
            double sum = 0;
            for (int j = -1; j <= 1; ++j) {
                for (int i = -1; i <= 1; ++i)
                    sum += kernel[i + 1] * kernel[j + 1] * canvas.At(x + i, y + j).Alpha;
            }
            coverage[std::size_t(y * kFrameSize + x)] = sum / 36;
        }
    }
    return coverage;
}

gfx::Bitmap PremultipliedMark(const std::array<std::uint8_t, kFrameSize * kFrameSize>& alpha, gfx::Color color)
{
    gfx::Bitmap mark(kFrameSize, kFrameSize);
    for (int y = 0; y < kFrameSize; ++y) {
        for (int x = 0; x < kFrameSize; ++x) {
            const unsigned a = alpha[std::size_t(y * kFrameSize + x)];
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
    const gfx::Rect place = FrameRect(frame);
    for (int y = 0; y < kFrameSize; ++y)
        std::copy_n(pixels.Row(y).begin(), kFrameSize, strip.Row(place.Y + y).begin());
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

gfx::Rect FrameRect(int frame)
{
    return { 0, frame * kFrameSize, kFrameSize, kFrameSize };
}

std::array<std::uint8_t, kFrameSize * kFrameSize> SoftTickAlpha()
{
    const auto coverage = SoftTickCoverage();
    const double peak = *std::max_element(coverage.begin(), coverage.end());
    std::array<std::uint8_t, kFrameSize * kFrameSize> alpha {};
    for (std::size_t i = 0; i < coverage.size(); ++i)
        alpha[i] = std::uint8_t(std::lround(coverage[i] / peak * kSoftTickPeak));
    return alpha;
}

gfx::Bitmap DrawStrip(Skin skin)
{
    gfx::Bitmap strip(kFrameSize, kFrameSize * kFrameCount);
    std::array<Canvas, kStateFrameCount> states = [skin] {
        switch (skin) {
        case Skin::Xp:
            return XpStates();
        case Skin::Vista:
            return VistaStates();
        case Skin::Mac:
            return MacStates();
        case Skin::Check:
        case Skin::Radio:
            break;
        }
        return CheckStates();
    }();
    const bool clearStates = skin == Skin::Vista || skin == Skin::Mac;
    for (int frame = 0; frame < kStateFrameCount; ++frame)
        PlaceFrame(
            strip, frame, states[std::size_t(frame)].ToOpaque(kCornerMatte, clearStates ? kClearAlpha : kOpaqueAlpha));

    switch (skin) {
    case Skin::Check:
        PlaceFrame(strip, kMarkFrame, CrispTick(MakeColor(44, 66, 130)).ToPremultiplied());
        break;
    case Skin::Radio:
        PlaceFrame(strip, kMarkFrame, RadioDot().ToPremultiplied());
        break;
    case Skin::Xp:
        PlaceFrame(strip, kMarkFrame, CrispTick(MakeColor(33, 161, 33)).ToPremultiplied());
        break;
    case Skin::Vista:
        PlaceFrame(strip, kMarkFrame, PremultipliedMark(SoftTickAlpha(), MakeColor(14, 32, 86)));
        break;
    case Skin::Mac:
        PlaceFrame(strip, kMarkFrame, PremultipliedMark(SoftTickAlpha(), MakeColor(40, 40, 40)));
        break;
    }
    return strip;
}

} // namespace skingen
