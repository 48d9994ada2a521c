// SPDX-License-Identifier: MIT

#include "platform/win32/Gdi.h"
#include "platform/win32/Platform.h"
#include "platform/win32/User.h"
#include "tests/support/HeadlessHost.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

// The desktop's settings as the Windows-shaped API gives them, and the news
// of a change that top-level windows get.

namespace {

using ::testing::ElementsAre;

// Changes the desktop settings of a headless backend and checks what the density, double-click and
// metrics calls answer afterwards, and which messages the top-level window gets. Tests go through
// Change, which also pumps, so resulting messages are already in the recorder's log when it
// returns. The hook set in the constructor copies each suggested rectangle as it arrives. A frame
// and a child exist throughout, so a message wrongly sent to the child would show up in the log
// too.
class SettingsTest : public ::testing::Test {
protected:
    SettingsTest()
    {
        recorder.React = [this](HWND window, UINT id, WPARAM, LPARAM lParam) -> std::optional<LRESULT> {
            // lParam points to the rectangle only while the message is being handled, so the value
            // is copied and not the pointer.
            if (id == WM_DPICHANGED && lParam)
                suggested.push_back({ window, *reinterpret_cast<const RECT*>(lParam) });
            return std::nullopt;
        };
        // Whatever creating the two windows left waiting is drained and dropped, so a test's log
        // holds only what its own changes cause.
        host.Pump();
        recorder.Clear();
    }

    void Change(const backend::DesktopSettings& settings)
    {
        host.Backend().ChangeSettings(settings);
        host.Pump();
    }

    static backend::DesktopSettings AtDensity(int dpi)
    {
        backend::DesktopSettings settings;
        settings.DotsPerInch = dpi;
        return settings;
    }

    // Declaration order matters: frame and child are built by calls on recorder, and host comes
    // first so that it outlives them all.
    test::HeadlessHost host;
    test::MessageRecorder recorder;
    HWND frame = recorder.CreateTopLevel({ 100, 100, 400, 300 });
    HWND child = recorder.CreateChild(frame, { 10, 10, 50, 30 });
    std::vector<std::pair<HWND, RECT>> suggested;
};

TEST_F(SettingsTest, TheDensityReachesDeviceCapsAndTheDpiFunctions)
{
    HDC screen = GetDC(nullptr);
    EXPECT_EQ(GetDeviceCaps(screen, LOGPIXELSY), 96);
    EXPECT_EQ(GetDpiForSystem(), 96u);
    Change(AtDensity(144));
    // The same screen context, fetched before the change, reports the new density: it is not fixed
    // at GetDC.
    EXPECT_EQ(GetDeviceCaps(screen, LOGPIXELSX), 144);
    EXPECT_EQ(GetDeviceCaps(screen, LOGPIXELSY), 144);
    HDC memory = CreateCompatibleDC(screen);
    EXPECT_EQ(GetDeviceCaps(memory, LOGPIXELSY), 144);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    EXPECT_EQ(GetDpiForSystem(), 144u);
    EXPECT_EQ(GetDpiForWindow(frame), 144u);
    EXPECT_EQ(GetDpiForWindow(child), 144u);
    EXPECT_EQ(GetDpiForWindow(reinterpret_cast<HWND>(0x12345)), 0u);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
}

TEST_F(SettingsTest, DoubleClickLimitsComeFromTheDesktopOrTheDefaults)
{
    EXPECT_EQ(GetDoubleClickTime(), 500u);
    EXPECT_EQ(GetSystemMetrics(SM_CXDOUBLECLK), 4);
    backend::DesktopSettings settings;
    settings.DoubleClickTime = 250;
    settings.DoubleClickDistance = 5;
    Change(settings);
    EXPECT_EQ(GetDoubleClickTime(), 250u);
    // The desktop states a distance and the metric a full width, so 5 becomes 2 * 5 = 10.
    EXPECT_EQ(GetSystemMetrics(SM_CXDOUBLECLK), 10);
    EXPECT_EQ(GetSystemMetrics(SM_CYDOUBLECLK), 10);
    // Settings that name no double-click limits bring the defaults back; the earlier 250 and 5 do
    // not linger.
    Change({});
    EXPECT_EQ(GetDoubleClickTime(), 500u);
    EXPECT_EQ(GetSystemMetrics(SM_CYDOUBLECLK), 4);
}

TEST_F(SettingsTest, ADensityChangeSendsTheSuggestedRectThenPostsSettingChange)
{
    Change(AtDensity(192));
    // Top-level windows only, the density change first.
    EXPECT_THAT(recorder.Sequence({ WM_DPICHANGED, WM_SETTINGCHANGE }),
        ElementsAre(std::pair { frame, WM_DPICHANGED }, std::pair { frame, WM_SETTINGCHANGE }));
    const auto* dpi = &recorder.Log.front();
    for (const auto& logged : recorder.Log)
        if (logged.Id == WM_DPICHANGED)
            dpi = &logged;
    EXPECT_EQ(LOWORD(dpi->WParam), 192);
    EXPECT_EQ(HIWORD(dpi->WParam), 192);
    // 300 x 200 at (100, 100) doubled around its centre (250, 200).
    ASSERT_EQ(suggested.size(), 1u);
    // The doubled size is 600 x 400, so left is 250 - 300 = -50 and right 250 + 300 = 550. The
    // suggestion is not pushed back onto the screen.
    EXPECT_EQ(suggested[0].second.left, -50);
    EXPECT_EQ(suggested[0].second.top, 0);
    EXPECT_EQ(suggested[0].second.right, 550);
    EXPECT_EQ(suggested[0].second.bottom, 400);
}

TEST_F(SettingsTest, OnlyARealChangeIsAnnouncedAndAnimationsSayWhichSetting)
{
    // These settings equal the ones already in force, so nothing is sent.
    Change({});
    EXPECT_TRUE(recorder.Ids(nullptr, { WM_DPICHANGED, WM_SETTINGCHANGE }).empty());
    backend::DesktopSettings still;
    still.Animations = false;
    Change(still);
    EXPECT_THAT(recorder.Ids(nullptr, { WM_DPICHANGED, WM_SETTINGCHANGE }), ElementsAre(WM_SETTINGCHANGE));
    EXPECT_EQ(recorder.Log.back().WParam, SPI_SETCLIENTAREAANIMATION);
}

TEST_F(SettingsTest, ANonsenseDensityFromABackendIsTakenForTheDefault)
{
    Change(AtDensity(0));
    EXPECT_EQ(GetDpiForSystem(), 96u);
    Change(AtDensity(-120));
    EXPECT_EQ(GetDpiForSystem(), 96u);
    // Both values fall back to 96, which was already the density, so there is no change to
    // announce.
    EXPECT_TRUE(recorder.Ids(nullptr, { WM_DPICHANGED }).empty());
}

} // namespace
