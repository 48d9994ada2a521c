// SPDX-License-Identifier: MIT

#pragma once

#include "platform/backend/Backend.h"

#include <X11/Xlib.h>
#include <poll.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>

namespace backend::atspi {
class Service;
struct KeyStroke;
} // namespace backend::atspi

namespace backend::x11 {

// The X11 backend's tie to assistive technology. The root window's
// AT_SPI_BUS property (where the accessibility bus is) is asked for together
// with the other requests of the start, and its answer is read only once the
// first frame has been presented; then the bridge starts if a bus is to be
// found, and its connection is one more descriptor the event loop waits on.
// Without a bus nothing is loaded and nothing is connected.
class AccessibilityLink {
public:
    using Post = std::function<void(const NativeEvent&)>;

    // Sends the property request; display and root must outlive the link.
    AccessibilityLink(Display* display, ::Window root, Atom busProperty, std::string applicationName, Post post);
    ~AccessibilityLink();
    AccessibilityLink(const AccessibilityLink&) = delete;
    AccessibilityLink& operator=(const AccessibilityLink&) = delete;

    // Before the loop waits: starts the bridge once a frame has been
    // presented, gives what to watch (a descriptor of -1 for nothing) and
    // shortens the wait (milliseconds, -1 for none) to the bridge's time-out.
    pollfd BeforeWait(int& wait, bool framePresented);
    // After the wait: lets the bridge work when its descriptor is ready or
    // its time has come.
    void AfterWait(const pollfd& watched);
    // For a look for events that does not wait: starts the bridge as
    // BeforeWait does, and lets it work when it has something to do, so that
    // a program that never waits still answers assistive technology. Looks
    // at the bridge's descriptor at most once a millisecond.
    void Poll(bool framePresented);
    // Whether there is a bridge to show keys to.
    bool Listening() const { return FBridge != nullptr; }
    // Shows a key to assistive technology first; true when it took the key.
    bool FilterKey(const atspi::KeyStroke& key);
    // Whether the bridge has been looked for, which read the property's
    // answer from the display's connection.
    bool Started() const { return FLooked; }

    void Update(const AccessibleNode& node);
    void Remove(AccessibleId id);

private:
    std::string TakeRootProperty();
    void Start();

    Display* FDisplay = nullptr;
    unsigned FPropertyRequest = 0;
    bool FPropertyPending = false;
    std::string FApplicationName;
    Post FPost;
    bool FLooked = false;
    bool FDue = false; // the bridge's time-out ended the last wait
    bool FProcessSoon = false; // a key's wait for its answer may have left messages read and unhandled
    std::chrono::nanoseconds FPolledAt {}; // when Poll last looked at the descriptor
    std::unique_ptr<atspi::Service> FBridge;
};

} // namespace backend::x11
