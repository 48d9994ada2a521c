// SPDX-License-Identifier: MIT

#include "demo/Unit1.h"
#include "platform/gfx/Bmp.h"
#include "platform/gfx/Kernels.h"
#include "platform/gfx/Png.h"
#include "platform/win32/Gdi.h"
#include "platform/win32/Icons.h"
#include "platform/win32/Text.h"
#include "tests/vcl/VclTestApp.h"
#include "vcl/Screen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

// The demo form on screens of other densities: read at 96 and scaled, on
// reading and while it runs, so that everything grows together and nothing
// is cut off.

namespace {

using Nimbocheck::TNimboCheck;

struct Stored {
    const char* Name;
    RECT Bounds; // left, top, width, height as stored (at 96 dots per inch), after reading
};

// The children's bounds after reading at 96: the stored values, with the
// height of 13 that a prototype's frames give.
constexpr std::array<Stored, 10> kAt96 { {
    { "NimboCheck1", { 24, 16, 81, 13 } },
    { "NimboCheck2", { 24, 32, 81, 13 } },
    { "NimboCheck3", { 24, 48, 81, 13 } },
    { "GroupBox1", { 8, 72, 121, 81 } },
    { "NimboCheck8", { 16, 20, 81, 13 } },
    { "NimboCheck9", { 16, 36, 81, 13 } },
    { "NimboCheck10", { 16, 52, 81, 13 } },
    { "NimboCheck4", { 176, 24, 81, 13 } },
    { "NimboCheck5", { 176, 56, 89, 13 } },
    { "NimboCheck6", { 176, 88, 100, 20 } },
} };

vcl::TControl* Child(const std::string& name)
{
    return dynamic_cast<vcl::TControl*>(Form1->FindComponent(name));
}

// The side of the glyph at a density: the 13-pixel frame scaled by the
// density itself (the layout follows the text height, which fonts round
// their own way), as the strips' pictures for the density are drawn.
int GlyphSide(int dpi)
{
    return vcl::MulDiv(13, dpi, 96);
}

// A check control's height: the stored one scaled with the layout, or the
// glyph's where that is larger.
int CheckHeight(int scaledHeight, int dpi)
{
    return std::max(scaledHeight, GlyphSide(dpi));
}

SIZE TextSize(vcl::TFont* font, const std::string& text)
{
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(font->Handle()));
    SIZE size {};
    GetTextExtentPoint32A(dc, text.c_str(), int(text.size()), &size);
    SelectObject(dc, old);
    DeleteDC(dc);
    return size;
}

class DensityTest : public ::testing::TestWithParam<int> {
protected:
    explicit DensityTest(int dpi = GetParam())
    {
        SetDensity(dpi);
        app.Application().CreateForm(Form1);
        Form1->Show();
        app.Pump();
    }
    ~DensityTest() override { Form1 = nullptr; }

    void SetDensity(int dpi)
    {
        backend::DesktopSettings settings;
        settings.DotsPerInch = dpi;
        app.Screen().ChangeSettings(settings);
        app.Pump();
    }

    // Every child lies inside its parent's client area; every check control
    // shows its whole glyph and its whole caption.
    void ExpectNothingCutOff()
    {
        for (const Stored& stored : kAt96) {
            SCOPED_TRACE(stored.Name);
            vcl::TControl* child = Child(stored.Name);
            ASSERT_NE(child, nullptr);
            const RECT parent = child->Parent()->ClientRect();
            EXPECT_GE(child->Left(), parent.left);
            EXPECT_GE(child->Top(), parent.top);
            EXPECT_LE(child->Left() + child->Width(), parent.right);
            EXPECT_LE(child->Top() + child->Height(), parent.bottom);
            if (auto* check = dynamic_cast<TNimboCheck*>(child)) {
                EXPECT_LE(check->GlyphHeight(), check->Height());
                const SIZE caption = TextSize(check->Font(), check->Caption());
                EXPECT_LE(caption.cx, check->Width() - check->GlyphWidth());
                EXPECT_LE(caption.cy, check->Height());
            }
        }
    }

    test::VclTestApp app;
};

TEST_P(DensityTest, TheFormIsReadScaledForTheScreen)
{
    const int dpi = GetParam();
    EXPECT_EQ(vcl::Screen->PixelsPerInch(), dpi);
    EXPECT_EQ(Form1->PixelsPerInch(), dpi);
    // The form's font first grows with the density, then the layout with
    // the text height that font has here.
    EXPECT_EQ(Form1->Font()->Height(), vcl::MulDiv(-11, dpi, 96));
    const int textHeight = Form1->ActualTextHeight();
    EXPECT_NEAR(double(textHeight) / 13, dpi / 96.0, 0.16);
    const auto scaled = [&](int v) { return vcl::MulDiv(v, textHeight, 13); };
    EXPECT_EQ(Form1->ClientWidth(), scaled(305));
    EXPECT_EQ(Form1->ClientHeight(), scaled(161));
    for (const Stored& stored : kAt96) {
        SCOPED_TRACE(stored.Name);
        vcl::TControl* child = Child(stored.Name);
        ASSERT_NE(child, nullptr);
        EXPECT_EQ(child->Left(), scaled(stored.Bounds.left));
        EXPECT_EQ(child->Top(), scaled(stored.Bounds.top));
        EXPECT_EQ(child->Width(), scaled(stored.Bounds.right));
        if (!dynamic_cast<TNimboCheck*>(child)) {
            EXPECT_EQ(child->Height(), scaled(stored.Bounds.bottom));
        }
        if (auto* check = dynamic_cast<TNimboCheck*>(child)) {
            // The caption font grows with the control, the glyph with the
            // density; the control holds the whole glyph.
            EXPECT_EQ(check->Height(), CheckHeight(scaled(stored.Bounds.bottom), dpi));
            EXPECT_EQ(check->Font()->Height(), scaled(-11));
            EXPECT_EQ(check->GlyphWidth(), GlyphSide(dpi));
            EXPECT_EQ(check->GlyphHeight(), GlyphSide(dpi));
            EXPECT_EQ(check->ImageHeight(), 13); // the strip's frames stay what they are
        }
    }
    ExpectNothingCutOff();
}

TEST_P(DensityTest, TheGlyphIsPaintedAtItsScaledSize)
{
    TNimboCheck* check = Form1->NimboCheck4;
    const int glyph = check->GlyphWidth();
    const gfx::Color face = app.Host().PresentedPixel(check->WindowHandle(), { check->Width() - 1, 0 });
    // The glyph's last column is its frame's border, not the face around it;
    // the column after it is the face (the caption is centred far to the right).
    EXPECT_NE(app.Host().PresentedPixel(check->WindowHandle(), { glyph - 1, glyph / 2 }), face);
    EXPECT_EQ(app.Host().PresentedPixel(check->WindowHandle(), { glyph, glyph / 2 }), face);
}

// Every glyph is skingen's drawing for the density, pixel for pixel: the
// strip's own picture at 96, the picture of its density set beyond, in the
// look each control has (its state's frame, the mark over it when checked).
TEST_P(DensityTest, EveryGlyphIsTheStripDrawnForTheDensity)
{
    const int dpi = GetParam();
    for (const Stored& stored : kAt96) {
        auto* check = dynamic_cast<TNimboCheck*>(Child(stored.Name));
        if (!check)
            continue;
        SCOPED_TRACE(stored.Name);
        const TNimboCheck* owner = check->Prototype() ? check->Prototype() : check;
        const std::string base = std::string(NIMBO_SOURCE_DIR) + "/demo/skins/" + owner->Name();
        std::ifstream file(dpi == 96 ? base + ".bmp" : base + "-" + std::to_string(dpi) + "dpi.png", std::ios::binary);
        ASSERT_TRUE(file);
        const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        const gfx::Bitmap strip = dpi == 96 ? gfx::DecodeBmp(bytes) : gfx::DecodePng(bytes, 1024);
        const int side = strip.Width();
        ASSERT_EQ(check->GlyphWidth(), side);
        ASSERT_EQ(check->GlyphHeight(), side);
        const int top = (check->Height() - side) / 2;
        int differing = 0;
        for (int y = 0; y < side; ++y) {
            for (int x = 0; x < side; ++x) {
                gfx::Color expected = strip.Pixel(x, int(check->State()) * side + y) | 0xFF000000u;
                if (check->Checked())
                    expected = gfx::BlendPremultiplied(expected, strip.Pixel(x, 5 * side + y), 255);
                const gfx::Color shown = app.Host().PresentedPixel(check->WindowHandle(), { x, top + y });
                differing += (shown & 0x00FFFFFF) != (expected & 0x00FFFFFF) ? 1 : 0;
            }
        }
        EXPECT_EQ(differing, 0) << "pixels of the glyph differ from the drawing";
    }
}

INSTANTIATE_TEST_SUITE_P(Densities, DensityTest, ::testing::Values(96, 120, 144, 192, 288),
    [](const ::testing::TestParamInfo<int>& info) { return std::to_string(info.param) + "dpi"; });

class DensityChangeTest : public DensityTest {
protected:
    DensityChangeTest()
        : DensityTest(96)
    {
    }
};

TEST_F(DensityChangeTest, ARunningFormRescalesInPlaceAndComesBackWhole)
{
    RECT before {};
    ASSERT_TRUE(GetWindowRect(Form1->WindowHandle(), &before));
    SetDensity(192);
    // As if it had been read at 192: the font by the density, the layout by
    // the text height that font has.
    EXPECT_EQ(Form1->PixelsPerInch(), 192);
    EXPECT_EQ(Form1->Font()->Height(), -22);
    const int textHeight = Form1->ActualTextHeight();
    const auto scaled = [&](int v) { return vcl::MulDiv(v, textHeight, 13); };
    EXPECT_EQ(Form1->ClientWidth(), scaled(305));
    EXPECT_EQ(Form1->ClientHeight(), scaled(161));
    RECT after {};
    ASSERT_TRUE(GetWindowRect(Form1->WindowHandle(), &after));
    EXPECT_NEAR((after.left + after.right) / 2, (before.left + before.right) / 2, 1);
    EXPECT_NEAR((after.top + after.bottom) / 2, (before.top + before.bottom) / 2, 1);
    for (const Stored& stored : kAt96) {
        SCOPED_TRACE(stored.Name);
        vcl::TControl* child = Child(stored.Name);
        EXPECT_EQ(child->Left(), scaled(stored.Bounds.left));
        EXPECT_EQ(child->Top(), scaled(stored.Bounds.top));
        EXPECT_EQ(child->Width(), scaled(stored.Bounds.right));
        const bool isCheck = dynamic_cast<TNimboCheck*>(child) != nullptr;
        EXPECT_EQ(
            child->Height(), isCheck ? CheckHeight(scaled(stored.Bounds.bottom), 192) : scaled(stored.Bounds.bottom));
        if (auto* check = dynamic_cast<TNimboCheck*>(child)) {
            EXPECT_EQ(check->Font()->Height(), scaled(-11));
            EXPECT_EQ(check->GlyphHeight(), GlyphSide(192));
        }
    }
    ExpectNothingCutOff();
    // The window itself has the new size on the screen.
    const auto native = app.Screen().Window(app.Host().Native(Form1->WindowHandle()));
    ASSERT_TRUE(native);
    EXPECT_EQ(native->Bounds.Width, scaled(305));
    EXPECT_EQ(native->Bounds.Height, scaled(161));

    SetDensity(96);
    EXPECT_EQ(Form1->ClientWidth(), 305);
    EXPECT_EQ(Form1->ClientHeight(), 161);
    for (const Stored& stored : kAt96) {
        SCOPED_TRACE(stored.Name);
        vcl::TControl* child = Child(stored.Name);
        EXPECT_EQ(child->Left(), stored.Bounds.left);
        EXPECT_EQ(child->Top(), stored.Bounds.top);
        EXPECT_EQ(child->Width(), stored.Bounds.right);
        EXPECT_EQ(child->Height(), stored.Bounds.bottom);
    }
    EXPECT_EQ(Form1->NimboCheck1->GlyphHeight(), 13);
    EXPECT_EQ(Form1->NimboCheck1->Font()->Height(), -11);
}

// A running form taken through a series of densities and back to the one it
// started at: it ends exactly as it started, whatever the densities in
// between (where a text height of a few pixels rounds a lot away), and its
// window keeps its centre at every step.
struct RoundTrip {
    const char* name;
    int start;
    std::vector<int> path; // the densities in turn; the start follows the last
    int repeats; // how often the whole path is taken
};

class DensityRoundTrip : public ::testing::TestWithParam<RoundTrip> {
protected:
    ~DensityRoundTrip() override { Form1 = nullptr; }

    void SetDensity(int dpi)
    {
        backend::DesktopSettings settings;
        settings.DotsPerInch = dpi;
        app.Screen().ChangeSettings(settings);
        app.Pump();
    }

    RECT WindowRect() const
    {
        RECT r {};
        EXPECT_TRUE(GetWindowRect(Form1->WindowHandle(), &r));
        return r;
    }

    test::VclTestApp app;
};

TEST_P(DensityRoundTrip, TheFormComesBackAsItWasAndKeepsItsCentre)
{
    const RoundTrip& trip = GetParam();
    SetDensity(trip.start);
    app.Application().CreateForm(Form1);
    Form1->Show();
    app.Pump();

    // Everything the densities in between could bend: the client size, the
    // form's font, and each child's bounds, font and glyph.
    struct ChildState {
        RECT bounds;
        int fontHeight;
        int glyphWidth;
        int glyphHeight;
    };
    const auto childStates = [] {
        std::vector<ChildState> states;
        for (const Stored& stored : kAt96) {
            vcl::TControl* child = Child(stored.Name);
            ChildState state { child->BoundsRect(), child->Font()->Height(), 0, 0 };
            if (auto* check = dynamic_cast<TNimboCheck*>(child)) {
                state.glyphWidth = check->GlyphWidth();
                state.glyphHeight = check->GlyphHeight();
            }
            states.push_back(state);
        }
        return states;
    };
    const int clientWidth = Form1->ClientWidth();
    const int clientHeight = Form1->ClientHeight();
    const int fontHeight = Form1->Font()->Height();
    const std::vector<ChildState> children = childStates();
    const RECT window = WindowRect();
    // Doubled, so that a centre between two pixels is exact.
    const int centreX2 = window.left + window.right;
    const int centreY2 = window.top + window.bottom;
    if (trip.start == 96) {
        ASSERT_EQ(clientWidth, 305);
        ASSERT_EQ(clientHeight, 161);
    }

    for (int round = 0; round < trip.repeats; ++round) {
        std::vector<int> densities = trip.path;
        densities.push_back(trip.start);
        for (const int dpi : densities) {
            SCOPED_TRACE("round " + std::to_string(round + 1) + ", at " + std::to_string(dpi) + " dpi");
            SetDensity(dpi);
            ASSERT_EQ(Form1->PixelsPerInch(), dpi);
            // At every step the form is as if it had been read there: the
            // stored layout scaled once, by the text height of the font
            // scaled once.
            EXPECT_EQ(Form1->Font()->Height(), vcl::MulDiv(-11, dpi, 96));
            const int textHeight = Form1->ActualTextHeight();
            const auto scaled = [&](int v) { return vcl::MulDiv(v, textHeight, 13); };
            EXPECT_EQ(Form1->ClientWidth(), scaled(305));
            EXPECT_EQ(Form1->ClientHeight(), scaled(161));
            for (const Stored& stored : kAt96) {
                SCOPED_TRACE(stored.Name);
                const vcl::TControl* child = Child(stored.Name);
                EXPECT_EQ(child->Left(), scaled(stored.Bounds.left));
                EXPECT_EQ(child->Top(), scaled(stored.Bounds.top));
                EXPECT_EQ(child->Width(), scaled(stored.Bounds.right));
                const bool isCheck = dynamic_cast<const TNimboCheck*>(child) != nullptr;
                EXPECT_EQ(child->Height(),
                    isCheck ? CheckHeight(scaled(stored.Bounds.bottom), dpi) : scaled(stored.Bounds.bottom));
                if (auto* check = dynamic_cast<const TNimboCheck*>(child)) {
                    EXPECT_EQ(check->Font()->Height(), scaled(-11));
                    EXPECT_EQ(check->GlyphHeight(), GlyphSide(dpi));
                }
            }
            const RECT now = WindowRect();
            EXPECT_NEAR(now.left + now.right, centreX2, 2) << "the centre moved sideways by more than a pixel";
            EXPECT_NEAR(now.top + now.bottom, centreY2, 2) << "the centre moved up or down by more than a pixel";
        }
        SCOPED_TRACE("back at " + std::to_string(trip.start) + " dpi after round " + std::to_string(round + 1));
        EXPECT_EQ(Form1->ClientWidth(), clientWidth);
        EXPECT_EQ(Form1->ClientHeight(), clientHeight);
        EXPECT_EQ(Form1->Font()->Height(), fontHeight);
        const std::vector<ChildState> states = childStates();
        for (std::size_t i = 0; i < kAt96.size(); ++i) {
            SCOPED_TRACE(kAt96[i].Name);
            EXPECT_EQ(states[i].bounds.left, children[i].bounds.left);
            EXPECT_EQ(states[i].bounds.top, children[i].bounds.top);
            EXPECT_EQ(states[i].bounds.right, children[i].bounds.right);
            EXPECT_EQ(states[i].bounds.bottom, children[i].bounds.bottom);
            EXPECT_EQ(states[i].fontHeight, children[i].fontHeight);
            EXPECT_EQ(states[i].glyphWidth, children[i].glyphWidth);
            EXPECT_EQ(states[i].glyphHeight, children[i].glyphHeight);
        }
        // The window itself is where and as large as it was.
        const RECT now = WindowRect();
        EXPECT_EQ(now.left, window.left);
        EXPECT_EQ(now.top, window.top);
        EXPECT_EQ(now.right, window.right);
        EXPECT_EQ(now.bottom, window.bottom);
    }
}

INSTANTIATE_TEST_SUITE_P(Densities, DensityRoundTrip,
    ::testing::Values(RoundTrip { "Via24", 96, { 24 }, 1 }, RoundTrip { "Via30", 96, { 30 }, 1 },
        RoundTrip { "Via120", 96, { 120 }, 1 }, RoundTrip { "Via144", 96, { 144 }, 1 },
        RoundTrip { "Via192", 96, { 192 }, 1 }, RoundTrip { "Via24FiveTimes", 96, { 24 }, 5 },
        RoundTrip { "UpAndDownTheScale", 96, { 24, 192, 30, 144, 72, 120 }, 3 },
        RoundTrip { "From144Via24", 144, { 24 }, 1 }, RoundTrip { "From192Via96And30", 192, { 96, 30 }, 2 }),
    [](const ::testing::TestParamInfo<RoundTrip>& info) { return std::string(info.param.name); });

// Desktops draw icons larger on a denser screen: the program's icon, loaded
// there, offers its sizes up to the first that covers 64 pixels at 96 dots
// per inch, and larger ones are not even decoded.
TEST(DemoIconDensity, TheIconGoesAsLargeAsTheDesktopDrawsIt)
{
    const struct {
        int dpi;
        std::vector<int> sides;
    } cases[] = {
        { 96, { 16, 22, 24, 32, 48, 64 } },
        { 120, { 16, 22, 24, 32, 48, 64, 128 } },
        { 144, { 16, 22, 24, 32, 48, 64, 128 } },
        { 192, { 16, 22, 24, 32, 48, 64, 128 } },
        { 288, { 16, 22, 24, 32, 48, 64, 128, 256 } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dpi);
        test::HeadlessHost host;
        backend::DesktopSettings settings;
        settings.DotsPerInch = c.dpi;
        host.Backend().ChangeSettings(settings);
        host.Pump();
        const HICON icon = LoadIconA(nullptr, "MAINICON");
        ASSERT_NE(icon, nullptr);
        test::MessageRecorder recorder;
        const HWND window = recorder.CreateTopLevel({ 0, 0, 50, 50 }, WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU);
        SendMessageA(window, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon));
        ShowWindow(window, SW_SHOW);
        const auto info = host.Backend().Window(host.Native(window));
        ASSERT_TRUE(info);
        std::vector<int> sides;
        for (const gfx::Size size : info->IconSizes)
            sides.push_back(size.Width);
        EXPECT_EQ(sides, c.sides);
        DestroyWindow(window);
        DestroyIcon(icon);
    }
}

// The window's icon follows the density while the program runs: shown at
// 96 dots per inch it offers the sizes up to 64, and when the desktop goes
// to 288 the open window is given the larger ones too, and back again. An
// icon set after the window opened reaches it at once.
TEST(DemoIconDensity, AnOpenWindowsIconFollowsTheDensityAndALaterIcon)
{
    test::HeadlessHost host;
    const auto setDensity = [&](int dpi) {
        backend::DesktopSettings settings;
        settings.DotsPerInch = dpi;
        host.Backend().ChangeSettings(settings);
        host.Pump();
    };
    const HICON icon = LoadIconA(nullptr, "MAINICON");
    ASSERT_NE(icon, nullptr);
    test::MessageRecorder recorder;
    const HWND window = recorder.CreateTopLevel({ 0, 0, 50, 50 }, WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU);
    ShowWindow(window, SW_SHOW);
    const auto sides = [&] {
        std::vector<int> out;
        const auto info = host.Backend().Window(host.Native(window));
        for (const gfx::Size size : info->IconSizes)
            out.push_back(size.Width);
        return out;
    };
    EXPECT_TRUE(sides().empty());
    SendMessageA(window, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon));
    EXPECT_EQ(sides(), (std::vector { 16, 22, 24, 32, 48, 64 }));
    setDensity(288);
    EXPECT_EQ(sides(), (std::vector { 16, 22, 24, 32, 48, 64, 128, 256 }));
    const gfx::Bitmap* large = host.Backend().Icon(host.Native(window), { 256, 256 });
    ASSERT_NE(large, nullptr);
    EXPECT_EQ(*large, *win32::IconImages(icon).back().Pixels());
    setDensity(96);
    EXPECT_EQ(sides(), (std::vector { 16, 22, 24, 32, 48, 64 }));
    SendMessageA(window, WM_SETICON, ICON_BIG, 0);
    EXPECT_TRUE(sides().empty());
    DestroyWindow(window);
    DestroyIcon(icon);
}

// The build stores the theme's pictures up to 64 pixels uncompressed and the
// larger ones as PNG; either way the program gets them pixel for pixel.
TEST(DemoIconDensity, EverySizeIsTheThemePicture)
{
    test::HeadlessHost host;
    backend::DesktopSettings settings;
    settings.DotsPerInch = 288; // every size is wanted
    host.Backend().ChangeSettings(settings);
    host.Pump();
    const HICON icon = LoadIconA(nullptr, "MAINICON");
    ASSERT_NE(icon, nullptr);
    const std::span<const wnd::IconImage> images = win32::IconImages(icon);
    ASSERT_EQ(images.size(), 8u);
    for (const wnd::IconImage& image : images.subspan(1)) { // the first is MainIcon.ico's own 32 x 32
        const std::string side = std::to_string(image.Side());
        SCOPED_TRACE(side);
        std::ifstream file(NIMBO_SOURCE_DIR "/demo/icons/" + side + "x" + side + ".png", std::ios::binary);
        ASSERT_TRUE(file);
        const std::vector<std::uint8_t> png((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        ASSERT_NE(image.Pixels(), nullptr);
        EXPECT_TRUE(*image.Pixels() == gfx::DecodePng(png, 256));
    }
    DestroyIcon(icon);
}

} // namespace
