// SPDX-License-Identifier: MIT

#include "forms/ImageData.h"
#include "platform/gfx/Bmp.h"
#include "platform/gfx/Kernels.h"
#include "platform/gfx/Png.h"
#include "platform/win32/BitmapFile.h"
#include "tests/vcl/VclTestApp.h"
#include "vcl/Bitmap.h"
#include "vcl/Exceptions.h"
#include "vcl/TypeInfo.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

// A bitmap's density set: kept from the stored image data and written back
// as it was, shared by assignment, and the picture for a size picked from it.

namespace {

using Bytes = std::vector<std::uint8_t>;

// A strip of `frames` frames of side pixels, every pixel its own value,
// alpha included (some pixels clear but coloured, as skin strips have).
gfx::Bitmap Pattern(int side, int frames, std::uint32_t seed)
{
    // Frames are stacked top to bottom, so side 13 with 6 frames gives 13 by 78, and frame n
    // starts at row n * side.
    gfx::Bitmap strip(side, side * frames);
    for (int y = 0; y < strip.Height(); ++y) {
        for (int x = 0; x < side; ++x) {
            // The casts to eight bits wrap. With seed 1, pixel (1, 2) has v = 1 + 37 + 182 = 220,
            // so red is 220, green 1543 wraps to 7, blue is 35 and alpha 700 wraps to 188.
            const std::uint32_t v = seed + std::uint32_t(x * 37 + y * 91);
            const std::uint8_t alpha = (x + y) % 5 == 0 ? 0 : std::uint8_t(v * 3 + 40);
            strip.SetPixel(
                x, y, gfx::MakeColor(std::uint8_t(v), std::uint8_t(v * 7 + 3), std::uint8_t(255 - v), alpha));
        }
    }
    return strip;
}

forms::DensityPicture PictureOf(int density, const gfx::Bitmap& strip)
{
    return forms::MakeDensityPicture(density, gfx::EncodePng(strip, gfx::PngAlpha::Keep));
}

// The pixels of a class-library bitmap.
gfx::Bitmap PixelsOf(const vcl::TBitmap& bitmap)
{
    // Pixels come back through the BMP bytes the bitmap saves, which gives a gfx::Bitmap that
    // compares directly with the patterns.
    return gfx::DecodeBmp(bitmap.SaveToBytes());
}

// Finds the property by name in the class's type info, so the tests read and write through its
// ReadBinary and WriteBinary.
const vcl::TDefinedProperty& Data()
{
    const vcl::TDefinedProperty* data = vcl::TBitmap::StaticClassInfo().FindDefined("Data");
    EXPECT_NE(data, nullptr);
    return *data;
}

class BitmapDensityTest : public ::testing::Test {
protected:
    test::VclTestApp app;
    const gfx::Bitmap base = Pattern(13, 6, 1);
    const gfx::Bitmap at144 = Pattern(20, 6, 2);
    const gfx::Bitmap at192 = Pattern(26, 6, 3);
    // Members are initialised in the order they are declared, so the three strips must stay above
    // this one, which encodes them.
    const Bytes stored
        = forms::EncodeImageData(gfx::EncodeBmp(base), std::vector { PictureOf(144, at144), PictureOf(192, at192) });
};

TEST_F(BitmapDensityTest, StoredDataIsReadWithItsSetAndWrittenBackByteForByte)
{
    vcl::TBitmap bitmap;
    Data().ReadBinary(bitmap, stored);
    EXPECT_EQ(PixelsOf(bitmap), base);
    ASSERT_EQ(bitmap.Densities().size(), 2u);
    EXPECT_EQ(bitmap.Densities()[0].PixelsPerInch, 144);
    EXPECT_EQ(Data().WriteBinary(bitmap), stored);
}

TEST_F(BitmapDensityTest, DamagedSetIsRefusedAndTheBitmapKeepsItsImage)
{
    vcl::TBitmap bitmap;
    Data().ReadBinary(bitmap, stored);
    Bytes damaged = stored;
    // One byte past a complete set is enough for a refusal. Its offset equals stored.size(), the
    // position the message must name.
    damaged.push_back(0);
    try {
        Data().ReadBinary(bitmap, damaged);
        FAIL() << "accepted";
    } catch (const vcl::EReadError& error) {
        EXPECT_STREQ(error.what(),
            ("Bitmap data goes on after its density set (byte " + std::to_string(stored.size()) + " of the data)")
                .c_str());
    }
    // The failed read came after a good one, so both the old pixels and the old set of two must
    // still be there.
    EXPECT_EQ(PixelsOf(bitmap), base);
    EXPECT_EQ(bitmap.Densities().size(), 2u);
}

TEST_F(BitmapDensityTest, AssigningSharesTheSetAndANewImageDropsIt)
{
    vcl::TBitmap bitmap;
    Data().ReadBinary(bitmap, stored);
    vcl::TBitmap copy;
    copy.Assign(&bitmap);
    // Equal addresses prove shared storage; comparing contents would also pass for a copy.
    EXPECT_EQ(copy.Densities().data(), bitmap.Densities().data()) << "the set was copied";
    // The new image has the same pixels as the old one, yet loading it still drops the set.
    copy.LoadFromBytes(gfx::EncodeBmp(base));
    EXPECT_TRUE(copy.Densities().empty());
    // Takes the set again, so that the resize below has one to drop.
    copy.Assign(&bitmap);
    copy.SetSize(13, 84);
    EXPECT_TRUE(copy.Densities().empty());
    copy.Assign(nullptr);
    EXPECT_TRUE(copy.Densities().empty());
}

TEST_F(BitmapDensityTest, PictureForASizePicksExactThenLargerThenEnlargesTheLargest)
{
    vcl::TBitmap bitmap;
    Data().ReadBinary(bitmap, stored);
    // Frame by frame: each frame from its own, as the control cuts them.
    const auto resampled = [](const gfx::Bitmap& from, int side) {
        gfx::Bitmap to(side, side * 6);
        const int fromSide = from.Width();
        // For side 23 from the 26 pixel strip, frame 2 is read from rows 52 to 77 and written to
        // rows 46 to 68.
        for (int frame = 0; frame < 6; ++frame)
            gfx::StretchSharpBilinear(
                to, { 0, frame * side, side, side }, from, { 0, frame * fromSide, fromSide, fromSide }, to.Bounds());
        return to;
    };
    // The image already has frames of 13, so the bitmap itself is returned and no picture is made.
    EXPECT_EQ(bitmap.PictureFor(13, 13, 6), &bitmap);
    struct Case {
        const char* name;
        int side;
        gfx::Bitmap expected;
    };
    // The sides on hand are 13, 20 and 26. So 23 is reduced from 26, 16 from 20 and 10 from 13,
    // while 39 exceeds them all and is enlarged from 26. All cases run on one bitmap, so a picture
    // made for an earlier size must not be returned for a later one.
    const Case cases[] = {
        { "ExactKeepsEveryByteAlphaIncluded", 20, at144 },
        { "ExactAgainAfterAnother", 26, at192 },
        { "BetweenReducesTheNextLarger", 23, resampled(at192, 23) },
        { "BelowTheSetReducesTheBase", 10, resampled(base, 10) },
        { "BetweenBaseAndSetReducesTheSmallestLarger", 16, resampled(at144, 16) },
        { "BeyondTheSetEnlargesTheLargest", 39, resampled(at192, 39) },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        vcl::TBitmap* picture = bitmap.PictureFor(c.side, c.side, 6);
        ASSERT_NE(picture, nullptr);
        EXPECT_EQ(PixelsOf(*picture), c.expected);
        // Asking again for the same size must give the same object. The test never deletes it.
        EXPECT_EQ(bitmap.PictureFor(c.side, c.side, 6), picture) << "made again";
    }
    EXPECT_EQ(bitmap.PictureFor(20, 20, 7), nullptr) << "78 rows are no seven frames";
    // A zero width gives null, not an empty picture.
    EXPECT_EQ(bitmap.PictureFor(0, 20, 6), nullptr);
}

TEST_F(BitmapDensityTest, WithoutASetTheImageIsEnlargedBySharpBilinear)
{
    vcl::TBitmap bitmap;
    bitmap.LoadFromBytes(gfx::EncodeBmp(base));
    gfx::Bitmap expected(20, 120);
    for (int frame = 0; frame < 6; ++frame)
        gfx::StretchSharpBilinear(
            expected, { 0, frame * 20, 20, 20 }, base, { 0, frame * 13, 13, 13 }, expected.Bounds());
    vcl::TBitmap* picture = bitmap.PictureFor(20, 20, 6);
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(PixelsOf(*picture), expected);
}

// A picture whose header is sound but whose pixels are damaged is found out
// only when it is decoded; the image itself stands in for it.
TEST_F(BitmapDensityTest, APictureThatWillNotDecodeFallsBackToTheImageAndSaysSo)
{
    Bytes png = gfx::EncodePng(at144, gfx::PngAlpha::Keep);
    // A PNG's signature and header chunk fill its first 33 bytes, so starting at 40 leaves the
    // dimensions readable. The closing chunk, 12 bytes long, lies within the 16 left alone at the
    // end.
    for (std::size_t i = 40; i < png.size() - 16; ++i)
        png[i] ^= 0x5A;
    vcl::TBitmap bitmap;
    bitmap.LoadFromBytes(gfx::EncodeBmp(base));
    bitmap.SetDensities({ forms::MakeDensityPicture(144, png) });
    gfx::Bitmap expected(20, 120);
    for (int frame = 0; frame < 6; ++frame)
        gfx::StretchSharpBilinear(
            expected, { 0, frame * 20, 20, 20 }, base, { 0, frame * 13, 13, 13 }, expected.Bounds());
    ::testing::internal::CaptureStderr();
    vcl::TBitmap* picture = bitmap.PictureFor(20, 20, 6);
    // Capture ends before the assertions, because a failed ASSERT_NE returns at once and would
    // leave stderr captured.
    const std::string said = ::testing::internal::GetCapturedStderr();
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(PixelsOf(*picture), expected);
    EXPECT_NE(said.find("the picture for 144 dpi of an image cannot be read"), std::string::npos) << said;
}

TEST_F(BitmapDensityTest, SetDensitiesRefusesASetAReaderWouldRefuse)
{
    vcl::TBitmap bitmap;
    // The pictures are the ones the fixture stores; only their order, 192 before 144, makes the
    // set unacceptable.
    EXPECT_THROW(bitmap.SetDensities({ PictureOf(192, at192), PictureOf(144, at144) }), vcl::EInvalidGraphic);
    EXPECT_TRUE(bitmap.Densities().empty());
}

} // namespace
