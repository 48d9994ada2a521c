// SPDX-License-Identifier: MIT

#include "tests/controls/CheckFixture.h"

#include <gmock/gmock.h>

#include <cmath>

namespace {

using namespace test;
using namespace Nimbocheck;

// Drives the fade of a check control from one state frame to the hover frame and reads the result
// back as presented pixels. The tests share one control at (10, 10), move the pointer or press
// buttons through the fixture, then step the clock so that each timer tick can be checked. Most
// colour checks read pixel (6, 6), which lies in the glyph but also under the mark square, so they
// need an unchecked control.
class HoverTest : public CheckFixture {
protected:
    HoverTest()
    {
        check = NewCheck("C", nullptr, 10, 10);
        check->SetCaption("Hover");
        // The first paint is done before a test starts, so pixels read at the start show the
        // settled control.
        app.Pump();
    }

    // The exact blend of one channel, as the constant-alpha formula gives it
    // with rounding to nearest: dst + (src - dst) * a / 255.
    static double Blend(double dst, double src, int alpha) { return dst + (src - dst) * alpha / 255.0; }

    TNimboCheck* check;
};

TEST_F(HoverTest, FadeRunsEighteenBlendsThenPaintsOnTheNineteenthTick)
{
    const gfx::Color from = kFrameColors[stNormal];
    const gfx::Color to = kFrameColors[stHover];
    // These two points lie outside the 13-pixel glyph and are sampled before the fade, so that the
    // loop can show the blends leave them alone.
    const gfx::Color caption = Pixel(check, 40, 6);
    const gfx::Color background = Pixel(check, 80, 12);
    MouseTo(check);
    ASSERT_EQ(check->State(), stHover);
    ASSERT_NE(check->HoverBitmap(), nullptr);
    EXPECT_EQ(Pixel(check, 6, 6), Rgb(from)) << "nothing changes before the first tick";
    double red = gfx::RedOf(from);
    // Alpha rises by 5 a tick, from 5 to 90.
    for (int k = 1; k <= 18; ++k) {
        SCOPED_TRACE(k);
        app.Advance(std::chrono::milliseconds(10));
        EXPECT_EQ(check->HoverAlpha(), 5 * k);
        // The result feeds the next round, rounded as a stored channel would be. From 16 towards
        // 64 at alpha 5, 16 + 48 * 5 / 255 is 16.94, so the next blend starts from 17.
        red = std::round(Blend(red, gfx::RedOf(to), 5 * k));
        EXPECT_NEAR(gfx::RedOf(Pixel(check, 6, 6)), red, 1.0) << "each blend lays the new glyph over the last";
        EXPECT_EQ(Pixel(check, 40, 6), caption) << "the caption is not touched";
        EXPECT_EQ(Pixel(check, 80, 12), background);
        EXPECT_TRUE(check->HoverTimer()->Enabled());
    }
    app.Advance(std::chrono::milliseconds(10));
    EXPECT_FALSE(check->HoverTimer()->Enabled());
    EXPECT_EQ(check->HoverBitmap(), nullptr) << "the image is released";
    EXPECT_EQ(Pixel(check, 6, 6), Rgb(to)) << "the closing paint shows the hover frame alone";
    app.Advance(std::chrono::milliseconds(50));
    EXPECT_FALSE(check->HoverTimer()->IsTicking()) << "no timer left running";
}

TEST_F(HoverTest, AnyOtherStateCutsTheFadeAndPaintsAtOnce)
{
    struct Case {
        const char* name;
        std::function<void()> cut;
        CheckState state;
    };
    const std::vector<Case> cases {
        { "leave", [&] { MouseAway(); }, stNormal },
        { "press", [&] { Press(); }, stDown },
        { "disable", [&] { check->SetEnabled(false); }, stDisabled },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one control, so each round undoes the last: the control may be disabled
        // or the button still held. The pointer leaves before the release so that it does not end
        // as a click, which would toggle the value and put the mark over pixel (6, 6).
        check->SetEnabled(true);
        MouseAway();
        Release();
        MouseTo(check);
        // Four ticks stop well inside the fade, which takes nineteen.
        app.Ticks(4);
        c.cut();
        EXPECT_EQ(check->State(), c.state);
        EXPECT_FALSE(check->HoverTimer()->Enabled());
        EXPECT_EQ(check->HoverBitmap(), nullptr);
        EXPECT_EQ(Pixel(check, 6, 6), Rgb(kFrameColors[c.state]));
        app.Ticks(3);
        EXPECT_EQ(Pixel(check, 6, 6), Rgb(kFrameColors[c.state])) << "no further blend";
    }
}

TEST_F(HoverTest, LeavingAndComingBackStartsAgainFromFive)
{
    MouseTo(check);
    // Six ticks bring alpha to 30, so a fade that merely resumed would show 35 after the next tick
    // instead of 5.
    app.Ticks(6);
    MouseAway();
    MouseTo(check);
    app.Advance(std::chrono::milliseconds(10));
    EXPECT_EQ(check->HoverAlpha(), 5);
}

TEST_F(HoverTest, PaintRequestInMidFadeDrawsTheHoverGlyphWhole)
{
    MouseTo(check);
    app.Ticks(3);
    // A full paint draws the frame of the current state, not the half-blended pixels.
    check->Invalidate();
    app.Pump();
    EXPECT_EQ(Pixel(check, 6, 6), Rgb(kFrameColors[stHover]));
    app.Ticks(3);
    EXPECT_EQ(Pixel(check, 6, 6), Rgb(kFrameColors[stHover])) << "blending the same glyph changes nothing";
}

TEST_F(HoverTest, LaterBlendsUseTheNewGlyphTopAfterAHeightChange)
{
    MouseTo(check);
    app.Ticks(2);
    check->SetHeight(21); // glyph top 4 from now on
    // With the two ticks above this makes eighteen, the last blend before the closing paint. The
    // colour is therefore only near the hover frame, hence the wide tolerance below.
    app.Ticks(16);
    // Row 4 was background before; the blends now land there.
    EXPECT_NE(Pixel(check, 6, 4), Pixel(check, 6, 1));
    EXPECT_NEAR(gfx::RedOf(Pixel(check, 6, 4)), gfx::RedOf(kFrameColors[stHover]), 40);
}

TEST_F(HoverTest, ClickFadesFromThePressedFrameToTheCheckedHoverGlyph)
{
    MouseTo(check);
    // Twenty ticks outlast the first fade and release its image, so the image found after the
    // click belongs to a new one.
    app.Ticks(20);
    Press();
    Release();
    ASSERT_NE(check->HoverBitmap(), nullptr);
    const vcl::TBitmap* image = check->HoverBitmap();
    ASSERT_EQ(image->Width(), 13);
    // The off-screen glyph holds the mark: the value was toggled first.
    COLORREF mark = GetPixel(const_cast<vcl::TBitmap*>(image)->Canvas()->Handle(), kMarkLeft, kMarkLeft);
    // GetPixel returns a COLORREF, whose byte order differs from gfx::Color, so the expected value
    // is rebuilt channel by channel.
    EXPECT_EQ(mark, RGB(gfx::RedOf(kMarkColor), gfx::GreenOf(kMarkColor), gfx::BlueOf(kMarkColor)));
    // Pixel (0, 0) is outside the mark square, so it shows the plain frame colour whether or not
    // the control is checked.
    EXPECT_EQ(Pixel(check, 0, 0), Rgb(kFrameColors[stDown])) << "the fade starts over the pressed frame";
}

} // namespace
