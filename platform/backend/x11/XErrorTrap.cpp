// SPDX-License-Identifier: MIT

#include "platform/backend/x11/XErrorTrap.h"

#include <cstdio>
#include <cstdlib>

namespace backend::x11 {

namespace {

// Enough to diagnose a fault; a storm of errors (a window destroyed under a
// running animation) must not flood the terminal.
constexpr int kMaxLoggedErrors = 20;

XErrorTrap* gInnermostTrap = nullptr;
int gLoggedErrors = 0;

int HandleIoError(Display* display)
{
    std::fflush(stdout);
    std::fprintf(stderr, "nimbo: lost the connection to the X display '%s'\n", DisplayString(display));
    std::fflush(stderr);
    // Xlib cannot go on after a broken connection, and returning would make
    // it exit anyway; ending here keeps the message and the exit code ours.
    std::_Exit(1);
}

} // namespace

int HandleError(Display* display, XErrorEvent* error)
{
    for (XErrorTrap* trap = gInnermostTrap; trap; trap = trap->FOuter) {
        if (trap->FDisplay == display && error->serial >= trap->FFirstSerial) {
            if (!trap->FFailed) {
                trap->FFailed = true;
                trap->FErrorCode = error->error_code;
            }
            return 0;
        }
    }
    if (gLoggedErrors < kMaxLoggedErrors) {
        char text[128] = {};
        XGetErrorText(display, error->error_code, text, sizeof text);
        std::fprintf(stderr, "nimbo: X error: %s (request %d.%d, resource 0x%lx)\n", text, error->request_code,
            error->minor_code, error->resourceid);
    } else if (gLoggedErrors == kMaxLoggedErrors) {
        std::fprintf(stderr, "nimbo: further X errors are not shown\n");
    }
    ++gLoggedErrors;
    return 0;
}

void InstallErrorHandlers()
{
    static const bool installed = [] {
        XSetErrorHandler(HandleError);
        XSetIOErrorHandler(HandleIoError);
        return true;
    }();
    (void)installed;
}

XErrorTrap::XErrorTrap(Display* display)
    : FDisplay(display)
    , FFirstSerial(NextRequest(display))
    , FOuter(gInnermostTrap)
{
    gInnermostTrap = this;
}

XErrorTrap::~XErrorTrap()
{
    gInnermostTrap = FOuter;
}

bool XErrorTrap::Failed()
{
    XSync(FDisplay, False);
    return FFailed;
}

} // namespace backend::x11
