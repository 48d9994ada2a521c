// SPDX-License-Identifier: MIT

#include "platform/window/Desktop.h"
#include "platform/backend/headless/HeadlessBackend.h"
#include "platform/window/Error.h"
#include "platform/window/Messages.h"
#include "platform/window/Styles.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <vector>

using ::testing::ElementsAre;

namespace {

// Tests the window layer directly: handles, classes, destruction order, clean-up after a refused
// creation, icons, presenting and requests to end. The fixture builds a desktop over a headless
// backend and registers one class whose procedure logs each message and passes it to the desktop's
// default handling. The log and the pointer to the desktop are globals shared with that procedure
// and are set afresh by the fixture. Tests take waiting messages out with Peek and hand them on
// with Dispatch.
struct Received {
    wnd::Handle Window;
    std::uint32_t Id;
};

std::vector<Received> gReceived;
// A window procedure has no parameter for a context, so it finds the desktop here. The pointer
// does not own the desktop; each fixture sets it again.
wnd::Desktop* gDesktop = nullptr;

std::intptr_t Record(wnd::Handle window, std::uint32_t id, std::uintptr_t wParam, std::intptr_t lParam)
{
    gReceived.push_back({ window, id });
    return gDesktop->DefaultProcedure(window, id, wParam, lParam);
}

// The window layer on its own: a desktop over a headless backend, with a
// procedure of the layer's own type and no caller in between.
class DesktopTest : public ::testing::Test {
protected:
    DesktopTest()
    {
        gReceived.clear();
        // Must be set before any window exists, since Record uses it from the very first message.
        gDesktop = desktop.get();
        wnd::WindowClass windowClass;
        windowClass.Name = "Plain";
        windowClass.WindowProcedure = &Record;
        desktop->RegisterClass(windowClass);
    }

    // The style argument counts for top-level windows only. With a parent given it is replaced by
    // a visible child style.
    wnd::Handle Create(wnd::Handle parent = wnd::Handle::None, std::uint32_t style = wnd::style::Popup)
    {
        wnd::CreateSpec spec;
        spec.ClassName = "Plain";
        spec.Style = parent == wnd::Handle::None ? style : (wnd::style::Child | wnd::style::Visible);
        spec.Parent = parent;
        spec.Bounds = { 10, 10, 50, 40 };
        return desktop->CreateWindow(spec);
    }

    // Declared before the desktop, which is built on it and therefore has to be destroyed first.
    backend::HeadlessBackend headless;
    std::unique_ptr<wnd::Desktop> desktop = std::make_unique<wnd::Desktop>(headless);
};

TEST(WindowHandle, CarriesSlotGenerationAndTag)
{
    struct Case {
        std::uint32_t slot;
        std::uint32_t generation;
    };
    // The extremes show the room for each part: 32 bits for the slot and 24 for the generation.
    // Slot 0 must still give a handle other than None.
    const Case cases[] = { { 0, 1 }, { 1, 1 }, { 0xFFFFFFFF, 0xFFFFFF }, { 7, 0x123456 } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.slot);
        const wnd::Handle handle = wnd::MakeHandle(c.slot, c.generation);
        EXPECT_TRUE(wnd::HasHandleTag(handle));
        EXPECT_NE(handle, wnd::Handle::None);
        EXPECT_EQ(wnd::SlotOf(handle), c.slot);
        EXPECT_EQ(wnd::GenerationOf(handle), c.generation);
    }
    EXPECT_FALSE(wnd::HasHandleTag(wnd::Handle::None));
}

TEST_F(DesktopTest, AReusedSlotGetsANewHandleAndTheOldOneFindsNothing)
{
    const wnd::Handle first = Create();
    ASSERT_TRUE(desktop->DestroyWindow(first));
    const wnd::Handle second = Create();
    // The slot is taken again, so the two handles differ in their generation. That is how the old
    // one is recognised as stale.
    EXPECT_EQ(wnd::SlotOf(second), wnd::SlotOf(first));
    EXPECT_NE(second, first);
    EXPECT_EQ(desktop->Find(first), nullptr);
    EXPECT_NE(desktop->Find(second), nullptr);
    EXPECT_FALSE(desktop->Send(first, wnd::msg::User, 0, 0));
    EXPECT_EQ(wnd::LastFailure().Code, wnd::error::InvalidWindowHandle);
}

TEST_F(DesktopTest, ClassNamesIgnoreCaseAndUnregisteringWaitsForTheWindows)
{
    EXPECT_NE(desktop->FindClass("PLAIN"), nullptr);
    const wnd::Handle window = Create();
    // Refused as long as a window of the class exists, because that window still needs the class's
    // procedure.
    EXPECT_FALSE(desktop->UnregisterClass("plain"));
    EXPECT_EQ(wnd::LastFailure().Code, wnd::error::ClassHasWindows);
    desktop->DestroyWindow(window);
    EXPECT_TRUE(desktop->UnregisterClass("plain"));
    EXPECT_EQ(desktop->FindClass("Plain"), nullptr);
}

TEST_F(DesktopTest, TheDesktopGoesWithEveryWindowAndItsMessages)
{
    const wnd::Handle top = Create(wnd::Handle::None, wnd::style::Popup | wnd::style::Visible);
    const wnd::Handle child = Create(top);
    // Only the top-level window has a window in the backend; the child does not add one.
    ASSERT_EQ(headless.Windows().size(), 1u);
    gReceived.clear();
    // Record still calls through gDesktop while the desktop is being destroyed, so the default
    // procedure has to work until the last window is gone.
    desktop.reset();
    std::vector<std::pair<wnd::Handle, std::uint32_t>> ends;
    for (const Received& r : gReceived) {
        if (r.Id == wnd::msg::Destroy || r.Id == wnd::msg::NonClientDestroy)
            ends.emplace_back(r.Window, r.Id);
    }
    using End = std::pair<wnd::Handle, std::uint32_t>;
    // Destroy goes from the parent down and NonClientDestroy from the child up.
    EXPECT_THAT(ends,
        ElementsAre(End { top, wnd::msg::Destroy }, End { child, wnd::msg::Destroy },
            End { child, wnd::msg::NonClientDestroy }, End { top, wnd::msg::NonClientDestroy }));
    EXPECT_TRUE(headless.Windows().empty());
}

// What a window gathers before it refuses WM_NCCREATE: it never reaches
// WM_DESTROY, so only the desktop's clean-up as it leaves the table takes
// its messages, timers and capture away.
struct Gathered {
    wnd::Handle Window = wnd::Handle::None;
    std::uintptr_t Timer = 0;
    bool Posted = false;
    wnd::Handle Captured = wnd::Handle::None;
};
Gathered gGathered;

// Sets a timer, posts a message and takes the capture during NonClientCreate, then returns 0 to
// refuse the creation. It notes what it obtained so that the test can tell a proper clean-up from
// calls that never worked.
std::intptr_t GatherThenRefuse(wnd::Handle window, std::uint32_t id, std::uintptr_t wParam, std::intptr_t lParam)
{
    if (id != wnd::msg::NonClientCreate)
        return gDesktop->DefaultProcedure(window, id, wParam, lParam);
    gGathered.Window = window;
    gGathered.Timer = gDesktop->SetTimer(window, 1, 10, 0);
    gGathered.Posted = gDesktop->Post(window, wnd::msg::User, 0, 0);
    gDesktop->SetCapture(window);
    gGathered.Captured = gDesktop->Capture();
    return 0;
}

TEST_F(DesktopTest, AWindowRefusedAtCreationTakesItsMessagesTimersAndCaptureWithIt)
{
    // The record is global, so values from an earlier run are cleared first.
    gGathered = {};
    wnd::WindowClass refusing;
    refusing.Name = "Refusing";
    refusing.WindowProcedure = &GatherThenRefuse;
    ASSERT_NE(desktop->RegisterClass(refusing), 0);
    wnd::CreateSpec spec;
    spec.ClassName = "Refusing";
    spec.Style = wnd::style::Popup;
    spec.Bounds = { 0, 0, 20, 20 };

    EXPECT_EQ(desktop->CreateWindow(spec), wnd::Handle::None);
    // Without this the checks below would pass even if the procedure had never run.
    ASSERT_NE(gGathered.Window, wnd::Handle::None);
    EXPECT_NE(gGathered.Timer, 0u);
    EXPECT_TRUE(gGathered.Posted);
    EXPECT_EQ(gGathered.Captured, gGathered.Window);
    EXPECT_FALSE(desktop->IsWindow(gGathered.Window));
    EXPECT_EQ(desktop->Capture(), wnd::Handle::None);
    // Well past the timer's 10 ms, so a timer that was left behind would have produced a message
    // by now. Peek must find neither that nor the posted one.
    headless.Advance(std::chrono::milliseconds(50));
    EXPECT_FALSE(desktop->Peek({}, wnd::Removal::Remove).has_value());
}

TEST_F(DesktopTest, TheBackendWindowOpensAtTheFirstShowingWithTheIcon)
{
    const wnd::IconImage icon(gfx::Bitmap(32, 32, 0xFF112233));
    wnd::CreateSpec spec;
    spec.ClassName = "Plain";
    spec.Title = "Titled";
    spec.Style = wnd::style::Caption | wnd::style::SystemMenu | wnd::style::MinimizeBox;
    spec.Bounds = { 0, 0, 100, 50 };
    spec.Icons = std::span(&icon, 1);
    const wnd::Handle window = desktop->CreateWindow(spec);
    // The style lacks Visible, so the backend has no window yet. Title and icon have to be kept
    // until the first showing creates one.
    EXPECT_EQ(desktop->NativeOf(window), backend::kNoWindow);
    desktop->ShowWindow(window, wnd::ShowCommand::Show);
    const auto info = headless.Window(desktop->NativeOf(window));
    ASSERT_TRUE(info);
    EXPECT_TRUE(info->HasIcon);
    EXPECT_EQ(info->Title, "Titled");
    EXPECT_TRUE(info->Visible);
    EXPECT_EQ(desktop->Active(), window);
}

// At 96 dots per inch the desktop draws up to 64 pixels, and this grows with the density: 64 * 120
// / 96 = 80. Sides are wanted up to and including the first that reaches the figure. At 192 it is
// 128 exactly; at 193 it is just above, so 256 is needed. Densities below 96 count as 96.
TEST(IconSideWanted, EverySideUpToTheFirstThatCoversWhatTheDesktopDraws)
{
    const std::vector<int> theme { 16, 22, 24, 32, 48, 64, 128, 256 };
    const std::vector<int> sparse { 16, 32, 256 };
    struct Case {
        const char* name;
        const std::vector<int>& sides;
        int dpi;
        std::vector<int> wanted;
    };
    const Case cases[] = {
        { "96: up to 64", theme, 96, { 16, 22, 24, 32, 48, 64 } },
        { "below 96 as at 96", theme, 72, { 16, 22, 24, 32, 48, 64 } },
        { "120: 80 wanted, 128 covers it", theme, 120, { 16, 22, 24, 32, 48, 64, 128 } },
        { "144", theme, 144, { 16, 22, 24, 32, 48, 64, 128 } },
        { "192: 128 exactly", theme, 192, { 16, 22, 24, 32, 48, 64, 128 } },
        { "193: one more pixel needs 256", theme, 193, theme },
        { "768: beyond every side", theme, 768, theme },
        { "nothing between 32 and 256: 256 covers 64", sparse, 96, sparse },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<int> wanted;
        for (const int side : c.sides) {
            // Each side is judged on its own but against the full list, since whether it is needed
            // depends on which smaller sides exist.
            if (wnd::IconSideWanted(side, c.sides, c.dpi))
                wanted.push_back(side);
        }
        EXPECT_EQ(wanted, c.wanted);
    }
}

TEST_F(DesktopTest, PeekPresentsWhatWasDrawnWhenNothingIsLeft)
{
    const wnd::Handle window = Create(wnd::Handle::None, wnd::style::Popup | wnd::style::Visible);
    const backend::NativeId native = desktop->NativeOf(window);
    // Empties the queue so that the count taken next is a steady starting point. The limit keeps
    // the test from hanging if messages never run out.
    for (int i = 0; i < 100; ++i) {
        const auto message = desktop->Peek({}, wnd::Removal::Remove);
        if (!message)
            break;
        desktop->Dispatch(*message);
    }
    const int presents = headless.PresentCount(native);
    const auto surface = desktop->SurfaceOf(window);
    ASSERT_TRUE(surface && surface->Target);
    surface->Target->SetPixel(1, 1, 0xFF445566);
    // Drawing into the surface does not announce itself; the notifier reports the changed area,
    // here one pixel at (1, 1).
    desktop->DrawnNotifier(window)({ 1, 1, 1, 1 });
    desktop->Post(window, wnd::msg::User, 0, 0);
    ASSERT_TRUE(desktop->Peek({}, wnd::Removal::Remove));
    EXPECT_EQ(headless.PresentCount(native), presents); // a message was handed out: not yet
    EXPECT_FALSE(desktop->Peek({}, wnd::Removal::Remove));
    // Presenting waits for the Peek that finds the queue empty, so drawing done over several
    // messages goes out once.
    EXPECT_EQ(headless.PresentCount(native), presents + 1);
    EXPECT_EQ(headless.Presented(native)->Pixel(1, 1), 0xFF445566u);
}

// Hands out and dispatches every waiting message; returns the exit code of
// a WM_QUIT among them.
std::optional<std::uintptr_t> DispatchAll(wnd::Desktop& desktop)
{
    std::optional<std::uintptr_t> quit;
    while (const auto message = desktop.Peek({}, wnd::Removal::Remove)) {
        // A Quit is noted and not dispatched, and the loop goes on, so messages behind it are
        // still delivered.
        if (message->Id == wnd::msg::Quit)
            quit = message->WParam;
        else
            desktop.Dispatch(*message);
    }
    return quit;
}

TEST_F(DesktopTest, AnEndRequestClosesEveryShownFrameTheFrontmostFirst)
{
    const wnd::Handle disabled = Create(wnd::Handle::None, wnd::style::Popup | wnd::style::Visible);
    desktop->EnableWindow(disabled, false); // as under a modal box: closed all the same
    // Created after the disabled window and so in front of it, which is why it is closed first.
    const wnd::Handle front = Create(wnd::Handle::None, wnd::style::Popup | wnd::style::Visible);
    const wnd::Handle hidden = Create(wnd::Handle::None, wnd::style::Popup);
    // An overlay is visible too, but it is not a frame that a request to end should close.
    wnd::CreateSpec layered;
    layered.ClassName = "Plain";
    layered.Style = wnd::style::Popup | wnd::style::Visible;
    layered.ExStyle
        = wnd::ex_style::Layered | wnd::ex_style::Transparent | wnd::ex_style::TopMost | wnd::ex_style::ToolWindow;
    layered.Bounds = { 0, 0, 20, 20 };
    const wnd::Handle overlay = desktop->CreateWindow(layered);
    ASSERT_NE(overlay, wnd::Handle::None);
    // Drains what creation queued, so that the log afterwards holds only the effects of the
    // request.
    DispatchAll(*desktop);
    gReceived.clear();

    headless.RequestEnd();
    EXPECT_FALSE(DispatchAll(*desktop)) << "there were windows to close";
    std::vector<wnd::Handle> closed;
    for (const Received& r : gReceived) {
        if (r.Id == wnd::msg::Close)
            closed.push_back(r.Window);
    }
    EXPECT_THAT(closed, ElementsAre(front, disabled));
    EXPECT_FALSE(desktop->IsWindow(front)); // the default procedure destroys on WM_CLOSE
    EXPECT_FALSE(desktop->IsWindow(disabled));
    EXPECT_TRUE(desktop->IsWindow(hidden));
    EXPECT_TRUE(desktop->IsWindow(overlay));
}

TEST_F(DesktopTest, AnEndRequestWithNothingShownToCloseEndsTheLoop)
{
    const wnd::Handle hidden = Create(wnd::Handle::None, wnd::style::Popup);
    DispatchAll(*desktop);
    gReceived.clear();

    headless.RequestEnd();
    // With no shown frame to ask, the request turns into a Quit with exit code 0. The hidden
    // window is neither told nor destroyed.
    EXPECT_EQ(DispatchAll(*desktop), std::optional<std::uintptr_t>(0));
    EXPECT_TRUE(gReceived.empty());
    EXPECT_TRUE(desktop->IsWindow(hidden));
}

} // namespace
