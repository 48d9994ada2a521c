// SPDX-License-Identifier: MIT

#pragma once

// Private to the X11 backend: includes Xlib.
#include <X11/Xlib.h>

namespace backend::x11 {

// Installs the process-wide Xlib handlers, once. A protocol error is logged
// to stderr and the program goes on (Xlib's default would end it, and an
// error can always arrive late for a window someone else destroyed). A lost
// connection cannot be survived: the program ends with a message and exit
// code 1.
void InstallErrorHandlers();

// The handler itself, also for errors that reach the backend some other way
// than through Xlib.
int HandleError(Display* display, XErrorEvent* error);

// Records the protocol errors of the requests made while it lives, instead
// of logging them, so a block of calls that may fail can be checked once.
// Errors of earlier requests are not counted.
class XErrorTrap {
public:
    explicit XErrorTrap(Display* display);
    ~XErrorTrap();
    XErrorTrap(const XErrorTrap&) = delete;
    XErrorTrap& operator=(const XErrorTrap&) = delete;

    // Syncs with the server first, so the answer is final.
    [[nodiscard]] bool Failed();
    // Without a sync, for when the last request made in the trap had a reply
    // and it has been taken: the server answers in order, so the errors of
    // that request and of every one before it have come in by then.
    [[nodiscard]] bool FailedWithoutSync() const { return FFailed; }
    unsigned char ErrorCode() const { return FErrorCode; }

private:
    friend int HandleError(Display*, XErrorEvent*);

    Display* FDisplay;
    unsigned long FFirstSerial;
    XErrorTrap* FOuter;
    bool FFailed = false;
    unsigned char FErrorCode = 0;
};

} // namespace backend::x11
