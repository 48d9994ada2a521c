#include "platform/win32/Platform.h"
#include "platform/win32/User.h"
#include "tests/support/HeadlessHost.h"

#include <gtest/gtest.h>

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

TEST_F(MessageBoxTest, OnlyOkBoxesAreSupported)
{
    EXPECT_EQ(MessageBoxA(frame, "Text", "Caption", MB_OKCANCEL), 0);
    EXPECT_FALSE(win32::LastErrorText().empty());
    EXPECT_TRUE(IsWindowEnabled(frame));
}

} // namespace
