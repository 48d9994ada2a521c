// SPDX-License-Identifier: MIT

#include "platform/gfx/Bitmap.h"
#include "platform/gfx/Error.h"

#include <gtest/gtest.h>

#include <ostream>
#include <utility>

namespace {

using gfx::Bitmap;
using gfx::Color;

constexpr Color kFill = 0xFF00FF00;

// Every pixel different, so a row moved to the wrong place shows.
Bitmap Numbered(int width, int height)
{
    Bitmap bitmap(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            bitmap.SetPixel(x, y, Color(0x10000000u + unsigned(y) * 1000u + unsigned(x)));
    return bitmap;
}

// What a resize must give, built pixel by pixel into a fresh bitmap.
Bitmap ResizedByHand(const Bitmap& source, int width, int height)
{
    Bitmap expected(width, height, kFill);
    for (int y = 0; y < std::min(height, source.Height()); ++y)
        for (int x = 0; x < std::min(width, source.Width()); ++x)
            expected.SetPixel(x, y, source.Pixel(x, y));
    return expected;
}

struct Shape {
    int FromWidth, FromHeight, ToWidth, ToHeight;
};

void PrintTo(const Shape& shape, std::ostream* out)
{
    *out << shape.FromWidth << " x " << shape.FromHeight << " to " << shape.ToWidth << " x " << shape.ToHeight;
}

class BitmapResize : public testing::TestWithParam<Shape> { };

// The rows move within one block, in either direction, and the block grows
// or shrinks around them; every combination of narrower, wider, shorter and
// taller keeps the top-left part and fills the rest.
TEST_P(BitmapResize, KeepsTheTopLeftPartAndFillsTheRest)
{
    const Shape shape = GetParam();
    const Bitmap original = Numbered(shape.FromWidth, shape.FromHeight);
    Bitmap bitmap = original;
    bitmap.Resize(shape.ToWidth, shape.ToHeight, kFill);
    EXPECT_EQ(bitmap.Dimensions(), (gfx::Size { shape.ToWidth, shape.ToHeight }));
    EXPECT_EQ(bitmap.Stride(), shape.ToWidth);
    EXPECT_EQ(bitmap.ByteSize(), std::size_t(shape.ToWidth) * std::size_t(shape.ToHeight) * sizeof(Color));
    EXPECT_TRUE(bitmap == ResizedByHand(original, shape.ToWidth, shape.ToHeight));
}

INSTANTIATE_TEST_SUITE_P(Shapes, BitmapResize,
    testing::Values(Shape { 7, 5, 7, 5 }, // the same
        Shape { 7, 5, 4, 5 }, // narrower
        Shape { 4, 5, 7, 5 }, // wider
        Shape { 7, 5, 7, 2 }, // shorter
        Shape { 7, 2, 7, 5 }, // taller
        Shape { 7, 5, 3, 9 }, // narrower and taller, fewer pixels overall
        Shape { 3, 9, 7, 5 }, // wider and shorter, more pixels overall
        Shape { 5, 9, 9, 4 }, // wider and shorter, fewer pixels overall
        Shape { 9, 4, 5, 9 }, // narrower and taller, more pixels overall
        Shape { 320, 240, 305, 240 }, // a form's back buffer as it is laid out
        Shape { 305, 240, 305, 161 }, Shape { 0, 0, 6, 3 }, Shape { 6, 3, 0, 0 }, Shape { 6, 3, 0, 4 },
        Shape { 0, 4, 6, 3 }));

TEST(Bitmap, ResetDiscardsTheContentAtAnySize)
{
    for (const gfx::Size size : { gfx::Size { 9, 9 }, gfx::Size { 2, 3 }, gfx::Size { 12, 1 }, gfx::Size { 0, 5 } }) {
        Bitmap bitmap = Numbered(6, 4);
        bitmap.Reset(size.Width, size.Height, kFill);
        EXPECT_TRUE(bitmap == Bitmap(size.Width, size.Height, kFill)) << size.Width << " x " << size.Height;
    }
}

TEST(Bitmap, CopiesAreIndependentAndMovesLeaveAnEmptyBitmap)
{
    Bitmap original = Numbered(5, 3);
    Bitmap copy = original;
    Bitmap larger = Numbered(9, 9);
    larger = original; // into a block that is larger than needed
    Bitmap smaller(1, 1);
    smaller = original; // into one that is too small
    original.SetPixel(0, 0, kFill);
    for (const Bitmap* each : { &copy, &larger, &smaller })
        EXPECT_TRUE(*each == Numbered(5, 3));

    Bitmap moved = std::move(copy);
    EXPECT_TRUE(moved == Numbered(5, 3));
    EXPECT_TRUE(copy.IsEmpty()); // NOLINT(bugprone-use-after-move): the moved-from state is what is tested
    EXPECT_EQ(copy.Data(), nullptr); // NOLINT(bugprone-use-after-move)
    copy = moved; // a moved-from bitmap takes a new value
    EXPECT_TRUE(copy == moved);
}

TEST(Bitmap, SizesOutOfRangeThrowAndLeaveTheBitmapAsItWas)
{
    Bitmap bitmap = Numbered(4, 4);
    EXPECT_THROW(bitmap.Resize(Bitmap::kMaxDimension + 1, 1), gfx::Error);
    EXPECT_THROW(bitmap.Reset(1, -1), gfx::Error);
    EXPECT_TRUE(bitmap == Numbered(4, 4));
}

} // namespace
