// SPDX-License-Identifier: MIT

#include "platform/win32/Gdi.h"
#include "platform/win32/Platform.h"
#include "platform/win32/Text.h"
#include "platform/win32/User.h"
#include "tests/support/HeadlessHost.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <optional>
#include <string>

namespace {

using Info = backend::HeadlessBackend::WindowInfo;

std::optional<Info> FindBox(backend::HeadlessBackend& backend)
{
    for (const Info& info : backend.Windows()) {
        if (info.ClassName == "NimboMessageBox" && info.Visible)
            return info;
    }
    return std::nullopt;
}

// A program's frame, active, under which a box opens.
class MessageBoxTest : public ::testing::Test {
protected:
    MessageBoxTest() { host.Pump(); }

    // Runs a box; the first time its loop would wait, `act` sees the box and
    // may give it input. Returns MessageBoxA's result.
    int Run(std::function<void(const Info&)> act)
    {
        int idle = 0;
        host.Backend().SetIdleHandler([&] {
            if (++idle > 1)
                return; // nothing more: a box still open then makes the wait fail instead of hang
            const auto box = FindBox(host.Backend());
            ASSERT_TRUE(box);
            seenBox = box;
            frameEnabledDuringBox = IsWindowEnabled(frame) != FALSE;
            act(*box);
        });
        const int result = MessageBoxA(frame, "First line\nSecond line", "Caption", MB_OK | MB_ICONERROR);
        host.Backend().SetIdleHandler(nullptr);
        return result;
    }

    test::HeadlessHost host;
    test::MessageRecorder recorder;
    HWND frame = recorder.CreateTopLevel({ 100, 100, 400, 300 });
    std::optional<Info> seenBox;
    bool frameEnabledDuringBox = true;
};

struct Closing {
    const char* name;
    std::function<void(backend::HeadlessBackend&, const Info&)> act;
};

class MessageBoxClosing : public MessageBoxTest, public ::testing::WithParamInterface<Closing> { };

TEST_P(MessageBoxClosing, ClosesReturnsOkAndTheOuterLoopGoesOn)
{
    EXPECT_EQ(Run([&](const Info& box) { GetParam().act(host.Backend(), box); }), IDOK);
    ASSERT_TRUE(seenBox);
    EXPECT_EQ(seenBox->Title, "Caption");
    EXPECT_FALSE(frameEnabledDuringBox);
    EXPECT_FALSE(FindBox(host.Backend()));
    EXPECT_TRUE(IsWindowEnabled(frame));
    EXPECT_EQ(GetActiveWindow(), frame);

    recorder.Clear();
    PostMessageA(frame, WM_USER, 0, 0);
    host.Pump();
    EXPECT_EQ(recorder.Count(frame, WM_USER), 1);
}

void Key(backend::HeadlessBackend& backend, int key)
{
    backend.PressKey(std::uint16_t(key));
    backend.ReleaseKey(std::uint16_t(key));
}

INSTANTIATE_TEST_SUITE_P(Ways, MessageBoxClosing,
    ::testing::Values(Closing { "Enter", [](backend::HeadlessBackend& b, const Info&) { Key(b, VK_RETURN); } },
        Closing { "Space", [](backend::HeadlessBackend& b, const Info&) { Key(b, VK_SPACE); } },
        Closing { "Escape", [](backend::HeadlessBackend& b, const Info&) { Key(b, VK_ESCAPE); } },
        Closing { "ClickOk",
            [](backend::HeadlessBackend& b, const Info& box) {
                // The OK button sits centred at the bottom, 12 pixels above the edge.
                b.Click({ box.Bounds.X + box.Bounds.Width / 2, box.Bounds.Bottom() - 12 - 11 });
            } },
        Closing { "CloseButton", [](backend::HeadlessBackend& b, const Info& box) { b.RequestClose(box.Id); } }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MessageBoxTest, AsksForADialogThatBelongsToItsFrame)
{
    Run([&](const Info&) { Key(host.Backend(), VK_RETURN); });
    ASSERT_TRUE(seenBox);
    EXPECT_TRUE(seenBox->Dialog);
    EXPECT_EQ(seenBox->Owner, host.Native(frame));
    // The frame it belongs to is a window of the program's own.
    const auto owner = host.Backend().Window(host.Native(frame));
    ASSERT_TRUE(owner);
    EXPECT_FALSE(owner->Dialog);
    EXPECT_EQ(owner->Owner, backend::kNoWindow);
}

TEST_F(MessageBoxTest, InputForTheDisabledFrameIsIgnoredWhileTheBoxRuns)
{
    EXPECT_THROW(Run([&](const Info&) {
        host.Click(frame, { 5, 5 });
        host.Backend().RequestClose(host.Native(frame));
    }),
        backend::BackendError); // the box stays open, so its loop has nothing left to wait for
    EXPECT_EQ(recorder.Count(frame, WM_LBUTTONDOWN), 0);
    EXPECT_EQ(recorder.Count(frame, WM_CLOSE), 0);
    EXPECT_TRUE(IsWindow(frame));
    EXPECT_TRUE(IsWindowEnabled(frame)); // given back even though the loop ended in an exception
}

TEST_F(MessageBoxTest, AQuitDuringTheBoxEndsItAndReachesTheOuterLoop)
{
    EXPECT_EQ(Run([](const Info&) { PostQuitMessage(5); }), IDOK);
    EXPECT_FALSE(FindBox(host.Backend()));
    MSG message {};
    ASSERT_TRUE(PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(message.message, UINT(WM_QUIT));
    EXPECT_EQ(message.wParam, 5u);
}

TEST_F(MessageBoxTest, AnEndRequestEndsTheBoxAndThenClosesItsFrame)
{
    std::optional<bool> enabledAtClose;
    recorder.React = [&](HWND window, UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (window == frame && message == WM_CLOSE)
            enabledAtClose = IsWindowEnabled(frame) != FALSE;
        return std::nullopt;
    };
    EXPECT_EQ(Run([&](const Info&) { host.Backend().RequestEnd(); }), IDOK);
    EXPECT_FALSE(FindBox(host.Backend()));
    EXPECT_FALSE(enabledAtClose) << "the frame's close waits for the outer loop";

    host.Pump();
    EXPECT_EQ(recorder.Count(frame, WM_CLOSE), 1);
    EXPECT_EQ(enabledAtClose, std::optional<bool>(true));
    EXPECT_FALSE(IsWindow(frame));
}

TEST_F(MessageBoxTest, DrawsTheErrorIconAndTheButton)
{
    gfx::Bitmap shown;
    Run([&](const Info& box) {
        shown = *host.Backend().Presented(box.Id);
        Key(host.Backend(), VK_RETURN);
    });
    ASSERT_FALSE(shown.IsEmpty());
    constexpr int kIconLeft = 12;
    constexpr int kIconTop = 12;
    const gfx::Color red = gfx::MakeColor(232, 17, 35);
    const gfx::Color white = gfx::MakeColor(255, 255, 255);
    EXPECT_EQ(shown.Pixel(kIconLeft + 16, kIconTop + 16), white) << "the cross's centre";
    EXPECT_EQ(shown.Pixel(kIconLeft + 16, kIconTop + 4), red) << "the disc above the cross";
    EXPECT_EQ(shown.Pixel(kIconLeft + 4, kIconTop + 16), red) << "the disc left of the cross";
    EXPECT_EQ(shown.Pixel(kIconLeft, kIconTop), white) << "outside the disc: the window colour";
    int darkTextPixels = 0;
    for (int y = kIconTop; y < kIconTop + 32; ++y) {
        for (int x = kIconLeft + 32 + 12; x < shown.Width() - 12; ++x)
            darkTextPixels += gfx::RedOf(shown.Pixel(x, y)) < 96 ? 1 : 0;
    }
    EXPECT_GT(darkTextPixels, 20) << "the two lines of text beside the icon";
    const int buttonTop = shown.Height() - 12 - 23;
    EXPECT_EQ(shown.Pixel(shown.Width() / 2, buttonTop), gfx::MakeColor(0, 120, 215)) << "the button's border";
    EXPECT_EQ(shown.Pixel(shown.Width() / 2 - 30, buttonTop + 3), gfx::MakeColor(225, 225, 225)) << "the button's face";
}

// The text height of the box's font at a density: the dialog font of 8
// points, whose height grows with the density.
int TextHeightAt(int dpi)
{
    LOGFONTA logFont {};
    logFont.lfHeight = -((11 * dpi + 48) / 96);
    std::strcpy(logFont.lfFaceName, "MS Sans Serif");
    const HFONT font = CreateFontIndirectA(&logFont);
    const HDC dc = CreateCompatibleDC(nullptr);
    const HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(font));
    TEXTMETRICA metrics {};
    GetTextMetricsA(dc, &metrics);
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(reinterpret_cast<HGDIOBJ>(font));
    return metrics.tmHeight;
}

// The smallest rectangle of the pixels that pass a test, within an area.
RECT Extent(const gfx::Bitmap& shown, RECT area, const std::function<bool(gfx::Color)>& wanted)
{
    RECT found { area.right, area.bottom, area.left, area.top };
    for (int y = area.top; y < area.bottom; ++y) {
        for (int x = area.left; x < area.right; ++x) {
            if (!wanted(shown.Pixel(x, y)))
                continue;
            found.left = std::min<LONG>(found.left, x);
            found.top = std::min<LONG>(found.top, y);
            found.right = std::max<LONG>(found.right, x + 1);
            found.bottom = std::max<LONG>(found.bottom, y + 1);
        }
    }
    return found;
}

// The box on screens of several densities, fractional ones included: font,
// icon, margins, button and the whole box grow by the ratio of the font's
// text heights, as a form does, so that the text fits and stays crisp.
class MessageBoxDensity : public MessageBoxTest, public ::testing::WithParamInterface<int> {
protected:
    MessageBoxDensity()
    {
        backend::DesktopSettings settings;
        settings.DotsPerInch = GetParam();
        host.Backend().ChangeSettings(settings);
        host.Pump();
    }
};

TEST_P(MessageBoxDensity, EverythingGrowsWithTheTextAndNothingIsCutOff)
{
    const int dpi = GetParam();
    const int textHeight = TextHeightAt(dpi);
    const int baseTextHeight = TextHeightAt(96);
    ASSERT_EQ(baseTextHeight, 13);
    EXPECT_NEAR(double(textHeight) / baseTextHeight, dpi / 96.0, 0.1);
    const auto scaled = [&](int value) { return (value * textHeight + baseTextHeight / 2) / baseTextHeight; };

    gfx::Bitmap shown;
    Run([&](const Info& box) {
        shown = *host.Backend().Presented(box.Id);
        Key(host.Backend(), VK_RETURN);
    });
    ASSERT_FALSE(shown.IsEmpty());
    const int width = shown.Width();
    const int height = shown.Height();
    const int margin = scaled(12);

    // The icon: its disc spans the scaled icon size at the scaled margin.
    const gfx::Color red = gfx::MakeColor(232, 17, 35);
    const RECT icon = Extent(shown, { 0, 0, width, height }, [&](gfx::Color c) { return c == red; });
    EXPECT_NEAR(icon.left, margin, 1);
    EXPECT_NEAR(icon.top, margin, 1);
    EXPECT_NEAR(icon.right - icon.left, scaled(32), 2);
    EXPECT_NEAR(icon.bottom - icon.top, scaled(32), 2);

    // The button: its border at the bottom, centred, of the scaled size.
    const gfx::Color border = gfx::MakeColor(0, 120, 215);
    const RECT button = Extent(shown, { 0, 0, width, height }, [&](gfx::Color c) { return c == border; });
    EXPECT_EQ(button.right - button.left, scaled(75));
    EXPECT_EQ(button.bottom - button.top, scaled(23));
    EXPECT_EQ(height - button.bottom, margin);
    EXPECT_NEAR(button.left, width - button.right, 1);

    // The text: two lines of the font's height beside the icon, wholly
    // inside the box with a margin to its right edge and above the footer.
    const auto dark = [](gfx::Color c) { return gfx::RedOf(c) < 96 && gfx::GreenOf(c) < 96; };
    const RECT text = Extent(shown, { icon.right, 0, width, button.top - margin }, dark);
    EXPECT_GE(text.left, icon.right + margin - 1);
    EXPECT_LE(text.right, width - margin);
    EXPECT_GE(text.top, margin);
    EXPECT_GT(text.bottom - text.top, textHeight) << "two lines";
    EXPECT_LE(text.bottom - text.top, 2 * textHeight);
    EXPECT_GE(text.right - text.left, scaled(40)) << "\"Second line\" is wide at any density";
    // Nothing dark on the box's edges, where it would be cut.
    for (const RECT edge : { RECT { 0, 0, width, 1 }, RECT { 0, 0, 1, height }, RECT { width - 1, 0, width, height },
             RECT { 0, height - 1, width, height } }) {
        const RECT found = Extent(shown, edge, dark);
        EXPECT_TRUE(found.left >= found.right) << "dark pixels at " << found.left << "," << found.top;
    }

    // The button's label: dark pixels inside the face, clear of the border.
    const RECT label = Extent(shown, button, dark);
    EXPECT_GT(label.left, button.left + 1);
    EXPECT_LT(label.right, button.right - 1);
    EXPECT_GT(label.top, button.top + 1);
    EXPECT_LT(label.bottom, button.bottom - 1);
    EXPECT_GE(label.bottom - label.top, textHeight / 2) << "the label's font grows too";

    // The whole box: at least the scaled minimum width.
    EXPECT_GE(width, scaled(180));
}

// A density change while the box is open lays it out again, about its centre.
TEST_F(MessageBoxTest, ADensityChangeWhileOpenRescalesTheBox)
{
    std::vector<gfx::Rect> bounds;
    int idle = 0;
    host.Backend().SetIdleHandler([&] {
        const auto box = FindBox(host.Backend());
        ASSERT_TRUE(box);
        bounds.push_back(box->Bounds);
        if (++idle == 1) {
            backend::DesktopSettings settings;
            settings.DotsPerInch = 192;
            host.Backend().ChangeSettings(settings);
        } else if (idle == 2) {
            Key(host.Backend(), VK_RETURN);
        }
    });
    EXPECT_EQ(MessageBoxA(frame, "First line\nSecond line", "Caption", MB_OK | MB_ICONERROR), IDOK);
    host.Backend().SetIdleHandler(nullptr);
    ASSERT_EQ(bounds.size(), 2u);
    const double ratio = double(TextHeightAt(192)) / TextHeightAt(96);
    EXPECT_NEAR(bounds[1].Width, bounds[0].Width * ratio, 2);
    EXPECT_NEAR(bounds[1].Height, bounds[0].Height * ratio, 2);
    EXPECT_NEAR(bounds[1].X + bounds[1].Width / 2, bounds[0].X + bounds[0].Width / 2, 1);
    EXPECT_NEAR(bounds[1].Y + bounds[1].Height / 2, bounds[0].Y + bounds[0].Height / 2, 1);
}

INSTANTIATE_TEST_SUITE_P(Densities, MessageBoxDensity, ::testing::Values(96, 120, 144, 192),
    [](const auto& info) { return std::to_string(info.param) + "dpi"; });

TEST_F(MessageBoxTest, OnlyOkBoxesAreSupported)
{
    EXPECT_EQ(MessageBoxA(frame, "Text", "Caption", MB_OKCANCEL), 0);
    EXPECT_FALSE(win32::LastErrorText().empty());
    EXPECT_TRUE(IsWindowEnabled(frame));
}

} // namespace
