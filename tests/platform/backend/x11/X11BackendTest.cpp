#include "platform/backend/x11/X11Backend.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace backend {
namespace {

// Sets an environment variable for one scope and puts the old value back.
class ScopedEnvironment {
public:
    ScopedEnvironment(const char* name, const char* value)
        : FName(name)
    {
        if (const char* old = std::getenv(name))
            FOld = old;
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~ScopedEnvironment()
    {
        if (FOld)
            setenv(FName, FOld->c_str(), 1);
        else
            unsetenv(FName);
    }
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

private:
    const char* FName;
    std::optional<std::string> FOld;
};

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
    EXPECT_FALSE(X11CompositorRunning());
}

} // namespace
} // namespace backend
