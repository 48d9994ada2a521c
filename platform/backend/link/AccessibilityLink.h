// SPDX-License-Identifier: MIT

#pragma once

#include "platform/backend/Backend.h"

#include <poll.h>

#include <functional>
#include <memory>
#include <string>

namespace backend::atspi {
class Service;
struct KeyStroke;
} // namespace backend::atspi

namespace backend {

// A real backend's tie to assistive technology, whatever the window system.
// Nothing is looked for until the first frame has been presented; then the
// bridge starts if a bus is to be found, and its connection is one more
// descriptor the backend's event loop watches, in every wait and in every
// look for events that does not wait. Without a bus nothing is loaded and
// nothing is connected.
class AccessibilityLink {
public:
    using Post = std::function<void(const NativeEvent&)>;
    // Where the desktop says the bus is (X11: the root window's AT_SPI_BUS),
    // empty when it says nothing; asked once, when the bridge starts.
    using Address = std::function<std::string()>;

    AccessibilityLink(std::string applicationName, Address address, Post post);
    ~AccessibilityLink();
    AccessibilityLink(const AccessibilityLink&) = delete;
    AccessibilityLink& operator=(const AccessibilityLink&) = delete;

    // Before the loop polls (a wait, or a look with a wait of 0): starts the
    // bridge once a frame has been presented, gives what to watch (a
    // descriptor of -1 for nothing) and shortens the wait (milliseconds, -1
    // for none) to the bridge's time-out.
    pollfd Prepare(int& wait, bool framePresented);
    // After the poll: lets the bridge work when its descriptor is ready or
    // its time has come.
    void Serve(const pollfd& watched);
    // Whether there is a bridge to show keys to.
    bool Listening() const { return FBridge != nullptr; }
    // Shows a key to assistive technology first; true when it took the key.
    bool FilterKey(const atspi::KeyStroke& key);
    // Whether the bridge has been looked for.
    bool Started() const { return FLooked; }

    void Update(const AccessibleNode& node);
    void Remove(AccessibleId id);

private:
    void Start();

    std::string FApplicationName;
    Address FAddress;
    Post FPost;
    bool FLooked = false;
    bool FDue = false; // the bridge's time-out ends this poll
    bool FProcessSoon = false; // a key's wait for its answer may have left messages read and unhandled
    std::unique_ptr<atspi::Service> FBridge;
};

} // namespace backend
