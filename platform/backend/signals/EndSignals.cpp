// SPDX-License-Identifier: MIT

#include "platform/backend/signals/EndSignals.h"

#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>

namespace backend {

namespace {

// What the handler shares with the program: lock-free atomics, which a
// signal handler may read and write.
std::atomic<int> gWakeDescriptor { -1 }; // also says whether an instance has the signals
std::atomic<bool> gRequested { false }; // a request waits for TakeRequest
std::atomic<bool> gAsked { false }; // a request was made: the next signal ends the program
static_assert(std::atomic<int>::is_always_lock_free && std::atomic<bool>::is_always_lock_free);

void OnEndSignal(int signal)
{
    const int savedError = errno;
    if (gAsked.exchange(true)) {
        // Asked before: the program ends now, as the signal would have ended
        // it without us, even when its loop is stuck. The signal is blocked
        // while its handler runs, so the one raised here arrives, with the
        // default action, as soon as the handler returns.
        struct sigaction fallback { };
        fallback.sa_handler = SIG_DFL;
        sigemptyset(&fallback.sa_mask);
        sigaction(signal, &fallback, nullptr);
        raise(signal);
    } else {
        gRequested.store(true);
        const std::uint64_t one = 1;
        // Never blocks; a descriptor that is full already means "wake up".
        [[maybe_unused]] const ssize_t written = write(gWakeDescriptor.load(), &one, sizeof one);
    }
    errno = savedError;
}

bool IsOurs(const struct sigaction& action)
{
    return !(action.sa_flags & SA_SIGINFO) && action.sa_handler == &OnEndSignal;
}

bool IsDefault(const struct sigaction& action)
{
    return !(action.sa_flags & SA_SIGINFO) && action.sa_handler == SIG_DFL;
}

} // namespace

EndSignals::EndSignals(int wakeDescriptor)
{
    int none = -1;
    if (wakeDescriptor < 0 || !gWakeDescriptor.compare_exchange_strong(none, wakeDescriptor))
        return;
    gRequested.store(false);
    gAsked.store(false);
    struct sigaction ours { };
    ours.sa_handler = &OnEndSignal;
    // One handler at a time: the second signal finds the first one's mark.
    sigemptyset(&ours.sa_mask);
    for (const int signal : kSignals)
        sigaddset(&ours.sa_mask, signal);
    // The program's other system calls go on as if nothing had happened. The
    // loop's wait is never restarted; it wakes on the descriptor.
    ours.sa_flags = SA_RESTART;
    for (std::size_t i = 0; i < kSignals.size(); ++i) {
        struct sigaction current { };
        if (sigaction(kSignals[i], nullptr, &current) != 0 || !IsDefault(current))
            continue;
        FTaken[i] = sigaction(kSignals[i], &ours, &FFormer[i]) == 0;
        FActive = FActive || FTaken[i];
    }
    if (!FActive)
        gWakeDescriptor.store(-1);
}

EndSignals::~EndSignals()
{
    if (!FActive)
        return;
    for (std::size_t i = 0; i < kSignals.size(); ++i) {
        struct sigaction current { };
        // A handler the program installed meanwhile is its own and stays.
        if (FTaken[i] && sigaction(kSignals[i], nullptr, &current) == 0 && IsOurs(current))
            sigaction(kSignals[i], &FFormer[i], nullptr);
    }
    gWakeDescriptor.store(-1);
}

bool EndSignals::TakeRequest()
{
    return FActive && gRequested.exchange(false);
}

} // namespace backend
