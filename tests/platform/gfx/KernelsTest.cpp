// SPDX-License-Identifier: MIT

#include "platform/gfx/Kernels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

using gfx::Bitmap;
using gfx::Color;
using gfx::Rect;

namespace {

// These tests check the routines that fill, stretch and blend rectangles of 32-bit bitmaps. Small
// cases compare rows of pixels or character pictures with values worked out by hand; larger ones
// compare with floating-point formulas, or with another routine that must give the same pixels.
// Targets usually start as plain paper, so a pixel written outside the allowed area shows, and the
// rectangle a call returns is checked beside the picture. Clipping, empty input and a source that
// is also the target are tested for both stretching and blending.
constexpr Color kPaper = 0xFF101010;
// The three colour channels differ, so a pixel with its channels mixed up is neither ink nor paper
// and shows as '?' in a picture.
constexpr Color kInk = 0xFFF0E0D0;

// Pictures as rows of characters: '.' is paper, '#' ink, '?' anything else.
std::vector<std::string> Picture(const Bitmap& bitmap)
{
    std::vector<std::string> rows;
    for (int y = 0; y < bitmap.Height(); ++y) {
        std::string row;
        for (const Color pixel : bitmap.Row(y))
            row += pixel == kPaper ? '.' : pixel == kInk ? '#' : '?';
        rows.push_back(row);
    }
    return rows;
}

// Copies the row into a vector, which the test macros can compare with a list of colours and print
// when it differs.
std::vector<Color> RowOf(const Bitmap& bitmap, int y)
{
    const auto row = bitmap.Row(y);
    return { row.begin(), row.end() };
}

int Channel(Color pixel, int channel)
{
    // Channel 0 is the lowest byte and channel 3 the alpha: 0xFF2040C0 gives 0xC0 for 0 and 0xFF
    // for 3.
    return int((pixel >> (8 * channel)) & 0xFF);
}

// A source whose every pixel and channel differ, alpha included.
Bitmap Pattern(int width, int height)
{
    Bitmap bitmap(width, height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // The factors for x and y differ, so swapping the axes changes the picture, and the
            // product term gives each row another step. The casts keep the low byte: at (1, 0) v
            // is 37, and the four arguments become 37, 6, 218 and 151.
            const auto v = std::uint32_t(x * 37 + y * 91 + x * y * 13);
            bitmap.SetPixel(x, y,
                gfx::MakeColor(
                    std::uint8_t(v), std::uint8_t(v * 7 + 3), std::uint8_t(255 - v), std::uint8_t(v * 3 + 40)));
        }
    }
    return bitmap;
}

Bitmap MirroredX(const Bitmap& source)
{
    Bitmap mirrored(source.Width(), source.Height());
    for (int y = 0; y < source.Height(); ++y) {
        for (int x = 0; x < source.Width(); ++x)
            mirrored.SetPixel(source.Width() - 1 - x, y, source.Pixel(x, y));
    }
    return mirrored;
}

// Width and height change places. Stretching the result does along x what stretching the source
// does along y, which lets a test compare the two directions.
Bitmap Transposed(const Bitmap& source)
{
    Bitmap transposed(source.Height(), source.Width());
    for (int y = 0; y < source.Height(); ++y) {
        for (int x = 0; x < source.Width(); ++x)
            transposed.SetPixel(y, x, source.Pixel(x, y));
    }
    return transposed;
}

// Stretches the whole source over a whole new target. The target starts as paper, so a pixel the
// filter skipped would stand out in the comparisons.
Bitmap StretchedHalftone(const Bitmap& source, int width, int height)
{
    Bitmap target(width, height, kPaper);
    gfx::StretchHalftone(target, target.Bounds(), source, source.Bounds(), target.Bounds());
    return target;
}

// --- Fills ---------------------------------------------------------------

struct FillCase {
    const char* name;
    Rect rect;
    Rect clip;
    std::vector<std::string> expected;
    // What the call must return: the part really filled, or an empty rectangle when nothing was.
    Rect written;
};

class FillClipping : public ::testing::TestWithParam<FillCase> { };

TEST_P(FillClipping, WritesOnlyTheVisiblePart)
{
    const FillCase& c = GetParam();
    Bitmap target(4, 3, kPaper);
    // Both the pixels and the returned rectangle are checked, since either could be right without
    // the other.
    const Rect written = gfx::FillRect(target, c.rect, kInk, c.clip);
    EXPECT_EQ(Picture(target), c.expected);
    EXPECT_EQ(written, c.written);
}

// Has the size of the 4 x 3 targets in the clipping tests, so as a clip it cuts nothing away. It
// must change together with them.
constexpr Rect kAll { 0, 0, 4, 3 };

// Right and bottom edges are exclusive. "OffLeft" runs from -2 to 1, so column 0 alone is visible.
// The two extreme cases test the sums: INT_MIN + INT_MAX is -1, which ends left of the bitmap,
// while -1000000000 + INT_MAX is 1147483647, which ends far to the right, so the row is filled
// across.
INSTANTIATE_TEST_SUITE_P(Edges, FillClipping,
    ::testing::Values(FillCase { "Inside", { 1, 1, 2, 1 }, kAll, { "....", ".##.", "...." }, { 1, 1, 2, 1 } },
        FillCase { "OffLeft", { -2, 0, 3, 2 }, kAll, { "#...", "#...", "...." }, { 0, 0, 1, 2 } },
        FillCase { "OffRight", { 3, 1, 5, 1 }, kAll, { "....", "...#", "...." }, { 3, 1, 1, 1 } },
        FillCase { "OffTop", { 1, -5, 1, 6 }, kAll, { ".#..", "....", "...." }, { 1, 0, 1, 1 } },
        FillCase { "OffBottom", { 0, 2, 2, 9 }, kAll, { "....", "....", "##.." }, { 0, 2, 2, 1 } },
        FillCase { "CoversAll", { -1, -1, 6, 5 }, kAll, { "####", "####", "####" }, kAll },
        FillCase { "BeyondRight", { 4, 0, 2, 2 }, kAll, { "....", "....", "...." }, {} },
        FillCase { "BeyondBottom", { 0, 3, 4, 1 }, kAll, { "....", "....", "...." }, {} },
        FillCase { "NegativeWidth", { 2, 0, -1, 2 }, kAll, { "....", "....", "...." }, {} },
        FillCase { "ZeroHeight", { 0, 1, 4, 0 }, kAll, { "....", "....", "...." }, {} },
        FillCase { "ClipCutsTopLeft", kAll, { 1, 1, 9, 9 }, { "....", ".###", ".###" }, { 1, 1, 3, 2 } },
        FillCase { "ClipCutsBottomRight", kAll, { -3, -3, 5, 4 }, { "##..", "....", "...." }, { 0, 0, 2, 1 } },
        FillCase { "EmptyClip", kAll, {}, { "....", "....", "...." }, {} },
        FillCase {
            "EdgesNearTheIntLimits", { INT_MIN, INT_MIN, INT_MAX, INT_MAX }, kAll, { "....", "....", "...." }, {} },
        FillCase {
            "HugeWidthFromFarLeft", { -1000000000, 1, INT_MAX, 1 }, kAll, { "....", "####", "...." }, { 0, 1, 4, 1 } }),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FillRect, WithoutClipStopsAtTheBitmapAndWritesAllFourChannels)
{
    Bitmap target(3, 2, kPaper);
    // The colour has alpha 0 and must arrive unchanged, because a fill copies and does not blend.
    // Of the 5 x 5 rectangle at (2, 1), one pixel lies within the 3 x 2 bitmap.
    const Rect written = gfx::FillRect(target, { 2, 1, 5, 5 }, 0x00336699);
    EXPECT_EQ(RowOf(target, 0), (std::vector<Color> { kPaper, kPaper, kPaper }));
    EXPECT_EQ(RowOf(target, 1), (std::vector<Color> { kPaper, kPaper, 0x00336699 }));
    EXPECT_EQ(written, (Rect { 2, 1, 1, 1 }));
}

TEST(FillRect, EmptyBitmapIsLeftAlone)
{
    Bitmap target;
    // A default bitmap has no pixels, so there is nothing to fill and the returned rectangle is
    // empty.
    EXPECT_TRUE(gfx::FillRect(target, { 0, 0, 5, 5 }, kInk).IsEmpty());
}

// --- Stretching: exact copies ---------------------------------------------

TEST(Stretch, OneToOneIsAnExactCopyWithEveryFilter)
{
    const Bitmap source = Pattern(5, 4);
    for (const auto filter :
        { gfx::StretchFilter::Halftone, gfx::StretchFilter::Nearest, gfx::StretchFilter::SharpBilinear }) {
        SCOPED_TRACE(int(filter));
        Bitmap target(8, 6, kPaper);
        // Source and target rectangles have the same size but different places, and both are
        // smaller than their bitmaps, so a mistaken offset shows.
        const Rect written = gfx::Stretch(target, { 2, 1, 3, 3 }, source, { 1, 0, 3, 3 }, target.Bounds(), filter);
        EXPECT_EQ(written, (Rect { 2, 1, 3, 3 }));
        for (int y = 0; y < target.Height(); ++y) {
            for (int x = 0; x < target.Width(); ++x) {
                const bool inside = written.Contains({ x, y });
                // The copy moves pixels from (1, 0) to (2, 1), so the source of a target pixel
                // lies one to the left and one up. Outside the written area the source is not
                // read, which keeps the coordinates within it.
                EXPECT_EQ(target.Pixel(x, y), inside ? source.Pixel(x - 1, y - 1) : kPaper) << x << "," << y;
            }
        }
    }
}

struct NearestCase {
    const char* name;
    std::vector<Color> source;
    int width;
    std::vector<Color> expected;
};

TEST(Stretch, NearestTakesThePixelUnderEachCentre)
{
    // Target pixel i takes the source pixel at floor((i + 0.5) * from / to). From 3 to 7, pixel 2
    // gives 2.5 * 3 / 7 = 1.07 and takes the second value. When halving, the centre falls on the
    // border between two pixels, 0.5 * 2 = 1, and the right one is taken.
    const NearestCase cases[] = {
        { "Doubling", { 1, 2 }, 4, { 1, 1, 2, 2 } },
        { "Halving", { 1, 2, 3, 4 }, 2, { 2, 4 } },
        { "ThreeToSeven", { 1, 2, 3 }, 7, { 1, 1, 2, 2, 2, 3, 3 } },
        { "SevenToThree", { 1, 2, 3, 4, 5, 6, 7 }, 3, { 2, 4, 6 } },
    };
    for (const NearestCase& c : cases) {
        SCOPED_TRACE(c.name);
        Bitmap source(int(c.source.size()), 1);
        std::copy(c.source.begin(), c.source.end(), source.Row(0).begin());
        Bitmap target(c.width, 1, kPaper);
        gfx::StretchNearest(target, target.Bounds(), source, source.Bounds(), target.Bounds());
        EXPECT_EQ(RowOf(target, 0), c.expected);
    }
}

// --- Stretching: the halftone filter --------------------------------------

// The filter's meaning in floating point: the box average of the covered
// source area when shrinking, bilinear interpolation between pixel centres
// (clamped at the edges) when enlarging.
double ReferenceSample(const Bitmap& source, double x, double y, int channel, double scaleX, double scaleY)
{
    // Gives the source pixels that one target pixel draws on along one axis, with weights that add
    // up to 1. The scale counts source pixels per target pixel, so a value above 1 means
    // shrinking.
    const auto axis = [](double position, double scale, int size) {
        std::vector<std::pair<int, double>> weights;
        if (scale > 1) {
            // The target pixel covers the source from a to b. From 3 to 2 the scale is 1.5, and
            // pixel 1 covers 1.5 to 3: half of source pixel 1 and the whole of pixel 2, which
            // weigh 1/3 and 2/3.
            const double a = position * scale;
            const double b = a + scale;
            for (int i = int(std::floor(a)); i < b; ++i) {
                const double overlap = std::min(b, double(i + 1)) - std::max(a, double(i));
                // Rounding in a and b can leave a sliver of no width, which is dropped here, or
                // carry b just past the last pixel, which the clamp below brings back inside.
                if (overlap > 0)
                    weights.push_back({ std::clamp(i, 0, size - 1), overlap / scale });
            }
        } else if (scale < 1) {
            // Maps the centre of the target pixel to a place between source centres. From 2 to 4,
            // pixel 1 gives 1.5 * 0.5 - 0.5 = 0.25, a quarter of the way from source pixel 0 to 1.
            const double u = (position + 0.5) * scale - 0.5;
            // The floor matters at the left edge: a u of -0.25 gives left = -1 and fraction 0.75.
            // Both neighbours are then clamped to pixel 0, whose value comes out unchanged. A
            // plain cast would give 0 and a negative fraction.
            const int left = int(std::floor(u));
            const double fraction = u - left;
            weights.push_back({ std::clamp(left, 0, size - 1), 1 - fraction });
            weights.push_back({ std::clamp(left + 1, 0, size - 1), fraction });
        } else {
            weights.push_back({ int(position), 1.0 });
        }
        return weights;
    };
    // The two axes are independent, so a source pixel counts with the product of its weights. The
    // sum stays unrounded, and the caller allows for the rounding of the tested filter.
    double sum = 0;
    for (const auto& [sy, wy] : axis(y, scaleY, source.Height())) {
        for (const auto& [sx, wx] : axis(x, scaleX, source.Width()))
            sum += wx * wy * Channel(source.Pixel(sx, sy), channel);
    }
    return sum;
}

struct HalftoneCase {
    const char* name;
    // Must be at least 2, because the gradient test divides by from - 1.
    int from;
    int to;
};

class Halftone : public ::testing::TestWithParam<HalftoneCase> { };

TEST_P(Halftone, MatchesTheFilterWithinRounding)
{
    const HalftoneCase& c = GetParam();
    const Bitmap source = Pattern(c.from, c.from);
    const Bitmap target = StretchedHalftone(source, c.to, c.to);
    // Source pixels per target pixel, the direction ReferenceSample expects; the inverse would
    // swap shrinking and enlarging.
    const double scale = double(c.from) / c.to;
    for (int y = 0; y < c.to; ++y) {
        for (int x = 0; x < c.to; ++x) {
            for (int channel = 0; channel < 4; ++channel) {
                const double expected = ReferenceSample(source, x, y, channel, scale, scale);
                // Rounding to a whole value, plus the fixed-point weights.
                ASSERT_LE(std::abs(Channel(target.Pixel(x, y), channel) - expected), 0.75)
                    << "pixel " << x << "," << y << " channel " << channel;
            }
        }
    }
}

// Exact equality demands that the weights used for a pixel add up to exactly one, in fixed point
// too; a sum slightly short could lower a channel by 1. The colour has four different channels, so
// each is tested with its own value.
TEST_P(Halftone, UniformSourceStaysUniform)
{
    const HalftoneCase& c = GetParam();
    const Bitmap source(c.from, c.from, 0x80C04020);
    const Bitmap target = StretchedHalftone(source, c.to, c.to);
    EXPECT_EQ(target, Bitmap(c.to, c.to, 0x80C04020));
}

// The bitmaps must be equal bit for bit, so rounding may not favour the left or the right side.
// The transposed comparison demands in the same way that rows and columns are treated alike,
// whichever is worked on first.
TEST_P(Halftone, MirroringCommutesWithStretching)
{
    const HalftoneCase& c = GetParam();
    const Bitmap source = Pattern(c.from, c.from);
    EXPECT_EQ(StretchedHalftone(MirroredX(source), c.to, c.to), MirroredX(StretchedHalftone(source, c.to, c.to)));
    EXPECT_EQ(StretchedHalftone(Transposed(source), c.to, c.to), Transposed(StretchedHalftone(source, c.to, c.to)));
}

TEST_P(Halftone, GradientStaysMonotoneAndWithinItsEnds)
{
    const HalftoneCase& c = GetParam();
    Bitmap source(c.from, 3);
    for (int x = 0; x < c.from; ++x) {
        // Runs from 10 at the left to 210 at the right. With 13 pixels the second is 10 + 200 / 12
        // = 26, the division cutting off the fraction.
        const auto v = std::uint8_t(10 + x * 200 / (c.from - 1));
        for (int y = 0; y < 3; ++y)
            source.SetPixel(x, y, gfx::MakeColor(v, v, v, v));
    }
    const Bitmap target = StretchedHalftone(source, c.to, 3);
    for (int y = 0; y < 3; ++y) {
        // The four channels of a pixel are equal, so comparing whole colours as numbers compares
        // that one value.
        for (int x = 1; x < c.to; ++x)
            EXPECT_LE(target.Pixel(x - 1, y), target.Pixel(x, y)) << x;
        // An average or an interpolation cannot leave the range of its inputs, so the ends of the
        // source bound those of the target.
        EXPECT_GE(target.Pixel(0, y), source.Pixel(0, y));
        EXPECT_LE(target.Pixel(c.to - 1, y), source.Pixel(c.from - 1, y));
    }
    if (c.to > c.from) {
        // Enlarging reproduces the end pixels exactly.
        EXPECT_EQ(target.Pixel(0, 0), source.Pixel(0, 0));
        EXPECT_EQ(target.Pixel(c.to - 1, 0), source.Pixel(c.from - 1, 0));
    }
}

INSTANTIATE_TEST_SUITE_P(Sizes, Halftone,
    ::testing::Values(HalftoneCase { "Grow13To29", 13, 29 }, HalftoneCase { "Grow13To15", 13, 15 },
        HalftoneCase { "Shrink29To13", 29, 13 }, HalftoneCase { "Shrink15To13", 15, 13 },
        HalftoneCase { "Halve8To4", 8, 4 }, HalftoneCase { "Double4To8", 4, 8 }),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Stretch, HalftoneShrinkingConservesTheMean)
{
    // Shrinking by area gives every source pixel the same total weight, so the average brightness
    // must stay. The sums are divided by their own numbers of pixels, as the two bitmaps differ in
    // size.
    for (const auto& [from, to] : { std::pair { 29, 13 }, std::pair { 15, 13 }, std::pair { 8, 4 } }) {
        SCOPED_TRACE(testing::Message() << from << " to " << to);
        const Bitmap source = Pattern(from, from);
        const Bitmap target = StretchedHalftone(source, to, to);
        for (int channel = 0; channel < 4; ++channel) {
            double sourceSum = 0;
            double targetSum = 0;
            for (int y = 0; y < from; ++y) {
                for (int x = 0; x < from; ++x)
                    sourceSum += Channel(source.Pixel(x, y), channel);
            }
            for (int y = 0; y < to; ++y) {
                for (int x = 0; x < to; ++x)
                    targetSum += Channel(target.Pixel(x, y), channel);
            }
            // Rounding to the nearest value moves a pixel by at most 0.5, and the mean of the
            // pixels by no more than that.
            EXPECT_NEAR(targetSum / (to * to), sourceSum / (from * from), 0.5) << "channel " << channel;
        }
    }
}

struct RowCase {
    const char* name;
    std::vector<Color> source;
    std::vector<Color> expected;
};

TEST(Stretch, HalftoneExactValuesOnOneRow)
{
    // From 3 to 2, the first pixel is (0 * 1 + 90 * 0.5) / 1.5 = 30. From 2 to 4, the inner pixels
    // lie a quarter and three quarters along: 63.75 becomes 64 and 191.25 becomes 191. The mean of
    // 0 and 255 is 127.5, which has to round up to 0x80, in alpha as in colour.
    const RowCase cases[] = {
        { "TwoToOneAverages", { 10, 20 }, { 15 } },
        { "FourToTwoAverages", { 10, 20, 30, 50 }, { 15, 40 } },
        { "ThreeToTwoWeighsByArea", { 0, 90, 180 }, { 30, 150 } },
        { "TwoToFourInterpolates", { 0, 255 }, { 0, 64, 191, 255 } },
        { "AlphaIsAveragedLikeColour", { 0x00000000, 0xFFFFFFFF }, { 0x80808080 } },
    };
    for (const RowCase& c : cases) {
        SCOPED_TRACE(c.name);
        Bitmap source(int(c.source.size()), 1);
        std::copy(c.source.begin(), c.source.end(), source.Row(0).begin());
        // The length of the expected row sets the target width, so a case needs no size of its
        // own.
        const Bitmap target = StretchedHalftone(source, int(c.expected.size()), 1);
        EXPECT_EQ(RowOf(target, 0), c.expected);
    }
}

TEST(Stretch, SharpBilinearExactValuesOnOneRow)
{
    // When enlarging, a target pixel mixes two source pixels only if it lies across their border,
    // by the area on each side. From 2 to 5, pixel 2 covers 0.8 to 1.2 and the border at 1 halves
    // it, giving 125. From 2 to 4 the borders coincide, so nothing is mixed.
    const RowCase cases[] = {
        { "TwoToThreeBlendsOnlyTheStraddlingPixel", { 0, 254 }, { 0, 127, 254 } },
        { "TwoToFourRepeatsEachPixel", { 0, 254 }, { 0, 0, 254, 254 } },
        { "TwoToFiveWeighsTheMiddleByArea", { 0, 250 }, { 0, 0, 125, 250, 250 } },
        { "ThreeToTwoAveragesAsHalftoneDoes", { 0, 90, 180 }, { 30, 150 } },
    };
    for (const RowCase& c : cases) {
        SCOPED_TRACE(c.name);
        Bitmap source(int(c.source.size()), 1);
        std::copy(c.source.begin(), c.source.end(), source.Row(0).begin());
        Bitmap target(int(c.expected.size()), 1, kPaper);
        gfx::StretchSharpBilinear(target, target.Bounds(), source, source.Bounds(), target.Bounds());
        EXPECT_EQ(RowOf(target, 0), c.expected);
    }
}

// The widest run of pixels that are neither paper nor ink along any row:
// the width of the ramps across vertical edges.
int WidestRamp(const Bitmap& bitmap)
{
    int widest = 0;
    for (const std::string& row : Picture(bitmap)) {
        // Starts again for each row, so a ramp at the end of one row is not joined to one at the
        // start of the next.
        int run = 0;
        for (const char c : row) {
            // A single pixel of pure paper or ink ends the run, so two edges count together only
            // when no pure pixel lies between them.
            run = c == '?' ? run + 1 : 0;
            widest = std::max(widest, run);
        }
    }
    return widest;
}

TEST(Stretch, SharpBilinearKeepsEveryEdgeWithinOnePixelWhereHalftoneSmearsIt)
{
    // A 13-pixel frame with two-pixel bands of ink down its sides and its
    // middle: edges at every distance from the pixel grid once enlarged, and
    // each band wide enough to keep pure ink, so that its two edges do not
    // meet. The filter treats each axis alike: the columns stand for rows.
    Bitmap frame(13, 13, kPaper);
    for (int y = 0; y < 13; ++y) {
        for (const int x : { 0, 1, 6, 7, 11, 12 })
            frame.SetPixel(x, y, kInk);
    }
    // Sizes between whole multiples, and two that are whole: 26 and 39. At 16 a band is 2 * 16 /
    // 13 = 2.46 pixels wide, so wherever it falls, at least one target pixel lies wholly inside
    // it.
    for (const int side : { 16, 20, 26, 33, 39 }) {
        SCOPED_TRACE(side);
        Bitmap sharp(side, side, kPaper);
        gfx::StretchSharpBilinear(sharp, sharp.Bounds(), frame, frame.Bounds(), sharp.Bounds());
        // An edge falls within one target pixel or between two, so one mixed pixel is the most it
        // may leave.
        EXPECT_LE(WidestRamp(sharp), 1);
        // The outer lines keep at least one pixel of pure ink across.
        EXPECT_EQ(sharp.Pixel(0, side / 2), kInk);
        EXPECT_EQ(sharp.Pixel(side - 1, side / 2), kInk);
        if (side % 13 == 0) {
            // A whole multiple: every pixel is a copy of one source pixel.
            Bitmap nearest(side, side, kPaper);
            // At a whole multiple no target pixel lies across a source border, so the filter has
            // nothing to mix and must agree exactly with nearest picking.
            gfx::StretchNearest(nearest, nearest.Bounds(), frame, frame.Bounds(), nearest.Bounds());
            EXPECT_EQ(sharp, nearest);
        }
    }
    // The same frame by the halftone filter at 1.5 times: ramps two wide.
    EXPECT_GE(WidestRamp(StretchedHalftone(frame, 20, 20)), 2);
}

TEST(Stretch, SharpBilinearShrinksAsHalftoneDoes)
{
    // Width and height differ, and so do the scales, which shows an axis taken for the other. The
    // sizes reach up to 28 x 16, one pixel less each way, which still counts as shrinking.
    const Bitmap source = Pattern(29, 17);
    for (const auto& [width, height] : { std::pair { 13, 13 }, std::pair { 20, 9 }, std::pair { 28, 16 } }) {
        Bitmap sharp(width, height, kPaper);
        gfx::StretchSharpBilinear(sharp, sharp.Bounds(), source, source.Bounds(), sharp.Bounds());
        EXPECT_EQ(sharp, StretchedHalftone(source, width, height));
    }
}

TEST(Stretch, StretchFramesGivesWhatStretchGivesFrameByFrame)
{
    // Six frames of 13 x 13, one above the other: 6 * 13 = 78 rows.
    const Bitmap strip = Pattern(13, 78);
    for (const auto filter :
        { gfx::StretchFilter::Halftone, gfx::StretchFilter::Nearest, gfx::StretchFilter::SharpBilinear }) {
        // Covers shrinking, a plain copy, enlarging by a fraction and enlarging by a whole 3.
        for (const int side : { 10, 13, 20, 39 }) {
            SCOPED_TRACE(std::to_string(int(filter)) + " to " + std::to_string(side));
            Bitmap together(side, side * 6, kPaper);
            // ASSERT, because a refused call draws nothing and the comparison below would then say
            // little.
            ASSERT_TRUE(gfx::StretchFrames(together, strip, 6, filter));
            Bitmap oneByOne(side, side * 6, kPaper);
            // Each frame is stretched from its own rectangle, so equality also shows that
            // stretching them together lets no frame mix with its neighbours.
            for (int frame = 0; frame < 6; ++frame)
                gfx::Stretch(oneByOne, { 0, frame * side, side, side }, strip, { 0, frame * 13, 13, 13 },
                    oneByOne.Bounds(), filter);
            EXPECT_EQ(together, oneByOne);
        }
    }
    Bitmap target(20, 120, kPaper);
    // 78 is 11 * 7 + 1, so seven frames of equal height do not fit. This call and the next use the
    // same target, which must still be plain paper at the end.
    EXPECT_FALSE(gfx::StretchFrames(target, strip, 7, gfx::StretchFilter::SharpBilinear)) << "78 rows, 7 frames";
    EXPECT_FALSE(gfx::StretchFrames(target, strip, 0, gfx::StretchFilter::SharpBilinear));
    // A copy, as strip itself is const. Handing one bitmap over as both target and source is
    // refused.
    Bitmap same = strip;
    EXPECT_FALSE(gfx::StretchFrames(same, same, 6, gfx::StretchFilter::SharpBilinear));
    EXPECT_EQ(target, Bitmap(20, 120, kPaper)) << "a refused call drew";
}

TEST(Stretch, HalftoneNeverReadsOutsideTheSourceRectangle)
{
    // Two 2 x 2 frames stacked, as in a skin strip.
    constexpr Color kRed = 0xFFFF0000;
    constexpr Color kBlue = 0xFF0000FF;
    Bitmap strip(2, 4, kRed);
    gfx::FillRect(strip, { 0, 2, 2, 2 }, kBlue);
    for (const auto& [frame, colour] : { std::pair { 0, kRed }, std::pair { 1, kBlue } }) {
        // Size 1 shrinks, 3 and 5 enlarge. At 3, the bottom row of frame 0 lies at 2.5 * 2 / 3 -
        // 0.5 = 1.17, between rows 1 and 2 of the strip, and row 2 belongs to the blue frame. The
        // clamp therefore has to use the source rectangle and not the bitmap.
        for (const int size : { 1, 3, 5 }) {
            SCOPED_TRACE(testing::Message() << "frame " << frame << " to " << size);
            Bitmap target(size, size, kPaper);
            gfx::StretchHalftone(target, target.Bounds(), strip, { 0, 2 * frame, 2, 2 }, target.Bounds());
            EXPECT_EQ(target, Bitmap(size, size, colour));
        }
    }
}

struct OutsideCase {
    const char* name;
    gfx::StretchFilter filter;
    // May reach past the source bitmap. The scale comes from this whole rectangle, not from the
    // part that exists, so the visible pixels keep their places.
    Rect from;
    int width;
    std::vector<Color> expected;
    Rect written;
};

TEST(Stretch, SourcePartlyOutsideLeavesTheUnmappedTargetAlone)
{
    constexpr Color Z = kPaper;
    // In "GrowingHalftone" three source columns become six pixels. The first two lie over the
    // missing column -1 and keep the paper. The next lies at -0.25 and is clamped to pixel 0
    // instead of being mixed with the missing one; the others lie at 0.25, 0.75 and 1.25 and give
    // 50, 150 and 200.
    const OutsideCase cases[] = {
        { "OneToOneNearest", gfx::StretchFilter::Nearest, { -1, 0, 3, 1 }, 3, { Z, 0, 200 }, { 1, 0, 2, 1 } },
        { "OneToOneHalftone", gfx::StretchFilter::Halftone, { -1, 0, 3, 1 }, 3, { Z, 0, 200 }, { 1, 0, 2, 1 } },
        { "PastTheRight", gfx::StretchFilter::Halftone, { 1, 0, 3, 1 }, 3, { 200, Z, Z }, { 0, 0, 1, 1 } },
        { "GrowingHalftone", gfx::StretchFilter::Halftone, { -1, 0, 3, 1 }, 6, { Z, Z, 0, 50, 150, 200 },
            { 2, 0, 4, 1 } },
        { "GrowingNearest", gfx::StretchFilter::Nearest, { -1, 0, 3, 1 }, 6, { Z, Z, 0, 0, 200, 200 }, { 2, 0, 4, 1 } },
        { "EntirelyOutside", gfx::StretchFilter::Halftone, { 5, 0, 2, 1 }, 3, { Z, Z, Z }, {} },
    };
    Bitmap source(2, 1);
    source.SetPixel(0, 0, 0);
    source.SetPixel(1, 0, 200);
    for (const OutsideCase& c : cases) {
        SCOPED_TRACE(c.name);
        Bitmap target(c.width, 1, kPaper);
        const Rect written = gfx::Stretch(target, target.Bounds(), source, c.from, target.Bounds(), c.filter);
        EXPECT_EQ(RowOf(target, 0), c.expected);
        EXPECT_EQ(written, c.written);
    }
}

TEST(Stretch, ClipAndTargetEdgesLimitTheWrittenArea)
{
    const Bitmap source(2, 2, kInk);
    Bitmap target(4, 3, kPaper);
    // The target rectangle begins outside the bitmap and the clip ends below it. What remains is
    // columns 1 and 2 of the clip and rows 0 to 2 of the bitmap. The source is plain ink, so the
    // picture shows the area alone.
    const Rect written = gfx::StretchHalftone(target, { -2, -1, 6, 6 }, source, source.Bounds(), { 1, 0, 2, 9 });
    EXPECT_EQ(Picture(target), (std::vector<std::string> { ".##.", ".##.", ".##." }));
    EXPECT_EQ(written, (Rect { 1, 0, 2, 3 }));
}

TEST(Stretch, OverlappingCopyWithinOneBitmapReadsTheOriginal)
{
    Bitmap bitmap(4, 1);
    for (int x = 0; x < 4; ++x)
        bitmap.SetPixel(x, 0, Color(x + 1));
    // Target columns 1 to 3 overlap source columns 0 to 2. Copying in place from left to right
    // would carry the first pixel along and give 1, 1, 1, 1.
    gfx::StretchNearest(bitmap, { 1, 0, 3, 1 }, bitmap, { 0, 0, 3, 1 }, bitmap.Bounds());
    EXPECT_EQ(RowOf(bitmap, 0), (std::vector<Color> { 1, 1, 2, 3 }));
}

TEST(Stretch, DegenerateRectanglesDrawNothing)
{
    const Bitmap source(2, 2, kInk);
    const Bitmap empty;
    // The cases are refused for different reasons: an empty target, a negative source width, a
    // source bitmap without pixels, and a scale of more than a billion source pixels to one target
    // pixel.
    const struct {
        const char* name;
        Rect to;
        Rect from;
        // A pointer, so that a case can choose one of the two bitmaps above without holding a
        // copy.
        const Bitmap* source;
    } cases[] = {
        { "EmptyTarget", { 0, 0, 0, 2 }, { 0, 0, 2, 2 }, &source },
        { "NegativeSource", { 0, 0, 2, 2 }, { 2, 0, -2, 2 }, &source },
        { "EmptySourceBitmap", { 0, 0, 2, 2 }, { 0, 0, 2, 2 }, &empty },
        { "AbsurdScale", { 0, 0, 2, 2 }, { 0, 0, INT_MAX, 2 }, &source },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Bitmap target(2, 2, kPaper);
        // The empty rectangle tells the caller that nothing was drawn, and the next line confirms
        // it.
        EXPECT_TRUE(gfx::StretchHalftone(target, c.to, *c.source, c.from, target.Bounds()).IsEmpty());
        EXPECT_EQ(target, Bitmap(2, 2, kPaper));
    }
}

// --- Blending -------------------------------------------------------------

long RoundedReference(double value)
{
    // Halves are rounded away from zero, which is up for the values here, as none is negative.
    return std::lround(value);
}

TEST(BlendFormula, ConstantAlphaRoundsEveryChannelToNearest)
{
    // The loops try 256 * 256 * 256 = 16777216 combinations, so mismatches are counted and the
    // first is kept, instead of reporting one failure for each.
    long mismatches = 0;
    std::string first;
    for (int alpha = 0; alpha < 256; ++alpha) {
        for (int source = 0; source < 256; ++source) {
            for (int target = 0; target < 256; ++target) {
                // No tie can arise: the sum above the line is a whole number and 255 is odd, so
                // the quotient never ends in exactly one half. The nearest value is therefore
                // unique.
                const long expected = RoundedReference((source * alpha + target * (255.0 - alpha)) / 255.0);
                // The counter is raised only when the values differ, because && skips its right
                // side otherwise, and the text is set just at the first mismatch.
                if (gfx::BlendChannel(std::uint32_t(target), std::uint32_t(source), std::uint32_t(alpha)) != expected
                    && mismatches++ == 0)
                    first = std::to_string(alpha) + "/" + std::to_string(source) + "/" + std::to_string(target);
            }
        }
    }
    EXPECT_EQ(mismatches, 0) << "first at alpha/source/target " << first;
}

TEST(BlendFormula, PremultipliedFollowsTheFormulaPerChannel)
{
    long mismatches = 0;
    std::string first;
    for (const int constant : { 1, 5, 90, 128, 200, 255 }) {
        for (int alpha = 0; alpha < 256; alpha += 3) {
            // In a premultiplied pixel a channel is not larger than the alpha, so the loop stops
            // there. The saturating inputs beyond it are tested further below.
            for (int source = 0; source <= alpha; source += 2) {
                for (int target = 0; target < 256; target += 5) {
                    const double k = constant / 255.0;
                    // The constant scales both the source and its alpha. The target keeps what the
                    // scaled alpha leaves over, so with alpha 255 and constant 255 nothing of it
                    // remains.
                    const long expected = RoundedReference(source * k + target * (1.0 - alpha * k / 255.0));
                    // Colour stands in the lowest channel alone; that one and the alpha are
                    // compared below.
                    const Color s = (Color(alpha) << 24) | Color(source);
                    const Color d = 0xFF000000 | Color(target);
                    const Color result = gfx::BlendPremultiplied(d, s, std::uint8_t(constant));
                    // Over an opaque target the alpha terms cancel, alpha * k + 255 - alpha * k,
                    // so the result has to stay opaque at 255.
                    const long expectedAlpha = RoundedReference(alpha * k + 255.0 * (1.0 - alpha * k / 255.0));
                    if ((Channel(result, 0) != expected || Channel(result, 3) != expectedAlpha) && mismatches++ == 0)
                        first = std::to_string(constant) + "/" + std::to_string(alpha) + "/" + std::to_string(source)
                            + "/" + std::to_string(target);
                }
            }
        }
    }
    EXPECT_EQ(mismatches, 0) << "first at constant/alpha/source/target " << first;
}

struct BlendCase {
    const char* name;
    Color target;
    Color source; // premultiplied ARGB
    // Fades the whole source, on top of the alpha each pixel has of its own.
    std::uint8_t constantAlpha;
    Color expected;
};

class PremultipliedBlend : public ::testing::TestWithParam<BlendCase> { };

TEST_P(PremultipliedBlend, GivesTheExpectedPixel)
{
    const BlendCase& c = GetParam();
    Bitmap target(1, 1, c.target);
    const Bitmap source(1, 1, c.source);
    gfx::AlphaBlend(target, { 0, 0, 1, 1 }, source, { 0, 0, 1, 1 }, c.constantAlpha, gfx::SourceAlpha::Premultiplied);
    EXPECT_EQ(target.Pixel(0, 0), c.expected);
}

// In "QuarterWhiteOverBlue" red is 64 + 32 * 191 / 255 = 87.97, so 0x58. In
// "HalfConstantOfOpaqueWhite" the alpha is 128 + 127 = 255 and the colour 128.
// "UnpremultipliedSourceSaturates" has red 255 with alpha 0, so 255 + 128 = 383 must stop at 255
// and not wrap round or spill into the next channel.
INSTANTIATE_TEST_SUITE_P(Pixels, PremultipliedBlend,
    ::testing::Values(BlendCase { "OpaqueSourceReplaces", 0xFF2040C0, 0xFFFFFFFF, 255, 0xFFFFFFFF },
        BlendCase { "TransparentSourceKeeps", 0xFF2040C0, 0x00000000, 255, 0xFF2040C0 },
        BlendCase { "QuarterWhiteOverBlue", 0xFF2040C0, 0x40404040, 255, 0xFF5870D0 },
        BlendCase { "ThreeQuarterWhiteOverBlue", 0xFF2040C0, 0xC0C0C0C0, 255, 0xFFC8D0EF },
        BlendCase { "HalfConstantOfOpaqueWhite", 0xFF000000, 0xFFFFFFFF, 128, 0xFF808080 },
        BlendCase { "OverTransparentTarget", 0x00000000, 0x40404040, 255, 0x40404040 },
        BlendCase { "ZeroConstantKeeps", 0xFF2040C0, 0xFFFFFFFF, 0, 0xFF2040C0 },
        BlendCase { "UnpremultipliedSourceSaturates", 0xFF800000, 0x00FF0000, 255, 0xFFFF0000 }),
    [](const auto& info) { return std::string(info.param.name); });

TEST(AlphaBlend, EveryRowLengthGivesThePerPixelFormula)
{
    // Rows are blended several pixels at a time, with shortcuts for groups
    // that are wholly transparent or opaque; every length from 1 to 13 must
    // agree with the one-pixel formulas, for sources premultiplied or not
    // (which saturate).
    std::uint32_t seed = 12345;
    const auto next = [&seed] {
        // Unsigned arithmetic wraps by definition, and the start value is fixed, so each run of
        // the test sees the same pixels. The shift below mixes high bits into the low ones, which
        // repeat quickly in a generator of this kind.
        seed = seed * 1103515245u + 12345u;
        return Color(seed ^ (seed >> 15));
    };
    // With the source alpha ignored, the constants stay below 255, so that some of the target
    // remains in the result: at 254 it still counts for 1 part in 255.
    const struct {
        std::uint8_t constantAlpha;
        gfx::SourceAlpha format;
    } modes[]
        = { { 5, gfx::SourceAlpha::Ignored }, { 90, gfx::SourceAlpha::Ignored }, { 254, gfx::SourceAlpha::Ignored },
              { 255, gfx::SourceAlpha::Premultiplied }, { 128, gfx::SourceAlpha::Premultiplied } };
    for (const auto& mode : modes) {
        for (int width = 1; width <= 13; ++width) {
            SCOPED_TRACE(testing::Message() << "alpha " << int(mode.constantAlpha) << " width " << width);
            // Row 0 is noise; rows 1 and 2 hold runs of transparent, opaque
            // and soft pixels, as a mark does: in row 2 the runs line up with groups
            // of four, in row 1 they straddle them.
            Bitmap target(width, 3);
            Bitmap source(width, 3);
            for (int y = 0; y < 3; ++y) {
                for (int x = 0; x < width; ++x) {
                    target.SetPixel(x, y, next());
                    // The value 0 means transparent, 1 opaque and 2 soft. In row 1, pixels 0 and 1
                    // are transparent, 2 to 5 opaque and 6 to 9 soft, so groups of four hold a
                    // mixture. Row 2 begins with four opaque pixels, then four soft and four
                    // transparent ones.
                    const int run = (x + 2 * y) / 4 % 3;
                    const Color noise = next();
                    source.SetPixel(x, y, y == 0 ? noise : run == 0 ? 0 : run == 1 ? (noise | 0xFF000000) : noise);
                }
            }
            // Taken before the blend, which overwrites the target. The loop below reads the target
            // while it is still unchanged.
            Bitmap expected = target;
            for (int y = 0; y < 3; ++y) {
                for (int x = 0; x < width; ++x) {
                    const Color t = target.Pixel(x, y);
                    const Color s = source.Pixel(x, y);
                    expected.SetPixel(x, y,
                        mode.format == gfx::SourceAlpha::Ignored ? gfx::BlendConstant(t, s, mode.constantAlpha)
                                                                 : gfx::BlendPremultiplied(t, s, mode.constantAlpha));
                }
            }
            gfx::AlphaBlend(target, target.Bounds(), source, source.Bounds(), mode.constantAlpha, mode.format);
            EXPECT_EQ(target, expected);
        }
    }
}

TEST(AlphaBlend, SoftEdgedMarkOverOpaqueFrame)
{
    Bitmap frame(4, 1, 0xFF2040C0);
    Bitmap mark(4, 1);
    // Transparent, a quarter, three quarters and opaque in one row. The expected values are those
    // of the single-pixel cases, so a shortcut chosen for a group must not spread to pixels that
    // do not fit it.
    const Color pixels[] = { 0x00000000, 0x40404040, 0xC0C0C0C0, 0xFFFFFFFF };
    std::copy(std::begin(pixels), std::end(pixels), mark.Row(0).begin());
    const Rect written
        = gfx::AlphaBlend(frame, frame.Bounds(), mark, mark.Bounds(), 255, gfx::SourceAlpha::Premultiplied);
    EXPECT_EQ(RowOf(frame, 0), (std::vector<Color> { 0xFF2040C0, 0xFF5870D0, 0xFFC8D0EF, 0xFFFFFFFF }));
    EXPECT_EQ(written, frame.Bounds());
}

TEST(AlphaBlend, FadeStepsFollowTheFormulaExactly)
{
    // Eighteen blends with constant alphas 5, 10, ... 90 laid one over the
    // other, as a cross-fade does; the source alpha plays no part.
    Bitmap target(2, 1);
    target.SetPixel(0, 0, 0xFF000000);
    target.SetPixel(1, 0, 0xFF204060);
    Bitmap source(2, 1);
    source.SetPixel(0, 0, 0xFFFFFFFF);
    source.SetPixel(1, 0, 0x00C08040);
    // Carries the rounded result of each step into the next, as the bitmap does. One formula for
    // all eighteen steps would leave out the rounding between them.
    std::vector<Color> expected = RowOf(target, 0);
    for (int alpha = 5; alpha <= 90; alpha += 5) {
        SCOPED_TRACE(alpha);
        // Without a format argument the alpha of the source pixels does not weigh them: the second
        // pixel has alpha 0 and still changes the target. The alpha channel itself is blended like
        // a colour, so it sinks from 0xFF toward 0 there.
        gfx::AlphaBlend(target, target.Bounds(), source, source.Bounds(), std::uint8_t(alpha));
        for (int x = 0; x < 2; ++x) {
            Color next = 0;
            for (int channel = 0; channel < 4; ++channel) {
                const double value = (Channel(source.Pixel(x, 0), channel) * alpha
                                         + Channel(expected[std::size_t(x)], channel) * (255.0 - alpha))
                    / 255.0;
                // Puts the rounded value, at most 255, back into its own byte; the channels do not
                // overlap, so OR is enough.
                next |= Color(RoundedReference(value)) << (8 * channel);
            }
            expected[std::size_t(x)] = next;
        }
        EXPECT_EQ(RowOf(target, 0), expected);
        if (alpha == 5) {
            EXPECT_EQ(target.Pixel(0, 0), 0xFF050505u); // (255 * 5 + 127) / 255 = 5
        }
    }
}

TEST(AlphaBlend, StretchedBlendPicksPixels)
{
    Bitmap mark(2, 1);
    mark.SetPixel(0, 0, 0xFFFF0000);
    mark.SetPixel(1, 0, 0x00000000);
    Bitmap target(4, 2, kPaper);
    // No filter is named, and the expected rows show each mark pixel picked twice, without a mixed
    // pixel between them.
    const Rect written
        = gfx::AlphaBlend(target, target.Bounds(), mark, mark.Bounds(), 255, gfx::SourceAlpha::Premultiplied);
    for (int y = 0; y < 2; ++y)
        EXPECT_EQ(RowOf(target, y), (std::vector<Color> { 0xFFFF0000, 0xFFFF0000, kPaper, kPaper }));
    // The returned rectangle is the area covered, including the right half, where the transparent
    // pixel left the paper as it was.
    EXPECT_EQ(written, target.Bounds());
}

TEST(AlphaBlend, StretchedBlendCanUseTheHalftoneFilter)
{
    Bitmap mark(2, 1);
    mark.SetPixel(0, 0, 0xFFFFFFFF);
    mark.SetPixel(1, 0, 0x00000000);
    Bitmap target(1, 1, 0xFF000000);
    // The mark is stretched first and then blended. Picking a single pixel would take the one at
    // 0.5 * 2 = 1, which is transparent, and leave the black, so the result tells the two filters
    // apart.
    gfx::AlphaBlend(target, target.Bounds(), mark, mark.Bounds(), 255, gfx::SourceAlpha::Premultiplied, target.Bounds(),
        gfx::StretchFilter::Halftone);
    // The average 0x80808080 laid over opaque black.
    EXPECT_EQ(target.Pixel(0, 0), 0xFF808080u);
}

TEST(AlphaBlend, ClipsToTargetClipAndSource)
{
    const Bitmap source(3, 3, 0xFFFFFFFF);
    // Where the source rectangle leaves its bitmap, the target pixels over the missing part stay
    // as they were. In "SourceAboveTheTop" the rows asked for are -2 to 0. Row 0 alone exists and
    // lands on target row 2, so the written area is 3 x 1 at (1, 2).
    const struct {
        const char* name;
        Rect to;
        Rect from;
        Rect clip;
        std::vector<std::string> expected;
        Rect written;
    } cases[] = {
        { "OffTheTopLeft", { -1, -1, 3, 3 }, { 0, 0, 3, 3 }, kAll, { "##..", "##..", "...." }, { 0, 0, 2, 2 } },
        { "ClipInside", { 0, 0, 3, 3 }, { 0, 0, 3, 3 }, { 1, 1, 1, 5 }, { "....", ".#..", ".#.." }, { 1, 1, 1, 2 } },
        { "SourcePastTheRight", { 0, 0, 3, 3 }, { 1, 0, 3, 3 }, kAll, { "##..", "##..", "##.." }, { 0, 0, 2, 3 } },
        { "SourceAboveTheTop", { 1, 0, 3, 3 }, { 0, -2, 3, 3 }, kAll, { "....", "....", ".###" }, { 1, 2, 3, 1 } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Bitmap target(4, 3, kPaper);
        // Opaque white over paper: a blend with constant alpha 255 and no
        // source alpha is a copy, so the picture shows where it wrote.
        const Rect written = gfx::AlphaBlend(target, c.to, source, c.from, 255, gfx::SourceAlpha::Ignored, c.clip);
        // Drawn here because the opaque white used in this test is not the ink that Picture looks
        // for, and would come out as '?'.
        std::vector<std::string> picture;
        for (int y = 0; y < 3; ++y) {
            std::string row;
            for (const Color pixel : target.Row(y))
                row += pixel == kPaper ? '.' : pixel == 0xFFFFFFFF ? '#' : '?';
            picture.push_back(row);
        }
        EXPECT_EQ(picture, c.expected);
        EXPECT_EQ(written, c.written);
    }
}

TEST(AlphaBlend, ZeroConstantAlphaDrawsNothing)
{
    Bitmap target(2, 2, kPaper);
    const Bitmap source(2, 2, kInk);
    // A constant of 0 counts as drawing nothing, so the rectangle is empty. This differs from a
    // transparent source pixel, whose place still belongs to the returned area.
    EXPECT_TRUE(gfx::AlphaBlend(target, target.Bounds(), source, source.Bounds(), 0).IsEmpty());
    EXPECT_EQ(target, Bitmap(2, 2, kPaper));
}

TEST(AlphaBlend, SourceMayBeTheTargetItself)
{
    // Source columns 0 and 1 and target columns 1 and 2 share the middle pixel, which is written
    // itself and also read for the pixel to its right.
    Bitmap bitmap(3, 1);
    bitmap.SetPixel(0, 0, 0xFF000000);
    bitmap.SetPixel(1, 0, 0xFFFFFFFF);
    bitmap.SetPixel(2, 0, 0xFF000000);
    // Each pixel moves halfway toward its left neighbour as it was before:
    // 255 * 127 / 255 = 127 and 255 * 128 / 255 = 128. Reading the already
    // blended middle pixel would give 64 on the right.
    gfx::AlphaBlend(bitmap, { 1, 0, 2, 1 }, bitmap, { 0, 0, 2, 1 }, 128);
    EXPECT_EQ(RowOf(bitmap, 0), (std::vector<Color> { 0xFF000000, 0xFF7F7F7F, 0xFF808080 }));
}

} // namespace
