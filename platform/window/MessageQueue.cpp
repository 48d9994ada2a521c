// SPDX-License-Identifier: MIT

#include "platform/window/MessageQueue.h"

#include "platform/window/Error.h"
#include "platform/window/Messages.h"

#include <algorithm>

namespace wnd {

namespace {

// Windows raises shorter timer periods to this minimum.
constexpr unsigned kMinimumTimerPeriod = 10;
// Together with the minimum this bounds each period: a request of 0 ms becomes 10, and 0xFFFFFFFF
// becomes 0x7FFFFFFF, about 24.8 days.
constexpr unsigned kMaximumTimerPeriod = 0x7FFFFFFF;

} // namespace

MessageQueue::MessageQueue(const backend::Backend& clock)
    : FClock(clock)
{
}

std::uint32_t MessageQueue::Now() const
{
    // The cast keeps the low 32 bits, so message times wrap to 0 after about 49.7 days. Timer
    // deadlines use the clock's full value and don't wrap with them.
    return std::uint32_t(FClock.Now().count());
}

void MessageQueue::Post(const Message& message)
{
    FPosted.PushBack(message);
}

void MessageQueue::PostInput(const Message& message)
{
    // Pointer moves coalesce, as on Windows: a program that falls behind sees
    // the latest position, not a backlog.
    if (message.Id == msg::MouseMove && !FInput.Empty() && FInput.Back().Id == msg::MouseMove
        && FInput.Back().Window == message.Window) {
        // The whole message is replaced, so time and modifiers stay in step with the position.
        // Only the last entry is tested, so a move never jumps over a button or key message queued
        // after an earlier move.
        FInput.Back() = message;
        return;
    }
    FInput.PushBack(message);
}

void MessageQueue::PostQuit(int exitCode)
{
    // Quit is a flag rather than a queue entry: a second call before it is taken yields one quit,
    // with the later code.
    FQuitPending = true;
    FQuitCode = exitCode;
}

std::optional<Message> MessageQueue::TakeQueued(const MessageFilter& filter, Removal removal)
{
    for (ring::Queue<Message>* queue : { &FPosted, &FInput }) {
        for (std::size_t i = 0; i < queue->Size(); ++i) {
            const Message& found = (*queue)[i];
            if (!filter.Matches(found.Window, found.Id))
                continue;
            // Copied before the erase, because found refers to the slot in the queue that EraseAt
            // removes.
            std::optional<Message> message = found;
            if (removal == Removal::Remove)
                queue->EraseAt(i);
            return message;
        }
    }
    return std::nullopt;
}

std::optional<Message> MessageQueue::TakeQuit(Removal removal, gfx::Point cursor)
{
    if (!FQuitPending)
        return std::nullopt;
    if (removal == Removal::Remove)
        FQuitPending = false;
    return Message { Handle::None, msg::Quit, std::uintptr_t(FQuitCode), 0, Now(), cursor };
}

// ---------------------------------------------------------------- timers

std::uintptr_t MessageQueue::SetTimer(Handle window, std::uintptr_t id, unsigned milliseconds, std::intptr_t callback)
{
    const std::chrono::milliseconds period { std::clamp(milliseconds, kMinimumTimerPeriod, kMaximumTimerPeriod) };
    const std::chrono::milliseconds now = FClock.Now();
    if (window == Handle::None) {
        // A timer of no window gets a fresh id; the one passed in is ignored,
        // unless it names a timer of no window already running (then that one is reset).
        const auto existing = std::find_if(FTimers.begin(), FTimers.end(),
            [&](const Timer& timer) { return timer.Window == Handle::None && timer.Id == id; });
        // With only timer 1 running, passing 1 resets it, while passing 7 gets a fresh id.
        if (id == 0 || existing == FTimers.end()) {
            do {
                id = FNextThreadTimer++;
                // The counter skips 0 when it wraps, and the loop then passes over ids still in
                // use.
                if (FNextThreadTimer == 0)
                    FNextThreadTimer = 1;
            } while (std::any_of(FTimers.begin(), FTimers.end(),
                [&](const Timer& timer) { return timer.Window == Handle::None && timer.Id == id; }));
        }
    }
    // Also finds the windowless timer kept above; a fresh id matches nothing and is added.
    const auto it = std::find_if(
        FTimers.begin(), FTimers.end(), [&](const Timer& timer) { return timer.Window == window && timer.Id == id; });
    if (it != FTimers.end()) {
        it->Period = period;
        it->Next = now + period;
        it->Callback = callback;
    } else {
        FTimers.push_back(Timer { window, id, period, now + period, callback });
    }
    // A window's timer may have id 0. It returns 1 but stays stored under 0, the id KillTimer has
    // to be given.
    return id == 0 ? 1 : id;
}

bool MessageQueue::KillTimer(Handle window, std::uintptr_t id)
{
    const auto it = std::find_if(
        FTimers.begin(), FTimers.end(), [&](const Timer& timer) { return timer.Window == window && timer.Id == id; });
    if (it == FTimers.end())
        return Fail(error::InvalidParameter, "no such timer");
    FTimers.erase(it);
    return true;
}

std::optional<Message> MessageQueue::TakeTimer(const MessageFilter& filter, Removal removal, gfx::Point cursor)
{
    const std::chrono::milliseconds now = FClock.Now();
    Timer* due = nullptr;
    for (Timer& timer : FTimers) {
        if (timer.Next > now || !filter.Matches(timer.Window, msg::Timer))
            continue;
        // The most overdue timer wins; on a tie, the one earlier in the list.
        if (!due || timer.Next < due->Next)
            due = &timer;
    }
    if (!due)
        return std::nullopt;
    const Message message { due->Window, msg::Timer, due->Id, due->Callback, Now(), cursor };
    // With Keep the deadline stays put, so the same tick is found again.
    if (removal == Removal::Remove) {
        // Fixed rate while the program keeps up; a timer that fell behind
        // fires once and starts afresh, as Windows coalesces missed ticks.
        due->Next += due->Period;
        // With period 100 and deadline 1000, taking it at 1030 sets 1100; taking it at 1250 finds
        // 1100 already past and sets 1350.
        if (due->Next <= now)
            due->Next = now + due->Period;
    }
    return message;
}

std::optional<std::chrono::milliseconds> MessageQueue::TimeToNextTimer() const
{
    if (FTimers.empty())
        return std::nullopt;
    const std::chrono::milliseconds now = FClock.Now();
    std::chrono::milliseconds next = std::chrono::milliseconds::max();
    for (const Timer& timer : FTimers)
        next = std::min(next, timer.Next);
    // An overdue timer gives zero, never a negative wait.
    return std::max(next - now, std::chrono::milliseconds(0));
}

void MessageQueue::WindowDestroyed(Handle window)
{
    // Matches this exact handle in both queues; a pending quit is unaffected.
    const auto of = [window](const Message& message) { return message.Window == window; };
    FPosted.EraseIf(of);
    FInput.EraseIf(of);
    std::erase_if(FTimers, [window](const Timer& timer) { return timer.Window == window; });
}

} // namespace wnd
