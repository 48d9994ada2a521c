// SPDX-License-Identifier: MIT

#pragma once

// Runs a step that could block for good (opening a FIFO waits for its other
// end) in a child process, so that a test of it fails instead of hanging the
// whole suite.

#include <cerrno>
#include <functional>
#include <optional>

#include <sys/wait.h>
#include <unistd.h>

namespace test_support {

// Far longer than any step that returns takes, even on a loaded machine
// under a sanitizer; only a step that waits for something that never comes
// runs into it.
constexpr unsigned kChildAlarmSeconds = 30;

// The step's answer, or nothing when it never gave one: it blocked until the
// alarm ended the child, or it crashed.
inline std::optional<bool> AnswerFromAChild(const std::function<bool()>& step)
{
    const pid_t child = ::fork();
    if (child < 0)
        return std::nullopt;
    if (child == 0) {
        ::alarm(kChildAlarmSeconds);
        const bool answer = step();
        // Straight out: the test framework's state belongs to the parent.
        ::_exit(answer ? 0 : 1);
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0) {
        if (errno != EINTR)
            return std::nullopt;
    }
    if (!WIFEXITED(status))
        return std::nullopt;
    return WEXITSTATUS(status) == 0;
}

} // namespace test_support
