// The message queue, the loop's waiting and the timers of the desktop.

#include "platform/window/Desktop.h"

#include "platform/window/Error.h"
#include "platform/window/Messages.h"
#include "platform/window/Styles.h"

#include <algorithm>
#include <limits>

namespace wnd {

namespace {

// Windows raises shorter timer periods to this minimum.
constexpr unsigned kMinimumTimerPeriod = 10;
// SetTimer clamps to this upper limit, so a request of 0xFFFFFFFF milliseconds becomes 0x7FFFFFFF,
// a little under 25 days.
constexpr unsigned kMaximumTimerPeriod = 0x7FFFFFFF;

} // namespace

// Runs the window's procedure at once, past the queue, and returns its result; an unknown window
// gives 0. The record is not read after the call, since the procedure may destroy the window.
std::intptr_t Desktop::Send(Handle window, std::uint32_t id, std::uintptr_t wParam, std::intptr_t lParam)
{
    const Window* record = Require(window);
    if (!record)
        return 0;
    return Call(record->WindowProcedure, window, id, wParam, lParam);
}

std::intptr_t Desktop::Call(
    Procedure procedure, Handle window, std::uint32_t id, std::uintptr_t wParam, std::intptr_t lParam)
{
    // A window without a procedure gets the default handling directly, even when a caller is set.
    if (!procedure)
        return DefaultProcedure(window, id, wParam, lParam);
    // The procedure may really have another signature, which only the caller can convert back, so
    // a set caller must come before the direct call.
    if (FCaller)
        return FCaller(procedure, window, id, wParam, lParam);
    return procedure(window, id, wParam, lParam);
}

// Queues without calling anything. Handle::None is accepted as a message of no window, and time
// and cursor are those of the posting, not of the later retrieval.
bool Desktop::Post(Handle window, std::uint32_t id, std::uintptr_t wParam, std::intptr_t lParam)
{
    if (window != Handle::None && !Require(window))
        return false;
    FPosted.push_back(Message { window, id, wParam, lParam, Now(), FCursor });
    return true;
}

void Desktop::PostQuit(int exitCode)
{
    // Quit is a flag rather than a queue entry, so Peek hands out matching posted and input
    // messages first. A second call before it is taken just replaces the exit code.
    FQuitPending = true;
    FQuitCode = exitCode;
}

void Desktop::RemoveMessagesOf(Handle window)
{
    const auto of = [window](const Message& message) { return message.Window == window; };
    std::erase_if(FPosted, of);
    std::erase_if(FInput, of);
}

void Desktop::PumpBackend()
{
    while (auto event = FBackend.PollEvent())
        Translate(*event);
}

// Looks for a message in a fixed order: posted, input, quit, paint, timer. Only a matching message
// ends the search, so a quit can overtake queued messages that the filter holds back.
std::optional<Message> Desktop::Peek(const MessageFilter& filter, Removal removal)
{
    PumpBackend();
    for (std::deque<Message>* queue : { &FPosted, &FInput }) {
        const auto it = std::find_if(queue->begin(), queue->end(),
            [&](const Message& message) { return filter.Matches(message.Window, message.Id); });
        if (it != queue->end()) {
            // Copied before the erase, which invalidates the iterator.
            const Message message = *it;
            if (removal == Removal::Remove) {
                queue->erase(it);
                // The modifiers follow the input message being taken, not the newest one queued; a
                // message merely looked at leaves them alone.
                if (message.IsInput)
                    FHandledModifiers = message.Modifiers;
            }
            return message;
        }
    }
    // Like Windows, a pending quit is seen whatever the filter asks for.
    if (FQuitPending) {
        if (removal == Removal::Remove)
            FQuitPending = false;
        return Message { Handle::None, msg::Quit, std::uintptr_t(FQuitCode), 0, Now(), FCursor };
    }
    // Paint is made up from the update areas and nothing is cleared here, even with
    // Removal::Remove. The same window comes up again until its area is validated, and timers wait
    // meanwhile.
    if (const Handle dirty = FindPaintCandidate(filter); dirty != Handle::None)
        return Message { dirty, msg::Paint, 0, 0, Now(), FCursor };
    if (auto timer = TakeTimer(filter, removal))
        return timer;
    // Nothing to hand out: whatever was painted goes to the screen now, so the
    // program never idles with pixels that only exist in a back buffer, and
    // assistive technology hears of what changed.
    PresentPending();
    PublishAccessible();
    return std::nullopt;
}

Message Desktop::Get(const MessageFilter& filter)
{
    for (;;) {
        if (auto message = Peek(filter, Removal::Remove))
            return *message;
        // The wait ends with a backend event or when the next timer is due. Neither promises a
        // message the filter lets through, so the loop peeks again.
        if (auto event = FBackend.WaitEvent(TimeToNextTimer()))
            Translate(*event);
    }
}

void Desktop::Wait()
{
    // Keeps the message for a later Peek or Get. Finding none has also presented what was painted,
    // before the thread goes to sleep.
    if (Peek(MessageFilter {}, Removal::Keep))
        return;
    if (auto event = FBackend.WaitEvent(TimeToNextTimer()))
        Translate(*event);
}

std::intptr_t Desktop::Dispatch(const Message& message)
{
    if (message.Window == Handle::None)
        return 0;
    // The window may have been destroyed after its message was taken; such a message gives 0 and
    // reaches no procedure.
    if (!Find(message.Window))
        return 0;
    return Send(message.Window, message.Id, message.WParam, message.LParam);
}

Handle Desktop::FindPaintCandidate(const MessageFilter& filter) const
{
    if (filter.Of == MessageFilter::Scope::NoWindow)
        return Handle::None;
    // First and Last both 0 mean no limit on ids; otherwise the range must include msg::Paint.
    if (!(filter.First == 0 && filter.Last == 0) && (msg::Paint < filter.First || msg::Paint > filter.Last))
        return Handle::None;
    // Parents before their children: a child is painted after (over) its parent.
    for (const Handle top : FTopLevels) {
        const Window* root = Find(top);
        if (!root || !(root->Style & style::Visible) || root->Top->Minimized || (root->ExStyle & ex_style::Layered))
            continue;
        std::vector<Handle> pending { top };
        while (!pending.empty()) {
            const Handle candidate = pending.front();
            pending.erase(pending.begin());
            const Window* record = Find(candidate);
            // Skipping a hidden child skips its whole subtree, as its children are never added to
            // the pending list.
            if (!record || (!record->IsTopLevel() && !(record->Style & style::Visible)))
                continue;
            if (!record->Update.IsEmpty()
                && (filter.Of != MessageFilter::Scope::OneWindow || filter.Window == candidate))
                return candidate;
            // Appending at the back makes the walk go level by level: a top with children A and B,
            // where A has child C, is tried as top, A, B, C. A window the filter rejects still has
            // its children searched.
            pending.insert(pending.end(), record->Children.begin(), record->Children.end());
        }
    }
    return Handle::None;
}

// ---------------------------------------------------------------- timers

std::uintptr_t Desktop::SetTimer(Handle window, std::uintptr_t id, unsigned milliseconds, std::intptr_t callback)
{
    if (window != Handle::None && !Require(window))
        return 0;
    const std::chrono::milliseconds period { std::clamp(milliseconds, kMinimumTimerPeriod, kMaximumTimerPeriod) };
    const std::chrono::milliseconds now = FBackend.Now();
    if (window == Handle::None) {
        // A timer of no window gets a fresh id; the one passed in is ignored,
        // unless it names a timer of no window already running (then that one is reset).
        const auto existing = std::find_if(FTimers.begin(), FTimers.end(),
            [&](const Timer& timer) { return timer.Window == Handle::None && timer.Id == id; });
        if (id == 0 || existing == FTimers.end()) {
            // Draws ids until one is free among the timers of no window. The counter steps over 0
            // when it wraps, because 0 reports failure.
            do {
                id = FNextThreadTimer++;
                if (FNextThreadTimer == 0)
                    FNextThreadTimer = 1;
            } while (std::any_of(FTimers.begin(), FTimers.end(),
                [&](const Timer& timer) { return timer.Window == Handle::None && timer.Id == id; }));
        }
    }
    const auto it = std::find_if(
        FTimers.begin(), FTimers.end(), [&](const Timer& timer) { return timer.Window == window && timer.Id == id; });
    // Setting a running timer again replaces its period and callback and restarts its wait from
    // now.
    if (it != FTimers.end()) {
        it->Period = period;
        it->Next = now + period;
        it->Callback = callback;
    } else {
        FTimers.push_back(Timer { window, id, period, now + period, callback });
    }
    // A window's timer may have id 0, but returning 0 would read as failure, so 1 is returned. The
    // timer is still stored under 0, and KillTimer needs that 0.
    return id == 0 ? 1 : id;
}

bool Desktop::KillTimer(Handle window, std::uintptr_t id)
{
    if (window != Handle::None && !Require(window))
        return false;
    const auto it = std::find_if(
        FTimers.begin(), FTimers.end(), [&](const Timer& timer) { return timer.Window == window && timer.Id == id; });
    if (it == FTimers.end())
        return Fail(error::InvalidParameter, "no such timer");
    FTimers.erase(it);
    return true;
}

std::optional<Message> Desktop::TakeTimer(const MessageFilter& filter, Removal removal)
{
    const std::chrono::milliseconds now = FBackend.Now();
    Timer* due = nullptr;
    for (Timer& timer : FTimers) {
        if (timer.Next > now || !filter.Matches(timer.Window, msg::Timer))
            continue;
        // The longest overdue timer wins; on a tie, the one earlier in the list.
        if (!due || timer.Next < due->Next)
            due = &timer;
    }
    if (!due)
        return std::nullopt;
    const Message message { due->Window, msg::Timer, due->Id, due->Callback, Now(), FCursor };
    if (removal == Removal::Remove) {
        // Fixed rate while the program keeps up; a timer that fell behind
        // fires once and starts afresh, as Windows coalesces missed ticks.
        due->Next += due->Period;
        // With period 100 and a tick due at 1000, taking it at 1030 sets the next to 1100. Taking
        // it at 1250 finds 1100 already past and sets 1350.
        if (due->Next <= now)
            due->Next = now + due->Period;
    }
    return message;
}

std::optional<std::chrono::milliseconds> Desktop::TimeToNextTimer() const
{
    if (FTimers.empty())
        return std::nullopt;
    const std::chrono::milliseconds now = FBackend.Now();
    std::chrono::milliseconds next = std::chrono::milliseconds::max();
    for (const Timer& timer : FTimers)
        next = std::min(next, timer.Next);
    // An overdue timer gives zero, not a negative wait: due at 1000 and asked at 1030, the -30
    // becomes 0.
    return std::max(next - now, std::chrono::milliseconds(0));
}

} // namespace wnd
