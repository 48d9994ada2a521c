// SPDX-License-Identifier: MIT

#include "platform/win32/Platform.h"
#include "platform/win32/User.h"
#include "tests/support/HeadlessHost.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <string>

using ::testing::ElementsAre;
using namespace std::chrono_literals;

namespace {

// One visible, active frame: the smallest setting with a queue, input and painting.
class MessageQueueTest : public ::testing::Test {
protected:
    // The members below are initialised before this body runs, so the host, the recorder and the
    // window already exist here.
    MessageQueueTest()
    {
        // Delivers whatever creating the window left pending. The log is emptied only afterwards,
        // so the counts in the tests begin at zero.
        host.Pump();
        recorder.Clear();
    }

    // Returns the message ids in the order the queue hands them out, and ends at the first peek
    // that finds nothing.
    std::vector<UINT> Drain()
    {
        std::vector<UINT> order;
        MSG message {};
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
            order.push_back(message.message);
            // WM_QUIT belongs to no window, so it is recorded but not dispatched. The loop goes
            // on, which lets a test see what comes after it.
            if (message.message == WM_QUIT)
                continue;
            // Win32 does not take WM_PAINT off the queue on a peek: it comes back until the window
            // procedure validates the area, so the loop needs this dispatch to end.
            DispatchMessageA(&message);
        }
        return order;
    }

    // Declaration order matters: the window's initialiser uses the recorder.
    test::HeadlessHost host;
    test::MessageRecorder recorder;
    HWND window = recorder.CreateTopLevel({ 0, 0, 100, 100 });
};

TEST_F(MessageQueueTest, PostedThenInputThenQuitThenPaintThenTimers)
{
    // The five sources are set up in nearly the reverse of the expected order, so the result
    // cannot come from the order of the calls.
    SetTimer(window, 7, 10, nullptr);
    host.Backend().Advance(10ms);
    InvalidateRect(window, nullptr, FALSE);
    PostQuitMessage(3);
    host.Backend().PressKey('A');
    PostMessageA(window, WM_USER, 0, 0);

    EXPECT_THAT(Drain(), ElementsAre(WM_USER, WM_KEYDOWN, WM_QUIT, WM_PAINT, WM_TIMER));
}

TEST_F(MessageQueueTest, SendIsImmediateAndPostWaitsForDispatch)
{
    // A returned value becomes the result of SendMessageA, here 21 * 2 = 42.
    recorder.React = [](HWND, UINT message, WPARAM wParam, LPARAM) -> std::optional<LRESULT> {
        if (message == WM_USER)
            return LRESULT(wParam * 2);
        return std::nullopt;
    };
    EXPECT_EQ(SendMessageA(window, WM_USER, 21, 0), 42);
    EXPECT_EQ(recorder.Count(window, WM_USER), 1);
    ASSERT_TRUE(PostMessageA(window, WM_USER, 1, 0));
    // Still 1: posting only queues the message, and the procedure sees it in the Pump below.
    EXPECT_EQ(recorder.Count(window, WM_USER), 1);
    host.Pump();
    EXPECT_EQ(recorder.Count(window, WM_USER), 2);
}

TEST_F(MessageQueueTest, PeekFiltersAndCanLeaveTheMessage)
{
    const HWND other = recorder.CreateTopLevel({ 200, 0, 300, 100 }, WS_POPUP);
    PostMessageA(window, WM_USER + 1, 0, 0);
    PostMessageA(other, WM_USER + 2, 0, 0);
    PostMessageA(nullptr, WM_APP, 0, 0);
    MSG message {};

    // PM_NOREMOVE leaves the message queued, so the next peek finds the same one. The third finds
    // none, although messages for other targets still wait.
    ASSERT_TRUE(PeekMessageA(&message, other, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(message.message, WM_USER + 2u);
    ASSERT_TRUE(PeekMessageA(&message, other, 0, 0, PM_REMOVE));
    EXPECT_EQ(message.message, WM_USER + 2u);
    EXPECT_FALSE(PeekMessageA(&message, other, 0, 0, PM_REMOVE));

    // A window handle of -1 selects only messages posted to no window, so the older WM_USER + 1 is
    // passed over.
    ASSERT_TRUE(PeekMessageA(&message, reinterpret_cast<HWND>(-1), 0, 0, PM_REMOVE));
    EXPECT_EQ(message.message, UINT(WM_APP));
    EXPECT_EQ(message.hwnd, nullptr);

    // The peek above removed the only WM_APP message. In the next filter the upper bound is
    // inclusive, so WM_USER + 1 matches.
    EXPECT_FALSE(PeekMessageA(&message, nullptr, WM_APP, WM_APP + 10, PM_REMOVE));
    ASSERT_TRUE(PeekMessageA(&message, nullptr, WM_USER, WM_USER + 1, PM_REMOVE));
    EXPECT_EQ(message.hwnd, window);
}

TEST_F(MessageQueueTest, MessagesOfADestroyedWindowAreDropped)
{
    const HWND doomed = recorder.CreateTopLevel({ 0, 0, 10, 10 }, WS_POPUP);
    PostMessageA(doomed, WM_USER, 0, 0);
    SetTimer(doomed, 1, 10, nullptr);
    DestroyWindow(doomed);
    host.Backend().Advance(50ms);
    // Clearing after the destruction leaves only what Pump delivers. By then the 10 ms timer would
    // be long overdue had it survived.
    recorder.Clear();
    host.Pump();
    EXPECT_TRUE(recorder.Ids(doomed).empty());
}

// Each advance is relative to the step before, while the ticks add up over the whole case.
struct TimerStep {
    std::chrono::milliseconds advance;
    int ticks; // ticks counted after this step, in total
};

struct TimerCase {
    const char* name;
    UINT period;
    std::vector<TimerStep> steps;
};

class TimerTest : public MessageQueueTest, public ::testing::WithParamInterface<TimerCase> { };

TEST_P(TimerTest, TicksAsTheClockAdvances)
{
    const TimerCase& c = GetParam();
    ASSERT_EQ(SetTimer(window, 5, c.period, nullptr), 5u);
    for (const TimerStep& step : c.steps) {
        SCOPED_TRACE(std::to_string(step.advance.count()) + " ms");
        host.Advance(step.advance);
        EXPECT_EQ(recorder.Count(window, WM_TIMER), step.ticks);
    }
    for (const test::LoggedMessage& entry : recorder.Log) {
        if (entry.Id == WM_TIMER) {
            EXPECT_EQ(entry.WParam, 5u);
        }
    }
}

// In FixedRate the ticks are due at 10, 20 and 30 ms. The clock stands at 15, then 20, so the
// second step already counts 2; a period restarted at 15 would be due only at 25.
INSTANTIATE_TEST_SUITE_P(Schedules, TimerTest,
    ::testing::Values(TimerCase { "OncePerPeriod", 10, { { 9ms, 0 }, { 1ms, 1 }, { 10ms, 2 }, { 10ms, 3 } } },
        // Fixed rate: a late tick does not push the next one back.
        TimerCase { "FixedRate", 10, { { 15ms, 1 }, { 5ms, 2 }, { 10ms, 3 } } },
        // A timer far behind fires once, like coalesced Windows ticks.
        TimerCase { "Coalesced", 10, { { 100ms, 1 }, { 9ms, 1 }, { 1ms, 2 } } },
        // Periods below 10 ms are raised to it.
        TimerCase { "RaisedToMinimum", 1, { { 5ms, 0 }, { 5ms, 1 } } }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MessageQueueTest, KilledTimerNeverTicksAndResetRestarts)
{
    SetTimer(window, 1, 10, nullptr);
    SetTimer(window, 2, 10, nullptr);
    host.Advance(5ms);
    ASSERT_TRUE(KillTimer(window, 1));
    EXPECT_FALSE(KillTimer(window, 1));
    // Set again at 5 ms, timer 2 is due at 15 ms, so nothing has ticked at 10 ms. The two long
    // steps then give one tick each.
    SetTimer(window, 2, 10, nullptr); // re-arming starts the period afresh
    host.Advance(5ms);
    EXPECT_EQ(recorder.Count(window, WM_TIMER), 0);
    host.Advance(100ms);
    host.Advance(100ms);
    EXPECT_EQ(recorder.Count(window, WM_TIMER), 2);
    for (const test::LoggedMessage& entry : recorder.Log) {
        if (entry.Id == WM_TIMER) {
            EXPECT_EQ(entry.WParam, 2u);
        }
    }
}

TEST_F(MessageQueueTest, TimerWaitsWhileTheQueueHoldsMessages)
{
    SetTimer(window, 1, 10, nullptr);
    host.Backend().Advance(10ms);
    PostMessageA(window, WM_USER, 0, 0);
    MSG message {};
    ASSERT_TRUE(PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(message.message, UINT(WM_USER));
    ASSERT_TRUE(PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(message.message, UINT(WM_TIMER));
}

int gTimerCalls = 0;
UINT_PTR gTimerId = 0;

// A timer procedure gets no context pointer, so the count and the awaited id are globals. Ticks
// with another id are ignored.
void CALLBACK CountTimer(HWND window, UINT message, UINT_PTR id, DWORD)
{
    if (window == nullptr && message == WM_TIMER && id == gTimerId)
        ++gTimerCalls;
}

TEST_F(MessageQueueTest, TimerOfNoWindowGetsAnIdAndCallsItsProcedure)
{
    gTimerCalls = 0;
    gTimerId = SetTimer(nullptr, 0, 10, &CountTimer);
    ASSERT_NE(gTimerId, 0u);
    // This second timer is never killed; the id check in CountTimer keeps its ticks out of the
    // count.
    EXPECT_NE(SetTimer(nullptr, 0, 10, &CountTimer), gTimerId);
    host.Advance(10ms);
    EXPECT_EQ(gTimerCalls, 1);
    ASSERT_TRUE(KillTimer(nullptr, gTimerId));
    host.Advance(10ms);
    EXPECT_EQ(gTimerCalls, 1);
}

TEST_F(MessageQueueTest, GetMessageWaitsInTheBackendUntilTheNextTimer)
{
    host.Backend().SetAutoAdvance(true);
    SetTimer(window, 1, 30, nullptr);
    // 10 of the 30 ms pass here, so GetMessageA has 20 ms left to wait.
    host.Advance(10ms);
    MSG message {};
    ASSERT_EQ(GetMessageA(&message, nullptr, 0, 0), 1);
    EXPECT_EQ(message.message, UINT(WM_TIMER));
    EXPECT_EQ(GetTickCount(), 30u); // waited exactly for the timer, no further

    PostQuitMessage(7);
    // GetMessageA returns 0 for WM_QUIT, which ends a usual message loop; the exit code is in
    // wParam.
    EXPECT_EQ(GetMessageA(&message, nullptr, 0, 0), 0);
    EXPECT_EQ(message.message, UINT(WM_QUIT));
    EXPECT_EQ(message.wParam, 7u);
}

TEST_F(MessageQueueTest, WaitingForeverWithoutInputIsAnErrorNotAHang)
{
    MSG message {};
    // No timer is set and auto-advance is not switched on, so nothing could ever end this wait.
    EXPECT_THROW(GetMessageA(&message, nullptr, 0, 0), backend::BackendError);
}

} // namespace
