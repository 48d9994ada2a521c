// SPDX-License-Identifier: MIT

#include "tests/controls/CheckFixture.h"

#include "platform/win32/Platform.h"

#include <gmock/gmock.h>

// A desktop that asks for reduced motion: the hover frame shows at once and
// no pulse window is made, while OnStopShadow keeps its place in the order
// of events; turning animations off in mid-fade or mid-pulse ends them.

namespace {

using namespace test;
using ::testing::ElementsAre;

class ReducedMotionTest : public CheckFixture {
protected:
    ReducedMotionTest()
    {
        check = NewCheck("C", nullptr, 40, 50);
        app.Pump();
    }

    void SetAnimations(bool on)
    {
        backend::DesktopSettings settings = app.Screen().Settings();
        settings.Animations = on;
        app.Screen().ChangeSettings(settings);
        app.Pump();
    }

    std::size_t Overlays()
    {
        std::size_t count = 0;
        for (const auto& window : app.Screen().Windows())
            count += window.Kind == backend::WindowKind::Overlay ? 1 : 0;
        return count;
    }

    TNimboCheck* check;
};

TEST_F(ReducedMotionTest, TheSettingReachesTheSystemParameter)
{
    BOOL animate = FALSE;
    ASSERT_TRUE(SystemParametersInfoA(SPI_GETCLIENTAREAANIMATION, 0, &animate, 0));
    EXPECT_EQ(animate, TRUE);
    SetAnimations(false);
    ASSERT_TRUE(SystemParametersInfoA(SPI_GETCLIENTAREAANIMATION, 0, &animate, 0));
    EXPECT_EQ(animate, FALSE);
    // Only the one action is known; the others fail as unsupported.
    EXPECT_FALSE(SystemParametersInfoA(0x0068, 0, &animate, 0));
    EXPECT_FALSE(SystemParametersInfoA(SPI_GETCLIENTAREAANIMATION, 0, nullptr, 0));
}

TEST_F(ReducedMotionTest, HoverShowsItsFrameAtOnceWithoutAFade)
{
    SetAnimations(false);
    MouseTo(check);
    EXPECT_EQ(check->State(), Nimbocheck::stHover);
    EXPECT_FALSE(check->HoverTimer()->Enabled());
    EXPECT_EQ(check->HoverBitmap(), nullptr);
    EXPECT_EQ(Pixel(check, 2, 2), Rgb(kFrameColors[Nimbocheck::stHover]));
}

TEST_F(ReducedMotionTest, APressMakesNoPulseWindowButStillEndsItsPulseInOrder)
{
    SetAnimations(false);
    MouseTo(check);
    log.clear();
    Press();
    Release();
    EXPECT_THAT(log, ElementsAre("C.MouseDown", "C.Change", "C.Click", "C.Change", "C.StopShadow", "C.MouseUp"));
    EXPECT_EQ(check->ShadowWnd(), nullptr);
    EXPECT_FALSE(check->ShadowTimer()->Enabled());
    EXPECT_EQ(Overlays(), 0u);
    // The keyboard's press: one notice per press there too.
    log.clear();
    KeyPress(VK_SPACE);
    KeyRelease(VK_SPACE);
    EXPECT_EQ(std::count(log.begin(), log.end(), "C.StopShadow"), 1);
    EXPECT_EQ(Overlays(), 0u);
}

TEST_F(ReducedMotionTest, TurningAnimationsOffEndsARunningFadeAndPulse)
{
    MouseTo(check);
    Press();
    Release();
    app.Ticks(3);
    ASSERT_TRUE(check->HoverTimer()->Enabled());
    ASSERT_TRUE(check->ShadowTimer()->Enabled());
    ASSERT_EQ(Overlays(), 1u);
    log.clear();
    SetAnimations(false);
    app.Ticks(1);
    EXPECT_FALSE(check->HoverTimer()->Enabled());
    EXPECT_EQ(check->HoverBitmap(), nullptr);
    EXPECT_FALSE(check->ShadowTimer()->Enabled());
    EXPECT_EQ(check->ShadowWnd(), nullptr);
    EXPECT_EQ(Overlays(), 0u);
    EXPECT_THAT(log, ElementsAre("C.StopShadow"));
    // The fade's end painted the hover frame in full.
    EXPECT_EQ(Pixel(check, 2, 2), Rgb(kFrameColors[Nimbocheck::stHover]));
    app.Ticks(30);
    EXPECT_THAT(log, ElementsAre("C.StopShadow"));
}

} // namespace
