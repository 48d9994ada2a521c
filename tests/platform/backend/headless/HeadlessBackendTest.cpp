// SPDX-License-Identifier: MIT

#include "platform/backend/headless/HeadlessBackend.h"
#include "platform/gfx/Kernels.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

using backend::HeadlessBackend;
using backend::NativeEvent;
using Kind = backend::NativeEvent::Kind;
using namespace std::chrono_literals;

namespace {

// Two frames side by side on a small screen, the second one focused.
class HeadlessBackendTest : public ::testing::Test {
protected:
    // Whatever opening and showing queue is drained last, so the exact event lists in the tests
    // hold only what each test caused.
    HeadlessBackendTest()
    {
        // The frames cover x 0 to 9 and 10 to 19, both y 0 to 9, so x 20 and beyond is desktop.
        left = Open({ 0, 0, 10, 10 });
        right = Open({ 10, 0, 10, 10 });
        screen.Show(left, false);
        screen.Show(right, true);
        Drain();
    }

    backend::NativeId Open(gfx::Rect bounds, backend::WindowKind kind = backend::WindowKind::Frame)
    {
        backend::WindowSpec spec;
        spec.Kind = kind;
        spec.Bounds = bounds;
        return screen.OpenWindow(spec);
    }

    std::vector<NativeEvent> Drain()
    {
        std::vector<NativeEvent> events;
        while (auto event = screen.PollEvent())
            events.push_back(*event);
        return events;
    }

    // Keeps type and window in queue order. It empties the queue too, so a test that also needs
    // positions or modifiers calls Drain instead.
    std::vector<std::pair<Kind, backend::NativeId>> Kinds()
    {
        std::vector<std::pair<Kind, backend::NativeId>> kinds;
        for (const NativeEvent& event : Drain())
            kinds.emplace_back(event.Type, event.Window);
        return kinds;
    }

    HeadlessBackend screen { gfx::Size { 40, 20 } };
    backend::NativeId left = backend::kNoWindow;
    backend::NativeId right = backend::kNoWindow;
};

using Event = std::pair<Kind, backend::NativeId>;

// Entering has no event of its own: going from left to right is a leave for left, then a move in
// right. On the desktop only the leave remains.
TEST_F(HeadlessBackendTest, PointerCrossingsLeaveTheOldWindowAndMoveInTheNew)
{
    screen.MovePointer({ 2, 2 });
    screen.MovePointer({ 12, 2 });
    screen.MovePointer({ 30, 2 }); // the desktop
    EXPECT_THAT(Kinds(),
        ::testing::ElementsAre(Event { Kind::PointerMove, left }, Event { Kind::PointerLeave, left },
            Event { Kind::PointerMove, right }, Event { Kind::PointerLeave, right }));
}

// The press at x 2 makes left the grabbing window. At x 15 the pointer is over right, yet left
// gets a leave and then still the move and the release.
TEST_F(HeadlessBackendTest, APressGrabsThePointerUntilTheRelease)
{
    screen.MovePointer({ 2, 3 });
    screen.PressButton(3);
    screen.MovePointer({ 15, 4 });
    screen.ReleaseButton(3);
    screen.MovePointer({ 16, 4 });
    const std::vector<NativeEvent> events = Drain();
    std::vector<Event> kinds;
    for (const NativeEvent& e : events)
        kinds.emplace_back(e.Type, e.Window);
    EXPECT_THAT(kinds,
        ::testing::ElementsAre(Event { Kind::PointerMove, left }, Event { Kind::ButtonDown, left },
            Event { Kind::PointerLeave, left }, Event { Kind::PointerMove, left }, Event { Kind::ButtonUp, left },
            Event { Kind::PointerMove, right }));
    EXPECT_EQ(events[1].Button, 3);
    // Left begins at 0, 0, so client and screen coordinates agree, and 15 lies beyond its width of
    // 10: a grab does not clamp positions.
    EXPECT_EQ(events[3].Position, (gfx::Point { 15, 4 })); // client coordinates of the grabbing window
    EXPECT_EQ(events[3].ScreenPosition, (gfx::Point { 15, 4 }));
    EXPECT_EQ(events[5].Position, (gfx::Point { 6, 4 }));
}

TEST_F(HeadlessBackendTest, OverlaysAreNeverHit)
{
    // The overlay covers both frames, so a hit test that counted overlays would send the click to
    // it instead of left.
    const backend::NativeId overlay = Open({ 0, 0, 20, 20 }, backend::WindowKind::Overlay);
    screen.PresentOverlay(overlay, { 0, 0, 20, 20 }, gfx::Bitmap(20, 20, 0xFFFFFFFF), 100);
    screen.Show(overlay, false);
    Drain();
    screen.Click({ 3, 3 });
    EXPECT_THAT(Kinds(),
        ::testing::ElementsAre(
            Event { Kind::PointerMove, left }, Event { Kind::ButtonDown, left }, Event { Kind::ButtonUp, left }));
    EXPECT_EQ(screen.Focused(), right); // and a shown overlay takes no focus
}

TEST_F(HeadlessBackendTest, KeysGoToTheFocusWithTheModifiersHeldBefore)
{
    screen.PressKey(0x10); // Shift
    screen.PressKey('A');
    screen.ReleaseKey(0x10);
    screen.ReleaseKey('A');
    const std::vector<NativeEvent> events = Drain();
    ASSERT_EQ(events.size(), 4u);
    // An event carries the modifiers from before it: pressing Shift reports 0, releasing it still
    // reports Shift, and the A released afterwards reports 0 again.
    const unsigned expected[] = { 0, backend::modifier::Shift, backend::modifier::Shift, 0 };
    for (std::size_t i = 0; i < events.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(events[i].Window, right);
        EXPECT_EQ(events[i].Modifiers, expected[i]);
    }
    screen.Focus(backend::kNoWindow);
    Drain();
    screen.PressKey('B');
    EXPECT_TRUE(Drain().empty()); // with no focus, keys are lost
}

TEST_F(HeadlessBackendTest, TheClockMovesOnlyWhenAdvanced)
{
    EXPECT_EQ(screen.Now(), 0ms);
    EXPECT_FALSE(screen.WaitEvent(50ms));
    EXPECT_EQ(screen.Now(), 0ms);
    screen.Advance(15ms);
    EXPECT_EQ(screen.Now(), 15ms);
    screen.SetAutoAdvance(true);
    // With auto-advance on, a wait that finds nothing moves the clock by its timeout: 15 + 10 = 25
    // ms. Before, it left the clock alone.
    EXPECT_FALSE(screen.WaitEvent(10ms));
    EXPECT_EQ(screen.Now(), 25ms);
    // With no timeout and nothing queued the wait could never end, so it throws. The close request
    // queued next lets the same call return an event.
    EXPECT_THROW(screen.WaitEvent(std::nullopt), backend::BackendError);
    screen.RequestClose(left);
    const auto event = screen.WaitEvent(std::nullopt);
    ASSERT_TRUE(event);
    EXPECT_EQ(event->Type, Kind::CloseRequest);
}

TEST_F(HeadlessBackendTest, PresentCopiesOnlyTheDirtyArea)
{
    const gfx::Bitmap image(10, 10, 0xFF0000FF);
    // The area covers x 2 to 5 and y 3 to 7. The checks take its two opposite corners and
    // neighbours just outside on the left, right and bottom.
    screen.Present(left, image, { 2, 3, 4, 5 });
    const gfx::Bitmap* shown = screen.Presented(left);
    EXPECT_EQ(shown->Pixel(2, 3), 0xFF0000FFu);
    EXPECT_EQ(shown->Pixel(5, 7), 0xFF0000FFu);
    EXPECT_EQ(shown->Pixel(1, 3), HeadlessBackend::kUnpresentedColor);
    EXPECT_EQ(shown->Pixel(6, 7), HeadlessBackend::kUnpresentedColor);
    EXPECT_EQ(shown->Pixel(2, 8), HeadlessBackend::kUnpresentedColor);
    EXPECT_EQ(screen.PresentCount(left), 1);
}

TEST_F(HeadlessBackendTest, TheScreenComposesFramesInOrderAndBlendsOverlays)
{
    screen.Present(left, gfx::Bitmap(10, 10, 0xFF102030), { 0, 0, 10, 10 });
    screen.Present(right, gfx::Bitmap(10, 10, 0xFF405060), { 0, 0, 10, 10 });
    // Columns 8 to 11 straddle the frames' border at x 10, so one overlay is blended over both
    // colours. It ends at row 3, which leaves pixel 8, 4 plain.
    const backend::NativeId overlay = Open({ 8, 0, 4, 4 }, backend::WindowKind::Overlay);
    screen.PresentOverlay(overlay, { 8, 0, 4, 4 }, gfx::Bitmap(4, 4, 0x00FFFFFF), 64);
    screen.Show(overlay, false);
    const gfx::Bitmap composed = screen.Screen();
    EXPECT_EQ(composed.Pixel(0, 0), 0xFF102030u);
    EXPECT_EQ(composed.Pixel(19, 9), 0xFF405060u);
    EXPECT_EQ(composed.Pixel(20, 0), HeadlessBackend::kDesktopColor);
    EXPECT_EQ(composed.Pixel(9, 1), gfx::BlendConstant(0xFF102030, 0x00FFFFFF, 64) | 0xFF000000);
    EXPECT_EQ(composed.Pixel(10, 1), gfx::BlendConstant(0xFF405060, 0x00FFFFFF, 64) | 0xFF000000);
    EXPECT_EQ(composed.Pixel(8, 4), 0xFF102030u);

    screen.Hide(right);
    EXPECT_EQ(screen.Screen().Pixel(15, 5), HeadlessBackend::kDesktopColor);
}

TEST(HeadlessBackendFrames, CentredFramesLieInTheMiddle)
{
    HeadlessBackend screen;
    backend::WindowSpec spec;
    spec.Bounds = { 0, 0, 305, 161 };
    spec.CenterFrame = true;
    const backend::NativeId frame = screen.OpenWindow(spec);
    // The requested origin 0, 0 is replaced. On a 1024 x 768 screen the halves are 359.5 and
    // 303.5, both rounded down.
    EXPECT_EQ(screen.Bounds(frame), (gfx::Rect { 359, 303, 305, 161 }));
}

} // namespace
