// SPDX-License-Identifier: MIT

#pragma once

#include <array>
#include <csignal>

namespace backend {

// The signals that ask a program to end (SIGTERM when the desktop session
// ends, SIGINT for Ctrl+C in a terminal, SIGHUP when the terminal goes),
// turned into a request that the event loop reads, so that the program
// closes its windows as the user would and ends by its own way out, with
// its clean-up. Every real backend keeps one while it lives: it gives the
// descriptor its wait already watches for wake-ups, the handler writes to
// it, and once woken the backend asks TakeRequest.
//
// A signal whose action is not the default when the backend starts is left
// alone: the program handles it itself, or ignores it (SIGHUP under nohup,
// SIGINT in a job a script started in the background). After the first
// request, the next of these signals ends the program at once, as it would
// have ended without us, so a program that is stuck, or that refuses to
// close, can still be ended. The actions are process-wide: while one
// instance has them, another takes over nothing. The former actions are
// back when the instance goes.
class EndSignals {
public:
    static constexpr std::array<int, 3> kSignals { SIGTERM, SIGINT, SIGHUP };

    // wakeDescriptor: written (eight bytes, without blocking) on each
    // request; it must stay open for the life of this object.
    explicit EndSignals(int wakeDescriptor);
    ~EndSignals();
    EndSignals(const EndSignals&) = delete;
    EndSignals& operator=(const EndSignals&) = delete;

    // Whether this instance took over any signal.
    bool Active() const { return FActive; }
    // Whether a request came since the last call.
    bool TakeRequest();

private:
    bool FActive = false;
    std::array<bool, kSignals.size()> FTaken {};
    std::array<struct sigaction, kSignals.size()> FFormer {};
};

} // namespace backend
