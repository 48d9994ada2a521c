// SPDX-License-Identifier: MIT

#pragma once

#include "common/RingQueue.h"
#include "platform/backend/Backend.h"
#include "platform/gfx/Geometry.h"
#include "platform/window/Handle.h"
#include "platform/window/Message.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <vector>

namespace wnd {

// The messages waiting for the program: posted ones, input, a pending quit,
// and the timers, each of which makes a WM_TIMER when it is due. Time comes
// from the backend's clock. WM_PAINT is not kept here: it comes from the
// windows' update areas whenever the queue has nothing else to give.
class MessageQueue {
public:
    explicit MessageQueue(const backend::Backend& clock);
    MessageQueue(const MessageQueue&) = delete;
    MessageQueue& operator=(const MessageQueue&) = delete;

    // The time messages carry: milliseconds on the backend's clock.
    std::uint32_t Now() const;

    void Post(const Message& message);
    // Queues input behind what is already queued; a pointer move may
    // replace one still waiting.
    void PostInput(const Message& message);
    void PostQuit(int exitCode);
    // The first posted message the filter lets through, else the first such input.
    std::optional<Message> TakeQueued(const MessageFilter& filter, Removal removal);
    // A pending quit, which every filter lets through.
    std::optional<Message> TakeQuit(Removal removal, gfx::Point cursor);

    // Window timers are known by (window, id); a timer of no window gets a new id.
    std::uintptr_t SetTimer(Handle window, std::uintptr_t id, unsigned milliseconds, std::intptr_t callback);
    bool KillTimer(Handle window, std::uintptr_t id);
    std::optional<Message> TakeTimer(const MessageFilter& filter, Removal removal, gfx::Point cursor);
    std::optional<std::chrono::milliseconds> TimeToNextTimer() const;

    // Drops the window's messages and timers.
    void WindowDestroyed(Handle window);

private:
    struct Timer {
        Handle Window = Handle::None;
        std::uintptr_t Id = 0;
        std::chrono::milliseconds Period { 0 };
        std::chrono::milliseconds Next { 0 };
        std::intptr_t Callback = 0;
    };

    const backend::Backend& FClock;
    ring::Queue<Message> FPosted;
    ring::Queue<Message> FInput;
    bool FQuitPending = false;
    int FQuitCode = 0;
    std::vector<Timer> FTimers;
    std::uintptr_t FNextThreadTimer = 1;
};

} // namespace wnd
