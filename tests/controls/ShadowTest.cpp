// SPDX-License-Identifier: MIT

#include "tests/controls/CheckFixture.h"

#include "platform/win32/Platform.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <array>

namespace {

using namespace test;
using namespace Nimbocheck;

class ShadowTest : public CheckFixture {
protected:
    ShadowTest()
    {
        check = NewCheck("C", nullptr, 40, 50);
        app.Pump();
    }

    void Toggle()
    {
        MouseTo(check);
        Press();
        Release();
    }

    std::optional<backend::HeadlessBackend::WindowInfo> PulseWindow()
    {
        if (!check->ShadowWnd())
            return std::nullopt;
        return app.Screen().Window(win32::NativeWindowOf(check->ShadowWnd()));
    }

    TNimboCheck* check;
};

TEST_F(ShadowTest, FullPulseFollowsTheCourseTableForThirteenPixelFrames)
{
    struct Step {
        int alpha; // the counter after the tick
        int opacity; // the window's constant alpha
        int margin;
    };
    const Step course[20] = { { 245, 190, 1 }, { 235, 180, 1 }, { 225, 170, 2 }, { 215, 160, 2 }, { 205, 150, 2 },
        { 195, 140, 2 }, { 185, 130, 2 }, { 175, 120, 2 }, { 165, 110, 2 }, { 155, 100, 2 }, { 145, 90, 3 },
        { 135, 80, 3 }, { 125, 70, 3 }, { 115, 60, 3 }, { 105, 50, 4 }, { 95, 40, 4 }, { 85, 30, 5 }, { 75, 20, 6 },
        { 65, 10, 7 }, { 55, 0, 8 } };
    Toggle();
    log.clear();
    ASSERT_NE(check->ShadowWnd(), nullptr);
    auto pulse = PulseWindow();
    ASSERT_TRUE(pulse);
    EXPECT_EQ(pulse->Title, "Shadow");
    EXPECT_EQ(pulse->ClassName, "ShadowClass");
    EXPECT_EQ(pulse->Kind, backend::WindowKind::Overlay);
    const POINT origin = check->ClientToScreen({ 0, 0 });
    for (int tick = 0; tick < 20; ++tick) {
        SCOPED_TRACE(tick + 1);
        app.Advance(std::chrono::milliseconds(10));
        const Step& s = course[tick];
        EXPECT_EQ(check->ShadowAlpha(), s.alpha);
        pulse = PulseWindow();
        ASSERT_TRUE(pulse);
        EXPECT_EQ(pulse->Alpha, s.opacity);
        EXPECT_EQ(pulse->Bounds,
            (gfx::Rect { origin.x - s.margin, origin.y - s.margin, 13 + 2 * s.margin, 13 + 2 * s.margin }));
        const gfx::Bitmap* content = app.Screen().Presented(pulse->Id);
        ASSERT_NE(content, nullptr);
        EXPECT_EQ(content->Width(), 13 + 2 * s.margin);
        // The glyph of the current state (hover, after a click) stretched to fill the window.
        EXPECT_EQ(Rgb(content->Pixel(0, 0)), Rgb(kFrameColors[stHover]));
        EXPECT_TRUE(log.empty());
    }
    HWND window = check->ShadowWnd();
    app.Advance(std::chrono::milliseconds(10));
    EXPECT_FALSE(IsWindow(window)) << "destroyed on the twenty-first tick";
    EXPECT_EQ(check->ShadowWnd(), nullptr);
    EXPECT_EQ(check->ShadowBitmap(), nullptr);
    EXPECT_FALSE(check->ShadowTimer()->Enabled());
    EXPECT_EQ(log, (std::vector<std::string> { "C.StopShadow" }));
}

TEST_F(ShadowTest, SecondPressCutsThePulseAndStartsAgainFromTheTop)
{
    Toggle();
    app.Ticks(7);
    HWND first = check->ShadowWnd();
    log.clear();
    Toggle();
    EXPECT_FALSE(IsWindow(first));
    EXPECT_THAT(log, ::testing::Contains("C.StopShadow"));
    app.Advance(std::chrono::milliseconds(10));
    EXPECT_EQ(PulseWindow()->Alpha, 190);
    EXPECT_EQ(PulseWindow()->Bounds.Width, 15);
}

TEST_F(ShadowTest, PulseIsCentredOnTheGlyphOfATallControl)
{
    check->SetHeight(20);
    Toggle();
    app.Advance(std::chrono::milliseconds(10));
    const POINT origin = check->ClientToScreen({ 0, 0 });
    EXPECT_EQ(PulseWindow()->Bounds, (gfx::Rect { origin.x - 1, origin.y + 3 - 1, 15, 15 }));
}

TEST_F(ShadowTest, PulseFollowsTheFormWhenItMoves)
{
    Toggle();
    app.Advance(std::chrono::milliseconds(10));
    form->SetLeft(form->Left() + 30);
    app.Advance(std::chrono::milliseconds(10));
    const POINT origin = check->ClientToScreen({ 0, 0 });
    EXPECT_EQ(PulseWindow()->Bounds.X, origin.x - 1);
}

TEST_F(ShadowTest, EmptyStripStillRunsTheWholeCourse)
{
    check->SetImages(nullptr);
    check->SetHeight(13);
    MouseTo(check);
    Press();
    Release();
    log.clear();
    app.Ticks(20);
    EXPECT_TRUE(log.empty());
    app.Ticks(1);
    EXPECT_EQ(log, (std::vector<std::string> { "C.StopShadow" }));
}

TEST_F(ShadowTest, ClicksGoThroughThePulseAndTheFocusStays)
{
    Toggle();
    app.Ticks(3);
    ASSERT_TRUE(PulseWindow());
    const HWND active = GetActiveWindow();
    EXPECT_EQ(active, form->WindowHandle());
    EXPECT_TRUE(check->Focused());
    log.clear();
    // The same place again: through the pulse window onto the control.
    Press();
    Release();
    EXPECT_THAT(log, ::testing::Contains("C.Click"));
    EXPECT_EQ(GetActiveWindow(), form->WindowHandle());
    EXPECT_TRUE(check->Focused());
}

TEST_F(ShadowTest, PulseComposesOverTheScreenWithItsConstantAlpha)
{
    Toggle();
    app.Advance(std::chrono::milliseconds(10)); // alpha 190, 15 x 15
    const auto pulse = PulseWindow();
    const gfx::Bitmap screen = app.Screen().Screen();
    const gfx::Bitmap* content = app.Screen().Presented(pulse->Id);
    const gfx::Color src = content->Pixel(0, 0);
    const gfx::Color shown = screen.Pixel(pulse->Bounds.X, pulse->Bounds.Y);
    const gfx::Color back = Rgb(app.Host().PresentedPixel(
        form->WindowHandle(), { pulse->Bounds.X - form->Left(), pulse->Bounds.Y - form->Top() }));
    const auto expect = [](int s, int d) { return d + (s - d) * 190 / 255.0; };
    EXPECT_NEAR(gfx::RedOf(shown), expect(gfx::RedOf(src), gfx::RedOf(back)), 1.0);
    EXPECT_NEAR(gfx::GreenOf(shown), expect(gfx::GreenOf(src), gfx::GreenOf(back)), 1.0);
    EXPECT_NEAR(gfx::BlueOf(shown), expect(gfx::BlueOf(src), gfx::BlueOf(back)), 1.0);
}

// Toggles cut at every tick, while prototypes are made and destroyed around
// the toggled control: three controls that name each other (in a loop, or
// two of them each other and the third one of those), the toggled control
// naming one of them too. One of the three goes every 16 toggles, in each
// of the six orders in turn, while the survivors' fades and pulses run.
TEST_F(ShadowTest, SoakOfTogglesCutAtEveryTickLeavesNothingBehind)
{
    MouseTo(check);
    const std::size_t windowsBefore = app.Screen().Windows().size();
    std::array<int, 3> order { 0, 1, 2 };
    std::array<TNimboCheck*, 3> trio {};
    std::size_t step = 0; // into order; 3 when a new trio is due
    int rounds = 0;
    const auto prototypesStep = [&] {
        if (step == 3 || rounds == 0) {
            trio
                = { NewCheck("A", nullptr, 150, 10), NewCheck("B", nullptr, 150, 40), NewCheck("P", nullptr, 150, 70) };
            trio[0]->SetPrototype(trio[1]);
            // Six rounds, one in each order, of one shape, then six of the other.
            trio[1]->SetPrototype((rounds / 6) % 2 == 0 ? trio[0] : trio[2]);
            trio[2]->SetPrototype(trio[0]);
            check->SetPrototype(trio[rounds % 3]);
            if (rounds > 0)
                std::next_permutation(order.begin(), order.end());
            ++rounds;
            step = 0;
            return;
        }
        // A survivor toggled, so that its fade and pulse run when one goes.
        TNimboCheck* going = trio[std::size_t(order[step])];
        TNimboCheck* other = trio[std::size_t(order[(step + 1) % 3])];
        if (other) {
            MouseTo(other);
            Press();
            Release();
        }
        delete going;
        trio[std::size_t(order[step])] = nullptr;
        for (TNimboCheck* survivor : trio) {
            if (survivor) {
                EXPECT_NE(survivor->Prototype(), going);
            }
        }
        EXPECT_NE(check->Prototype(), going);
        ++step;
        MouseTo(check);
    };
    for (int i = 0; i < 10000; ++i) {
        Press();
        Release();
        app.Advance(std::chrono::milliseconds(i % 25));
        if (i % 97 == 0)
            MouseAway(), MouseTo(check);
        if (i % 16 == 0)
            prototypesStep();
        if (HasFailure())
            return; // a destroyed prototype still named: the next paint would read freed memory
    }
    EXPECT_GT(rounds, 6 * 2) << "every order, with both shapes";
    for (TNimboCheck* survivor : trio)
        delete survivor;
    app.Ticks(30);
    EXPECT_EQ(check->ShadowWnd(), nullptr);
    EXPECT_EQ(check->HoverBitmap(), nullptr);
    EXPECT_EQ(check->ShadowBitmap(), nullptr);
    EXPECT_FALSE(check->HoverTimer()->IsTicking());
    EXPECT_FALSE(check->ShadowTimer()->IsTicking());
    EXPECT_EQ(app.Screen().Windows().size(), windowsBefore);
}

} // namespace
