// SPDX-License-Identifier: MIT

#include "platform/backend/x11/X11Backend.h"

#include "common/Sanitizer.h"
#include "tests/platform/backend/x11/PointerWarp.h"

#include "tests/platform/backend/x11/ScreenProbe.h"

#include <gtest/gtest.h>

#include <malloc.h>

#include <csignal>
#include <cstddef>
#include <memory>
#include <optional>

// The sanitizer's allocator keeps its own count. The runtime of either
// compiler has it; GCC installs no header for it.
#ifdef NIMBO_ADDRESS_SANITIZER
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace backend {
namespace {

// The bytes the program's heap holds at the moment.
std::size_t HeapInUse()
{
#ifdef NIMBO_ADDRESS_SANITIZER
    return __sanitizer_get_current_allocated_bytes();
#else
    return mallinfo2().uordblks;
#endif
}

// One frame on a real display, shown and waited for: the smallest setting in
// which presenting, overlays and the event loop meet the server.
class X11Smoke : public ::testing::Test {
protected:
    // The end-to-end harness runs this program on its own Xvfb, so a display
    // that cannot be opened is a failure here, never a reason to skip.
    void SetUp() override
    {
        try {
            backend = CreateX11Backend();
        } catch (const BackendError& error) {
            FAIL() << error.what();
        }
        WindowSpec spec;
        spec.Title = "x11-tests";
        spec.ClassName = "TSmoke";
        spec.Bounds = { 40, 30, 64, 48 };
        spec.Resizable = false;
        frame = backend->OpenWindow(spec);
        backend->Show(frame, false);
    }

    // The first event of the kind for the frame, within a generous limit.
    std::optional<NativeEvent> WaitFor(NativeEvent::Kind kind)
    {
        const Milliseconds deadline = backend->Now() + kPatience;
        while (backend->Now() < deadline) {
            const auto event = backend->WaitEvent(deadline - backend->Now());
            if (event && event->Type == kind && event->Window == frame)
                return event;
        }
        return std::nullopt;
    }

    // A pulse window above the frame, shown.
    NativeId ShowOverlay()
    {
        WindowSpec spec;
        spec.Kind = WindowKind::Overlay;
        spec.Title = "Shadow";
        spec.Bounds = { 0, 0, 10, 10 };
        spec.Owner = frame;
        const NativeId overlay = backend->OpenWindow(spec);
        backend->Show(overlay, false);
        return overlay;
    }

    static constexpr Milliseconds kPatience { 5000 };
    std::unique_ptr<Backend> backend;
    NativeId frame = kNoWindow;
};

TEST_F(X11Smoke, ShownFrameIsExposedAndTakesPixels)
{
    const auto expose = WaitFor(NativeEvent::Kind::Expose);
    ASSERT_TRUE(expose);
    EXPECT_FALSE(expose->Area.IsEmpty());
    EXPECT_EQ(backend->Bounds(frame).Width, 64);
    EXPECT_EQ(backend->Bounds(frame).Height, 48);
    const gfx::Bitmap image(64, 48, gfx::MakeColor(10, 20, 30));
    backend->Present(frame, image, image.Bounds());
    // Dirty parts outside the image and images of another size are clipped.
    backend->Present(frame, image, { -10, -10, 500, 500 });
    backend->Present(frame, gfx::Bitmap(200, 3, 0), { 0, 0, 200, 3 });
    backend->Present(frame, image, {});
    backend->Present(frame, image, { 2000000000, 2000000000, 2000000000, 2000000000 });
    backend->Present(frame, image, { -2000000000, -2000000000, 2000000000, 2000000000 });
    const gfx::Size screen = backend->ScreenSize();
    EXPECT_GT(screen.Width, 0);
    EXPECT_GT(screen.Height, 0);
    X11RoundTrip(*backend); // everything above was accepted
    const gfx::Point pointer = backend->PointerPosition();
    EXPECT_TRUE((gfx::Rect { 0, 0, screen.Width, screen.Height }.Contains(pointer)));
}

TEST_F(X11Smoke, OverlaysTakeAnyAreaAndContent)
{
    ASSERT_TRUE(WaitFor(NativeEvent::Kind::Expose));
    const NativeId overlay = ShowOverlay();
    const gfx::Bitmap content(29, 29, gfx::MakeColor(48, 96, 192));
    struct Case {
        const char* name;
        gfx::Rect area;
        std::uint8_t alpha;
    };
    const Case cases[] = {
        { "OverTheFrame", { 45, 35, 15, 15 }, 190 },
        { "GrowingBeyondTheFirstGrab", { 20, 10, 60, 60 }, 100 },
        { "ContentSmallerThanTheArea", { 40, 30, 40, 40 }, 50 },
        { "PartlyOffTheScreen", { -20, -20, 29, 29 }, 10 },
        { "EntirelyOffTheScreen", { -100, -100, 29, 29 }, 0 },
        { "Empty", { 5, 5, 0, 0 }, 255 },
        { "CoveringEverything", { -1000000, -1000000, 2000000, 2000000 }, 120 },
        { "EdgesBeyondInt", { 2000000000, 2000000000, 2000000000, 2000000000 }, 120 },
        { "NegativeSize", { 10, 10, -5, -5 }, 120 },
        { "BackAfterEmpty", { 45, 35, 29, 29 }, 255 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        backend->PresentOverlay(overlay, c.area, content, c.alpha);
        // Absurd areas are brought into range; reasonable ones are kept as they are.
        const auto reasonable = [](int v) { return v > -100000 && v < 100000; };
        if (!c.area.IsEmpty() && reasonable(c.area.X) && reasonable(c.area.Y) && reasonable(c.area.Width)
            && reasonable(c.area.Height)) {
            EXPECT_EQ(backend->Bounds(overlay), c.area);
        }
        X11RoundTrip(*backend);
    }
    backend->Hide(overlay);
    backend->CloseWindow(overlay);
    EXPECT_EQ(backend->Bounds(overlay), gfx::Rect {});
    // A closed window is forgotten: using its id does nothing.
    backend->PresentOverlay(overlay, { 0, 0, 5, 5 }, content, 100);
    backend->Present(overlay, content, content.Bounds());
    X11RoundTrip(*backend);
}

// The backend answers from the events while the pointer is over its frame
// and must ask the server once it left: a position kept from before the
// leave would be wrong from then on.
TEST_F(X11Smoke, PointerPositionFollowsThePointerInAndOut)
{
    ASSERT_TRUE(WaitFor(NativeEvent::Kind::Expose));
    const gfx::Rect client = backend->Bounds(frame);
    const gfx::Point inside { client.X + 10, client.Y + 8 };
    const gfx::Point elsewhere { client.X + 30, client.Y + 20 };
    const gfx::Point outside { client.Right() + 100, client.Bottom() + 100 };
    const gfx::Point stops[] = { inside, elsewhere, outside, inside, outside };
    for (const gfx::Point stop : stops) {
        ASSERT_TRUE(WarpPointer(stop.X, stop.Y));
        // The events of the move reach the backend; a quiet spell ends it.
        while (backend->WaitEvent(Milliseconds(200))) { }
        const gfx::Point seen = backend->PointerPosition();
        EXPECT_EQ(seen.X, stop.X);
        EXPECT_EQ(seen.Y, stop.Y);
    }
}

TEST_F(X11Smoke, WakeEndsAWaitWithoutEvent)
{
    ASSERT_TRUE(WaitFor(NativeEvent::Kind::Expose));
    while (backend->PollEvent()) { }
    backend->Wake();
    EXPECT_FALSE(backend->WaitEvent(std::nullopt));
    EXPECT_FALSE(backend->PollEvent());
}

// SIGTERM, because it is at its default action however this program was
// started: a script's background job starts with SIGINT ignored, which the
// backend rightly leaves alone.
TEST_F(X11Smoke, ASignalToEndTheProgramWakesTheWaitWithARequest)
{
    ASSERT_TRUE(WaitFor(NativeEvent::Kind::Expose));
    while (backend->PollEvent()) { }
    raise(SIGTERM);
    const Milliseconds deadline = backend->Now() + kPatience;
    std::optional<NativeEvent> event;
    do {
        event = backend->WaitEvent(deadline - backend->Now());
    } while (event && event->Type != NativeEvent::Kind::EndRequest);
    ASSERT_TRUE(event) << "the wait ended without the request";
    EXPECT_EQ(event->Window, kNoWindow);
}

TEST_F(X11Smoke, ClosedFrameSendsNothingMore)
{
    backend->SetTitle(frame, "renamed \x80");
    backend->SetBounds(frame, { 50, 40, 80, 60 });
    EXPECT_EQ(backend->Bounds(frame), (gfx::Rect { 50, 40, 80, 60 }));
    backend->CloseWindow(frame);
    EXPECT_EQ(backend->Bounds(frame), gfx::Rect {});
    while (const auto event = backend->WaitEvent(Milliseconds(50))) {
        EXPECT_NE(event->Window, frame);
    }
}

TEST_F(X11Smoke, ALongAnimationKeepsNoGrowingRecordOfItsRequests)
{
    ASSERT_TRUE(WaitFor(NativeEvent::Kind::Expose));
    // An animation's ticks: a small present and a pulse that moves and
    // fades, then the loop's wait, with no question asked of the server in
    // between. What the connection keeps for the requests must not grow
    // with the time the animation runs.
    const NativeId overlay = ShowOverlay();
    const gfx::Bitmap image(64, 48, gfx::MakeColor(200, 100, 50));
    const gfx::Bitmap content(16, 16, gfx::MakeColor(48, 96, 192));
    int step = 0;
    const auto tick = [&] {
        backend->Present(frame, image, { 0, 0, 8, 8 });
        const int offset = step++ % 4;
        backend->PresentOverlay(overlay, { 44 + offset, 34 + offset, 16, 16 }, content, std::uint8_t(100 + offset));
        while (backend->WaitEvent(Milliseconds(0))) { }
    };
    for (int i = 0; i < 3000; ++i)
        tick(); // every buffer on the way grows to its size
    const std::size_t before = HeapInUse();
    constexpr int kTicks = 30000;
    for (int i = 0; i < kTicks; ++i)
        tick();
    const std::size_t after = HeapInUse();
    EXPECT_LT(after, before + 64 * 1024) << "the heap grew by " << (after - before) << " bytes over " << kTicks
                                         << " ticks";
}

TEST_F(X11Smoke, PixelsGoOutWhenTheProgramOnlyLooksForEvents)
{
    ASSERT_TRUE(WaitFor(NativeEvent::Kind::Expose));
    // A busy program that handles its messages without ever waiting: what
    // it presents must reach its window all the same. Another client reads
    // the window while this one does nothing more with its connection.
    const gfx::Bitmap image(64, 48, gfx::MakeColor(250, 20, 40));
    backend->Present(frame, image, { 0, 0, 8, 8 });
    while (backend->PollEvent()) { }
    EXPECT_TRUE(WindowShowsColour("x11-tests", 2, 2, 0xFA1428));
}

TEST_F(X11Smoke, QuietWaitLastsItsTimeoutOnTheBackendClock)
{
    ASSERT_TRUE(WaitFor(NativeEvent::Kind::Expose));
    while (backend->PollEvent()) { }
    // The frame is shown and drawn; with nothing else happening, a wait ends
    // by its timeout, and the clock the timers run on has moved by at least as much.
    constexpr Milliseconds kWait { 120 };
    const Milliseconds before = backend->Now();
    while (backend->WaitEvent(kWait)) { }
    const Milliseconds waited = backend->Now() - before;
    EXPECT_GE(waited, kWait);
    EXPECT_LT(waited, kPatience);
}

} // namespace
} // namespace backend
