// SPDX-License-Identifier: MIT

#include "tests/controls/CheckFixture.h"

#include "platform/win32/User.h"

#include <gmock/gmock.h>

namespace {

using namespace test;
using Nimbocheck::TNimboCheck;

// Checks what the control puts on screen by reading single pixels back: where the glyph and the
// caption sit, which frame a state shows, how the mark blends over it, and what a prototype
// contributes. The positions rest on a control 81 wide and 13 high with frames of 13 by 13, so
// columns 0 to 12 belong to the glyph and 13 to 80 to the caption. Frame colours are looked up in
// kFrameColors with the state as index. Pixel returns red in the high byte, whereas system colours
// and the colour properties keep it in the low byte, so the two have to be converted before they
// are compared.
class PaintTest : public CheckFixture {
protected:
    // The RGB value a COLORREF shows as.
    static gfx::Color FromColorRef(COLORREF c)
    {
        // Red, 0x0000FF as a COLORREF, becomes 0xFF0000 here.
        return (gfx::Color(GetRValue(c)) << 16) | (gfx::Color(GetGValue(c)) << 8) | GetBValue(c);
    }
};

TEST_F(PaintTest, GlyphTopAndBandsForEveryHeight)
{
    struct Case {
        int height;
        int top; // rows of the control covered by the glyph start here
    };
    // The glyph is centred by (height - 13) / 2: 7 / 2 gives 3, and -3 / 2 gives -1 because the
    // division drops the fraction towards zero. At height 10 the glyph's first row and its last
    // two are cut off.
    for (const Case c : { Case { 13, 0 }, Case { 20, 3 }, Case { 10, -1 } }) {
        SCOPED_TRACE(c.height);
        TNimboCheck* check = NewCheck(std::string("H").append(std::to_string(c.height)));
        check->SetHeight(c.height);
        check->Invalidate();
        const gfx::Color bg = FromColorRef(GetSysColor(COLOR_BTNFACE));
        for (int y = 0; y < c.height; ++y) {
            // At height 20 the glyph covers rows 3 to 15, with background in rows 0 to 2 and 16 to
            // 19. At height 10 the range is -1 to 11, so each visible row belongs to the glyph.
            const bool glyphRow = y >= c.top && y < c.top + 13;
            EXPECT_EQ(Pixel(check, 0, y), glyphRow ? Rgb(kFrameColors[0]) : bg) << "row " << y;
            EXPECT_EQ(Pixel(check, 12, y), glyphRow ? Rgb(kFrameColors[0]) : bg) << "row " << y;
            EXPECT_EQ(Pixel(check, 13, y), bg) << "row " << y;
            EXPECT_EQ(Pixel(check, 80, y), bg) << "row " << y;
        }
        delete check;
    }
}

TEST_F(PaintTest, NoStripFillsEverythingAndCentresTheCaptionOverTheWholeWidth)
{
    // Without a strip the glyph takes no width, so the caption has the whole control to itself.
    TNimboCheck* check = NewCheck("Empty", nullptr, 10, 10, false);
    check->SetCaption("");
    const gfx::Color bg = FromColorRef(GetSysColor(COLOR_BTNFACE));
    for (int y = 0; y < 13; ++y)
        for (int x = 0; x < 81; ++x)
            ASSERT_EQ(Pixel(check, x, y), bg) << x << "," << y;
    check->SetCaption("WWWW");
    // The caption's ink is centred across the full width: its leftmost and
    // rightmost inked columns lie symmetric within a pixel.
    int first = -1;
    // Both stay at -1 when no ink is found, which the assertion after the loops catches before the
    // margins are compared.
    int last = -1;
    for (int x = 0; x < 81; ++x)
        for (int y = 0; y < 13; ++y)
            if (Pixel(check, x, y) != bg) {
                if (first < 0)
                    first = x;
                last = x;
            }
    ASSERT_GE(first, 0);
    // Compares the blank columns on the left with those on the right, where column 80 is the last.
    EXPECT_NEAR(first, 80 - last, 2);
}

TEST_F(PaintTest, CaptionIsCentredRightOfTheGlyphInTheFontColour)
{
    TNimboCheck* check = NewCheck("A");
    // The colour value keeps red in its low byte, so the loop below looks for the same red as
    // 0xFF0000.
    check->Font()->SetColor(0x0000FF); // red, as a colour value
    check->SetCaption("WWWW");
    const gfx::Color bg = FromColorRef(GetSysColor(COLOR_BTNFACE));
    int first = -1;
    int last = -1;
    // Smoothed glyph edges mix the font colour with the background, so one pixel of the unmixed
    // colour is enough.
    bool pureInk = false;
    for (int x = 13; x < 81; ++x)
        for (int y = 0; y < 13; ++y) {
            const gfx::Color p = Pixel(check, x, y);
            if (p != bg) {
                if (first < 0)
                    first = x;
                last = x;
            }
            pureInk |= p == 0xFF0000;
        }
    ASSERT_GE(first, 13);
    // Column 13 is the first one right of the glyph, so the left margin is counted from there.
    EXPECT_NEAR(first - 13, 80 - last, 2) << "centred in the space right of the glyph";
    EXPECT_TRUE(pureInk) << "fully covered pixels take the font colour";
}

TEST_F(PaintTest, MarkIsLaidOverTheFrameOfEveryState)
{
    TNimboCheck* check = NewCheck("A");
    check->SetChecked(true);
    // Each state by the input that leads to it.
    struct Case {
        Nimbocheck::CheckState state;
        std::function<void()> reach;
    };
    // The inputs add up on one control, so their order matters. Disabling comes last, because a
    // disabled window can't take the focus.
    const std::vector<Case> cases {
        { Nimbocheck::stNormal, [] {} },
        { Nimbocheck::stFocused, [&] { check->SetFocus(); } },
        { Nimbocheck::stDown, [&] { check->Perform(WM_KEYDOWN, VK_SPACE, 0); } },
        { Nimbocheck::stDisabled, [&] { check->SetEnabled(false); } },
    };
    for (const Case& c : cases) {
        c.reach();
        app.Pump();
        SCOPED_TRACE(int(c.state));
        // The state also serves as index into the frame colours, so a wrong one ends the test
        // before the pixels are compared.
        ASSERT_EQ(check->State(), c.state);
        EXPECT_EQ(Pixel(check, 0, 0), Rgb(kFrameColors[c.state]));
        EXPECT_EQ(Pixel(check, kMarkLeft, kMarkLeft), Rgb(kMarkColor));
        EXPECT_EQ(Pixel(check, kMarkLeft + kMarkSize - 1, kMarkLeft + kMarkSize - 1), Rgb(kMarkColor));
        // One column past the mark the state's frame shows again, so the mark is laid over the
        // frame and doesn't replace it.
        EXPECT_EQ(Pixel(check, kMarkLeft + kMarkSize, kMarkLeft), Rgb(kFrameColors[c.state]));
    }
}

TEST_F(PaintTest, StateFramesShowOpaqueWhateverTheirAlpha)
{
    TNimboCheck* check = NewCheck("A");
    vcl::TBitmap clear;
    // The third argument is the alpha of the state frames. If they were blended, an alpha of zero
    // would let the background through; the full frame colour shows that they are copied.
    LoadStrip(clear, MakeStrip(13, 13, 0));
    check->SetImages(&clear);
    EXPECT_EQ(Pixel(check, 6, 6), Rgb(kFrameColors[0]));
}

TEST_F(PaintTest, SoftMarkEdgesBlendWithThePremultipliedFormula)
{
    TNimboCheck* check = NewCheck("A");
    gfx::Bitmap strip = MakeStrip();
    // A half-covered mark pixel: premultiplied white at alpha 128.
    strip.SetPixel(1, 5 * 13 + 1, 0x80808080);
    vcl::TBitmap bitmap;
    LoadStrip(bitmap, strip);
    check->SetImages(&bitmap);
    check->SetChecked(true);
    const gfx::Color frame = kFrameColors[0];
    // dst = src + dst * (1 - 128/255), per channel, within the rounding.
    const auto channel = [](int src, int dst) { return src + dst * (255 - 128) / 255.0; };
    const gfx::Color p = Pixel(check, 1, 1);
    EXPECT_NEAR(gfx::RedOf(p), channel(128, gfx::RedOf(frame)), 1.0);
    EXPECT_NEAR(gfx::GreenOf(p), channel(128, gfx::GreenOf(frame)), 1.0);
    EXPECT_NEAR(gfx::BlueOf(p), channel(128, gfx::BlueOf(frame)), 1.0);
}

TEST_F(PaintTest, AmpersandUnderlinesTheNextCharacterAndDoubledShowsOne)
{
    const gfx::Color bg = FromColorRef(GetSysColor(COLOR_BTNFACE));
    // Counts the pixels right of the glyph that differ from the background; each comparison adds 0
    // or 1.
    const auto ink = [&](TNimboCheck* check) {
        int count = 0;
        for (int x = 13; x < 81; ++x)
            for (int y = 0; y < 13; ++y)
                count += Pixel(check, x, y) != bg;
        return count;
    };
    // The controls stand 20 rows apart and are 13 high, so none covers another while its pixels
    // are counted.
    TNimboCheck* plain = NewCheck("Plain", nullptr, 10, 10);
    plain->SetCaption("Ab");
    TNimboCheck* marked = NewCheck("Marked", nullptr, 10, 30);
    marked->SetCaption("&Ab");
    TNimboCheck* doubled = NewCheck("Doubled", nullptr, 10, 50);
    doubled->SetCaption("A&&b");
    TNimboCheck* withAmpersand = NewCheck("WithAmpersand", nullptr, 10, 70);
    withAmpersand->SetCaption("A&b");
    EXPECT_GT(ink(marked), ink(plain)) << "the underline adds ink, the ampersand shows none";
    EXPECT_GT(ink(doubled), ink(plain)) << "one ampersand shows";
    // The single ampersand in the middle is dropped as well and underlines the b, which again adds
    // ink to the plain text.
    EXPECT_GT(ink(withAmpersand), ink(plain));
}

TEST_F(PaintTest, PrototypeGivesFramesWhileStateCheckAndColourStayOwn)
{
    TNimboCheck* prototype = NewCheck("P", nullptr, 10, 10);
    TNimboCheck* user = NewCheck("U", nullptr, 10, 40, false);
    user->SetPrototype(prototype);
    user->SetChecked(true);
    user->SetEnabled(false);
    user->SetParentColor(false);
    // Green sits in the middle byte in both colour orders, so this value is compared with the
    // pixel below without conversion.
    user->SetColor(0x00FF00);
    user->Invalidate();
    EXPECT_EQ(Pixel(user, 0, 0), Rgb(kFrameColors[Nimbocheck::stDisabled]));
    EXPECT_EQ(Pixel(user, kMarkLeft, kMarkLeft), Rgb(kMarkColor));
    EXPECT_EQ(Pixel(user, 40, 0), 0x00FF00u);
    // The user's disabled state must not find its way back into the prototype, which goes on
    // showing its normal frame.
    EXPECT_EQ(Pixel(prototype, 0, 0), Rgb(kFrameColors[0]));
}

} // namespace
