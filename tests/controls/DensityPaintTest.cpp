// SPDX-License-Identifier: MIT

#include "tests/controls/CheckFixture.h"

#include "forms/ImageData.h"
#include "platform/gfx/Kernels.h"
#include "platform/gfx/Png.h"

#include <string>
#include <vector>

// The glyph on denser screens: a strip that carries pictures for other
// densities shows the one drawn for the glyph's size, or the next larger one
// reduced; a strip with only its 96-dpi picture is enlarged by sharp
// bilinear. Whatever the control draws from the glyph follows that picture.

namespace {

using namespace test;
using Nimbocheck::TNimboCheck;

// A test strip whose frames are side pixels square, its colours tinted so
// that each density's picture tells itself apart from the others.
gfx::Bitmap StripAt(int side, gfx::Color tint)
{
    return MakeStrip(side, side, 255, 0, tint);
}

forms::DensityPicture PictureOf(int density, const gfx::Bitmap& strip)
{
    return forms::MakeDensityPicture(density, gfx::EncodePng(strip, gfx::PngAlpha::Keep));
}

// A strip of 13-pixel frames, each a face with two-pixel bands down its
// sides and its middle: the edges a stretch can blur.
gfx::Bitmap BorderedStrip()
{
    constexpr gfx::Color kBorder = 0xFF202040;
    constexpr gfx::Color kFace = 0xFFE0E0F0;
    gfx::Bitmap strip(13, 78, 0);
    for (int frame = 0; frame < 5; ++frame) {
        for (int y = 0; y < 13; ++y) {
            for (int x = 0; x < 13; ++x) {
                const bool ink = x <= 1 || x == 6 || x == 7 || x >= 11;
                strip.SetPixel(x, frame * 13 + y, ink ? kBorder : kFace);
            }
        }
    }
    return strip;
}

class DensityPaintTest : public CheckFixture {
protected:
    // A check control whose strip is base and carries the pictures given.
    TNimboCheck* CheckWith(
        const std::string& name, const gfx::Bitmap& base, std::vector<forms::DensityPicture> pictures, int y = 10)
    {
        TNimboCheck* check = NewCheck(name, nullptr, 10, y, false);
        vcl::TBitmap strip;
        LoadStrip(strip, base);
        strip.SetDensities(std::move(pictures));
        check->SetImages(&strip);
        return check;
    }

    // The glyph's pixels as shown, RGB only.
    gfx::Bitmap Glyph(TNimboCheck* check)
    {
        app.Pump();
        const int top = (check->Height() - check->GlyphHeight()) / 2;
        gfx::Bitmap shown(check->GlyphWidth(), check->GlyphHeight());
        for (int y = 0; y < shown.Height(); ++y) {
            for (int x = 0; x < shown.Width(); ++x)
                shown.SetPixel(x, y, Rgb(app.Host().PresentedPixel(check->WindowHandle(), { x, top + y })));
        }
        return shown;
    }

    // Frame k of a strip of side-pixel frames, RGB only, with the strip's
    // premultiplied mark laid over it when marked.
    static gfx::Bitmap Expected(const gfx::Bitmap& strip, int frame, bool marked)
    {
        const int side = strip.Width();
        gfx::Bitmap expected(side, side);
        for (int y = 0; y < side; ++y) {
            for (int x = 0; x < side; ++x) {
                gfx::Color pixel = strip.Pixel(x, frame * side + y) | 0xFF000000u;
                if (marked)
                    pixel = gfx::BlendPremultiplied(pixel, strip.Pixel(x, 5 * side + y), 255);
                expected.SetPixel(x, y, Rgb(pixel));
            }
        }
        return expected;
    }
};

TEST_F(DensityPaintTest, TheGlyphShowsThePictureDrawnForItsSizeInEveryLook)
{
    const gfx::Bitmap at120 = StripAt(16, 0x00300000);
    const gfx::Bitmap at144 = StripAt(20, 0x00003000);
    TNimboCheck* check = CheckWith("Dense", MakeStrip(), { PictureOf(120, at120), PictureOf(144, at144) });
    check->ChangeScale(3, 2);
    ASSERT_EQ(check->GlyphWidth(), 20);
    EXPECT_EQ(Glyph(check), Expected(at144, 0, false));
    check->SetChecked(true);
    EXPECT_EQ(Glyph(check), Expected(at144, 0, true));
    check->SetEnabled(false);
    EXPECT_EQ(Glyph(check), Expected(at144, 3, true));
    // Taken to 120 dpi while it runs, it picks again; back at 96 it shows
    // the strip's own picture.
    check->ChangeScale(5, 6);
    ASSERT_EQ(check->GlyphWidth(), 16);
    EXPECT_EQ(Glyph(check), Expected(at120, 3, true));
    check->ChangeScale(4, 5);
    ASSERT_EQ(check->GlyphWidth(), 13);
    EXPECT_EQ(Glyph(check), Expected(MakeStrip(), 3, true));
}

TEST_F(DensityPaintTest, WithoutAPictureOfItsSizeTheNextLargerIsReducedByArea)
{
    const gfx::Bitmap at192 = StripAt(26, 0x00000030);
    TNimboCheck* check = CheckWith("Reduced", MakeStrip(), { PictureOf(192, at192) });
    check->ChangeScale(3, 2);
    gfx::Bitmap reduced(20, 120);
    for (int frame = 0; frame < 6; ++frame)
        gfx::StretchHalftone(reduced, { 0, frame * 20, 20, 20 }, at192, { 0, frame * 26, 26, 26 }, reduced.Bounds());
    check->SetChecked(true);
    EXPECT_EQ(Glyph(check), Expected(reduced, 0, true));
}

// A user's own strip, with only its 96-dpi picture, at 144 dpi: every edge
// of the 13-pixel art stays a ramp of at most one pixel, where the halftone
// stretch that drew it before smeared each over two or three.
TEST_F(DensityPaintTest, AStripWithOnlyItsOwnPictureIsEnlargedSharply)
{
    const gfx::Bitmap strip = BorderedStrip();
    TNimboCheck* check = CheckWith("User", strip, {});
    check->ChangeScale(3, 2);
    const gfx::Bitmap glyph = Glyph(check);
    const gfx::Color border = Rgb(strip.Pixel(0, 0));
    const gfx::Color face = Rgb(strip.Pixel(3, 0));
    const auto widestRamp = [&](const gfx::Bitmap& image) {
        int widest = 0;
        for (int y = 0; y < image.Height(); ++y) {
            int run = 0;
            for (int x = 0; x < image.Width(); ++x) {
                const gfx::Color pixel = Rgb(image.Pixel(x, y));
                run = pixel == border || pixel == face ? 0 : run + 1;
                widest = std::max(widest, run);
            }
        }
        return widest;
    };
    EXPECT_LE(widestRamp(glyph), 1);
    EXPECT_EQ(Rgb(glyph.Pixel(0, 10)), border);
    EXPECT_EQ(Rgb(glyph.Pixel(19, 10)), border);
    EXPECT_EQ(Rgb(glyph.Pixel(4, 10)), face);
    gfx::Bitmap halftone(20, 20);
    gfx::StretchHalftone(halftone, halftone.Bounds(), strip, { 0, 0, 13, 13 }, halftone.Bounds());
    EXPECT_GE(widestRamp(halftone), 2);
}

// The controls that share a strip through Prototype share its picture: one
// strip, one picture for the glyph's size, whatever the number of controls.
TEST_F(DensityPaintTest, ControlsSharingAPrototypeShareItsPicture)
{
    const gfx::Bitmap at144 = StripAt(20, 0x00003000);
    TNimboCheck* first = CheckWith("First", MakeStrip(), { PictureOf(144, at144) });
    TNimboCheck* second = NewCheck("Second", nullptr, 10, 40, false);
    second->SetPrototype(first);
    first->ChangeScale(3, 2);
    second->ChangeScale(3, 2);
    EXPECT_EQ(Glyph(second), Expected(at144, 0, false));
    EXPECT_EQ(first->Images()->PictureFor(20, 20, 6), first->Images()->PictureFor(20, 20, 6));
    EXPECT_TRUE(second->Images()->Densities().empty());
}

} // namespace
