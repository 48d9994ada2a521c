// SPDX-License-Identifier: MIT

#include "platform/backend/signals/EndSignals.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

using backend::EndSignals;

// The descriptor a loop would wait on: a pipe, read without blocking.
class WakePipe {
public:
    WakePipe()
    {
        if (pipe2(FEnds.data(), O_NONBLOCK | O_CLOEXEC) != 0)
            ADD_FAILURE() << "no pipe";
    }
    ~WakePipe()
    {
        for (const int end : FEnds) {
            if (end >= 0)
                close(end);
        }
    }
    WakePipe(const WakePipe&) = delete;
    WakePipe& operator=(const WakePipe&) = delete;

    int WriteEnd() const { return FEnds[1]; }
    // How many wake-ups were written since the last look.
    int Take()
    {
        int count = 0;
        std::uint64_t value = 0;
        while (read(FEnds[0], &value, sizeof value) == ssize_t(sizeof value))
            ++count;
        return count;
    }

private:
    std::array<int, 2> FEnds { -1, -1 };
};

struct sigaction ActionOf(int signal)
{
    struct sigaction action { };
    sigaction(signal, nullptr, &action);
    return action;
}

void SetAction(int signal, void (*handler)(int))
{
    struct sigaction action { };
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    sigaction(signal, &action, nullptr);
}

volatile std::sig_atomic_t gOwnHandlerRan = 0;
void OwnHandler(int)
{
    gOwnHandlerRan = 1;
}

// Every test starts with the three signals at their default action, as a
// program started from a terminal has them (a test runner may start tests
// with SIGINT ignored), and gives the runner its actions back at the end.
class EndSignalsTest : public ::testing::Test {
protected:
    EndSignalsTest()
    {
        for (std::size_t i = 0; i < EndSignals::kSignals.size(); ++i) {
            FRunner[i] = ActionOf(EndSignals::kSignals[i]);
            SetAction(EndSignals::kSignals[i], SIG_DFL);
        }
        gOwnHandlerRan = 0;
    }
    ~EndSignalsTest() override
    {
        for (std::size_t i = 0; i < EndSignals::kSignals.size(); ++i)
            sigaction(EndSignals::kSignals[i], &FRunner[i], nullptr);
    }

    WakePipe wake;

private:
    std::array<struct sigaction, EndSignals::kSignals.size()> FRunner {};
};

std::string SignalName(int signal)
{
    switch (signal) {
    case SIGTERM:
        return "SIGTERM";
    case SIGINT:
        return "SIGINT";
    case SIGHUP:
        return "SIGHUP";
    default:
        return std::to_string(signal);
    }
}

TEST_F(EndSignalsTest, EachSignalIsOneRequestThatWakesTheLoop)
{
    for (const int signal : EndSignals::kSignals) {
        SCOPED_TRACE(SignalName(signal));
        EndSignals signals(wake.WriteEnd());
        ASSERT_TRUE(signals.Active());
        EXPECT_FALSE(signals.TakeRequest());
        raise(signal); // handled before raise returns
        EXPECT_EQ(wake.Take(), 1);
        EXPECT_TRUE(signals.TakeRequest());
        EXPECT_FALSE(signals.TakeRequest()) << "one request is taken once";
    }
}

// After a request, any of the three ends the program with its own default
// action, from the handler, whatever the loop is doing.
TEST_F(EndSignalsTest, ASignalAfterARequestEndsTheProgramAtOnce)
{
    for (std::size_t i = 0; i < EndSignals::kSignals.size(); ++i) {
        const int first = EndSignals::kSignals[(i + 1) % EndSignals::kSignals.size()];
        const int second = EndSignals::kSignals[i];
        SCOPED_TRACE(SignalName(first) + " then " + SignalName(second));
        EXPECT_EXIT(
            {
                EndSignals signals(wake.WriteEnd());
                raise(first);
                if (!signals.TakeRequest())
                    std::_Exit(1);
                raise(second);
                std::_Exit(0);
            },
            ::testing::KilledBySignal(second), "");
    }
}

TEST_F(EndSignalsTest, LeavesASignalTheProgramIgnoresOrHandlesItself)
{
    SetAction(SIGHUP, SIG_IGN); // as under nohup
    SetAction(SIGINT, &OwnHandler);
    {
        EndSignals signals(wake.WriteEnd());
        EXPECT_TRUE(signals.Active()) << "SIGTERM is still at its default";
        EXPECT_EQ(ActionOf(SIGHUP).sa_handler, SIG_IGN);
        EXPECT_EQ(ActionOf(SIGINT).sa_handler, &OwnHandler);
        raise(SIGHUP);
        raise(SIGINT);
        EXPECT_EQ(gOwnHandlerRan, 1);
        EXPECT_EQ(wake.Take(), 0);
        EXPECT_FALSE(signals.TakeRequest());
    }
    EXPECT_EQ(ActionOf(SIGHUP).sa_handler, SIG_IGN);
    EXPECT_EQ(ActionOf(SIGINT).sa_handler, &OwnHandler);
}

TEST_F(EndSignalsTest, GivesTheActionsBackButNotOnesTheProgramSetMeanwhile)
{
    {
        EndSignals signals(wake.WriteEnd());
        ASSERT_TRUE(signals.Active());
        for (const int signal : EndSignals::kSignals)
            EXPECT_NE(ActionOf(signal).sa_handler, SIG_DFL) << SignalName(signal);
        SetAction(SIGINT, &OwnHandler);
    }
    EXPECT_EQ(ActionOf(SIGTERM).sa_handler, SIG_DFL);
    EXPECT_EQ(ActionOf(SIGHUP).sa_handler, SIG_DFL);
    EXPECT_EQ(ActionOf(SIGINT).sa_handler, &OwnHandler);
}

TEST_F(EndSignalsTest, OneInstanceAtATimeHasTheSignals)
{
    WakePipe otherWake;
    {
        EndSignals first(wake.WriteEnd());
        EndSignals second(otherWake.WriteEnd());
        EXPECT_TRUE(first.Active());
        EXPECT_FALSE(second.Active());
        raise(SIGTERM);
        EXPECT_FALSE(second.TakeRequest());
        EXPECT_TRUE(first.TakeRequest());
        EXPECT_EQ(otherWake.Take(), 0);
    }
    // Once the first is gone, the next one starts afresh: its first signal
    // is a request again, not the end of the program.
    EndSignals next(otherWake.WriteEnd());
    ASSERT_TRUE(next.Active());
    raise(SIGTERM);
    EXPECT_TRUE(next.TakeRequest());
    EXPECT_EQ(otherWake.Take(), 1);
}

} // namespace
