// SPDX-License-Identifier: MIT

// The X11 backend with the accessibility bridge, on a real display and a
// D-Bus daemon of the test's own that plays the desktop's registry.

#include "platform/backend/x11/X11Backend.h"

#include "tests/platform/backend/atspi/StandInDesktop.h"
#include "tests/support/ScopedEnvironment.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>

namespace backend {
namespace {

// A busy program handles its messages without ever waiting for one: a
// screen reader that asks it something must get an answer all the same.
TEST(X11AccessibilitySmoke, AProgramThatOnlyLooksForEventsAnswersAScreenReader)
{
    test_support::PrivateBus bus;
    test_support::Desktop desktop(bus.Address());
    const test_support::ScopedEnvironment address("AT_SPI_BUS_ADDRESS", bus.Address().c_str());
    std::unique_ptr<Backend> backend;
    try {
        backend = CreateX11Backend();
    } catch (const BackendError& error) {
        FAIL() << error.what();
    }
    WindowSpec spec;
    spec.Title = "x11-accessibility-tests";
    spec.ClassName = "TSmoke";
    spec.Bounds = { 40, 30, 64, 48 };
    const NativeId frame = backend->OpenWindow(spec);
    backend->Show(frame, false);
    const gfx::Bitmap image(64, 48, gfx::MakeColor(10, 20, 30));
    backend->Present(frame, image, image.Bounds());

    // Polls the backend and lets the desktop work until the condition holds.
    const auto pollUntil = [&](const std::function<bool()>& done) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!done() && std::chrono::steady_clock::now() < end) {
            while (backend->PollEvent()) { }
            pollfd fd { sd_bus_get_fd(desktop.Bus()), short(sd_bus_get_events(desktop.Bus())), 0 };
            poll(&fd, 1, 1);
            while (sd_bus_process(desktop.Bus(), nullptr) > 0) { }
        }
        return done();
    };
    ASSERT_TRUE(pollUntil([&] { return !desktop.Embedded.empty(); })) << "the program never registered";

    std::uint32_t role = 0;
    bool answered = false;
    const auto store = [](sd_bus_message* reply, void* userdata, sd_bus_error*) {
        auto& [role, answered] = *static_cast<std::pair<std::uint32_t*, bool*>*>(userdata);
        *answered = sd_bus_message_read(reply, "u", role) > 0;
        return 0;
    };
    std::pair<std::uint32_t*, bool*> answer { &role, &answered };
    ASSERT_GE(sd_bus_call_method_async(desktop.Bus(), nullptr, desktop.Embedded.front().first.c_str(),
                  test_support::kRoot, "org.a11y.atspi.Accessible", "GetRole", store, &answer, ""),
        0);
    ASSERT_TRUE(pollUntil([&] { return answered; })) << "the program did not answer";
    EXPECT_EQ(role, 75u); // the application
    backend->CloseWindow(frame);
}

} // namespace
} // namespace backend
