// SPDX-License-Identifier: MIT

#pragma once

// The class library on the headless backend for one test: the backend, the
// application object, and a pump that also runs the application's idle-time
// check of the control under the pointer, as the real loop does.

#include "tests/support/HeadlessHost.h"
#include "vcl/Application.h"

#include <chrono>
#include <memory>

namespace test {

class VclTestApp {
public:
    VclTestApp()
        : FApplication(std::make_unique<vcl::TApplication>(nullptr))
    {
    }
    ~VclTestApp() { FApplication.reset(); }

    HeadlessHost& Host() { return FHost; }
    backend::HeadlessBackend& Screen() { return FHost.Backend(); }
    vcl::TApplication& Application() { return *FApplication; }

    // Handles every waiting message, then the idle-time check, then whatever
    // that check caused.
    void Pump()
    {
        FApplication->ProcessMessages();
        FApplication->DoMouseIdle();
        FApplication->ProcessMessages();
    }
    void Advance(std::chrono::milliseconds elapsed)
    {
        Screen().Advance(elapsed);
        Pump();
    }
    // Advances in steps of one timer interval, pumping after each.
    void Ticks(int count, std::chrono::milliseconds interval = std::chrono::milliseconds(10))
    {
        for (int i = 0; i < count; ++i)
            Advance(interval);
    }

private:
    HeadlessHost FHost;
    std::unique_ptr<vcl::TApplication> FApplication;
};

} // namespace test
