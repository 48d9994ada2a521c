#include "demo/Unit1.h"
#include "platform/gfx/Bmp.h"
#include "platform/win32/Resources.h"
#include "tests/vcl/VclTestApp.h"
#include "vcl/Exceptions.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

using Nimbocheck::TNimboCheck;
using namespace Nimbocheck;

gfx::Bitmap Strip(const std::string& name)
{
    std::ifstream file(std::filesystem::path(NIMBO_SOURCE_DIR) / "demo/skins" / (name + ".bmp"), std::ios::binary);
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    return gfx::DecodeBmp(bytes);
}

// The glyph a strip gives for a state, with the mark over it when checked:
// out = mark + frame * (255 - markAlpha) / 255 per channel.
gfx::Color GlyphPixel(const gfx::Bitmap& strip, int state, bool checked, int x, int y)
{
    const gfx::Color frame = strip.Pixel(x, state * 13 + y);
    if (!checked)
        return frame & 0x00FFFFFF;
    const gfx::Color mark = strip.Pixel(x, 5 * 13 + y);
    const int a = gfx::AlphaOf(mark);
    const auto channel = [&](int shift) {
        const int m = int((mark >> shift) & 0xFF);
        const int f = int((frame >> shift) & 0xFF);
        return gfx::Color((m + (f * (255 - a) + 127) / 255) & 0xFF) << shift;
    };
    return channel(16) | channel(8) | channel(0);
}

class DemoFormTest : public ::testing::Test {
protected:
    DemoFormTest() { app.Application().CreateForm(Form1); }
    ~DemoFormTest() override { Form1 = nullptr; }

    void ShowForm()
    {
        Form1->Show();
        app.Pump();
    }

    // Every pixel of a control's glyph, against the strip, within rounding.
    void ExpectGlyph(TNimboCheck* check, const std::string& stripName, int state, bool checked, int top = 0)
    {
        SCOPED_TRACE(check->Name());
        const gfx::Bitmap strip = Strip(stripName);
        for (int y = 0; y < 13; ++y)
            for (int x = 0; x < 13; ++x) {
                const gfx::Color shown = app.Host().PresentedPixel(check->WindowHandle(), { x, top + y });
                const gfx::Color expected = GlyphPixel(strip, state, checked, x, y);
                for (int shift : { 16, 8, 0 })
                    ASSERT_NEAR(int((shown >> shift) & 0xFF), int((expected >> shift) & 0xFF), 1)
                        << "pixel " << x << "," << y;
            }
    }

    test::VclTestApp app;
};

TEST_F(DemoFormTest, FormValuesAfterReading)
{
    ASSERT_NE(Form1, nullptr);
    EXPECT_EQ(Form1->Caption(), "TNimboCheck Example");
    EXPECT_EQ(Form1->ClientWidth(), 305);
    EXPECT_EQ(Form1->ClientHeight(), 161);
    EXPECT_EQ(Form1->BorderStyle(), vcl::TFormBorderStyle::bsSingle);
    EXPECT_EQ(
        Form1->BorderIcons(), (vcl::TBorderIcons { vcl::TBorderIcon::biSystemMenu, vcl::TBorderIcon::biMinimize }));
    EXPECT_EQ(Form1->Position(), vcl::TPosition::poDesktopCenter);
    EXPECT_EQ(Form1->Color(), vcl::clBtnFace);
    EXPECT_EQ(Form1->Font()->Height(), -11);
    EXPECT_EQ(Form1->Font()->Name(), "MS Sans Serif");
    EXPECT_EQ(Form1->TextHeight(), 13);
    EXPECT_EQ(app.Application().MainForm(), Form1);
}

TEST_F(DemoFormTest, ChildrenAfterReading)
{
    struct Child {
        TNimboCheck* check;
        int left, top, width, height;
        TNimboCheck* prototype;
        bool checked;
        bool radio;
        bool tabStop;
        const char* caption;
        vcl::TColor fontColor;
    };
    const vcl::TColor brown = 2636356;
    const std::vector<Child> children {
        { Form1->NimboCheck1, 24, 16, 81, 13, nullptr, false, false, true, "NimboCheck", brown },
        { Form1->NimboCheck2, 24, 32, 81, 13, Form1->NimboCheck1, true, false, true, "NimboCheck", brown },
        { Form1->NimboCheck3, 24, 48, 81, 13, Form1->NimboCheck1, false, false, false, "NimboCheck", brown },
        { Form1->NimboCheck8, 16, 20, 81, 13, nullptr, true, true, true, "NimboRadio", brown },
        { Form1->NimboCheck9, 16, 36, 81, 13, Form1->NimboCheck8, false, true, true, "NimboRadio", brown },
        { Form1->NimboCheck10, 16, 52, 81, 13, Form1->NimboCheck8, false, true, true, "NimboRadio", brown },
        { Form1->NimboCheck4, 176, 24, 81, 13, nullptr, false, false, true, "XP style", vcl::clWindowText },
        { Form1->NimboCheck5, 176, 56, 89, 13, nullptr, false, false, true, "Vista style", vcl::clWindowText },
        { Form1->NimboCheck6, 176, 88, 100, 20, nullptr, false, false, true, "MacOS style", vcl::clWindowText },
    };
    ShowForm();
    for (const Child& c : children) {
        ASSERT_NE(c.check, nullptr);
        SCOPED_TRACE(c.check->Name());
        EXPECT_EQ(c.check->BoundsRect().left, c.left);
        EXPECT_EQ(c.check->Top(), c.top);
        EXPECT_EQ(c.check->Width(), c.width);
        EXPECT_EQ(c.check->Height(), c.height);
        EXPECT_EQ(c.check->Prototype(), c.prototype);
        EXPECT_EQ(c.check->Checked(), c.checked);
        EXPECT_EQ(c.check->Radio(), c.radio);
        EXPECT_EQ(c.check->TabStop(), c.tabStop);
        EXPECT_EQ(c.check->Caption(), c.caption);
        EXPECT_EQ(c.check->Font()->Color(), c.fontColor);
        EXPECT_EQ(c.check->ImageWidth(), 13);
        EXPECT_EQ(c.check->ImageHeight(), 13) << "also for NimboCheck3, whose window was made before its prototype";
        EXPECT_EQ(c.check->Color(), vcl::clBtnFace);
    }
    EXPECT_FALSE(Form1->NimboCheck6->ParentColor());
    EXPECT_TRUE(Form1->NimboCheck5->ParentColor());
    EXPECT_EQ(Form1->NimboCheck8->Parent(), Form1->GroupBox1);
    EXPECT_EQ(Form1->GroupBox1->Caption(), "RadioGroup");
    EXPECT_FALSE(Form1->GroupBox1->TabStop());
    EXPECT_EQ(Form1->NimboCheck3->State(), stDisabled);
    EXPECT_FALSE(Form1->NimboCheck3->Enabled());
}

TEST_F(DemoFormTest, WindowsMadeWhileReadingAreExactlyThoseThatPainted)
{
    // Reading painted NimboCheck3 (disabled) and the controls with a
    // prototype; the others get their windows when the form is shown.
    EXPECT_TRUE(Form1->NimboCheck3->HandleAllocated());
    EXPECT_TRUE(Form1->NimboCheck2->HandleAllocated());
    EXPECT_TRUE(Form1->NimboCheck9->HandleAllocated());
    EXPECT_TRUE(Form1->GroupBox1->HandleAllocated());
    EXPECT_FALSE(Form1->NimboCheck1->HandleAllocated());
    EXPECT_FALSE(Form1->NimboCheck8->HandleAllocated());
    EXPECT_FALSE(Form1->NimboCheck6->HandleAllocated());
    ShowForm();
    EXPECT_TRUE(Form1->NimboCheck6->HandleAllocated());
}

TEST_F(DemoFormTest, FirstPaintShowsEachControlsFrameAndMark)
{
    ShowForm();
    EXPECT_EQ(Form1->NimboCheck1->State(), stFocused) << "the first tab stop takes the focus on activation";
    ExpectGlyph(Form1->NimboCheck1, "NimboCheck1", stFocused, false);
    ExpectGlyph(Form1->NimboCheck2, "NimboCheck1", stNormal, true);
    ExpectGlyph(Form1->NimboCheck3, "NimboCheck1", stDisabled, false);
    ExpectGlyph(Form1->NimboCheck8, "NimboCheck8", stNormal, true);
    ExpectGlyph(Form1->NimboCheck9, "NimboCheck8", stNormal, false);
    ExpectGlyph(Form1->NimboCheck4, "NimboCheck4", stNormal, false);
    ExpectGlyph(Form1->NimboCheck5, "NimboCheck5", stNormal, false);
    ExpectGlyph(Form1->NimboCheck6, "NimboCheck6", stNormal, false, 3);
}

TEST_F(DemoFormTest, ClickOnARadioMovesTheDotWithinTheGroupOnly)
{
    ShowForm();
    app.Host().MoveTo(Form1->NimboCheck9->WindowHandle(), { 5, 5 });
    app.Pump();
    app.Screen().PressButton(1);
    app.Pump();
    app.Screen().ReleaseButton(1);
    app.Pump();
    EXPECT_TRUE(Form1->NimboCheck9->Checked());
    EXPECT_FALSE(Form1->NimboCheck8->Checked());
    EXPECT_FALSE(Form1->NimboCheck10->Checked());
    EXPECT_TRUE(Form1->NimboCheck2->Checked()) << "outside the group box nothing changes";
}

// A form whose stored description is damaged.
class TDamagedForm : public vcl::TForm {
public:
    using TForm::TForm;
};

TEST(DemoFormReading, DamagedDescriptionRaisesAndLeavesNoForm)
{
    static const std::uint8_t damaged[] = { 'T', 'P', 'F', '0', 6, 'T', 'F', 'o', 'r', 'm', '1', 5, 'F', 'o' };
    win32::RegisterResource("#10", "TDAMAGEDFORM", damaged, sizeof damaged);
    test::VclTestApp app;
    TDamagedForm* form = reinterpret_cast<TDamagedForm*>(1);
    try {
        app.Application().CreateForm(form);
        FAIL() << "no exception";
    } catch (const vcl::EReadError& error) {
        EXPECT_THAT(error.Message(), ::testing::HasSubstr("byte offset 11"));
    }
    EXPECT_EQ(form, nullptr);
    EXPECT_EQ(app.Application().MainForm(), nullptr);
    EXPECT_EQ(app.Application().ComponentCount(), 0);
}

TEST(DemoFormReading, MissingDescriptionRaisesResourceNotFound)
{
    test::VclTestApp app;
    class TUnstoredForm : public vcl::TForm {
    public:
        using TForm::TForm;
    };
    TUnstoredForm* form = nullptr;
    EXPECT_THROW(app.Application().CreateForm(form), vcl::EResNotFound);
    EXPECT_EQ(form, nullptr);
}

} // namespace
