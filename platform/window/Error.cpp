// SPDX-License-Identifier: MIT

#include "platform/window/Error.h"

#include <utility>

namespace wnd {

namespace {

// Like the Windows last-error value this is per thread: every window
// function runs on the one user-interface thread, but a test or a helper
// thread must not see another thread's failure.
thread_local Failure gLastFailure;

} // namespace

bool Fail(std::uint32_t code, std::string reason)
{
    gLastFailure = Failure { code, std::move(reason) };
    return false;
}

const Failure& LastFailure()
{
    return gLastFailure;
}

void SetLastFailure(Failure failure)
{
    gLastFailure = std::move(failure);
}

} // namespace wnd
