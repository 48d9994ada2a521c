// SPDX-License-Identifier: MIT

#include "platform/backend/x11/X11Backend.h"

#include "tests/support/ScopedEnvironment.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace backend {
namespace {

using test_support::ScopedEnvironment;

// Checks what happens when no display can be opened, by creating the backend under a changed
// DISPLAY and comparing the error's text. OpeningError turns the thrown BackendError into its
// message; a backend that opens yields "no error", which matches neither expected text.
std::string OpeningError()
{
    try {
        (void)CreateX11Backend();
    } catch (const BackendError& error) {
        return error.what();
    }
    return "no error";
}

// These need no display: they are about not having one.
TEST(X11Backend, WithoutDisplayVariableSaysSo)
{
    const ScopedEnvironment display("DISPLAY", nullptr);
    EXPECT_EQ(OpeningError(), "cannot open an X display: DISPLAY is not set");
}

TEST(X11Backend, UnreachableDisplayIsNamed)
{
    const ScopedEnvironment display("DISPLAY", ":987");
    EXPECT_EQ(OpeningError(), "cannot open the X display ':987'");
}

TEST(X11Backend, NoCompositorWithoutDisplay)
{
    const ScopedEnvironment display("DISPLAY", ":987");
    // The query reports a missing display as false instead of throwing.
    EXPECT_FALSE(X11CompositorRunning());
}

} // namespace
} // namespace backend
