#pragma once

#include "platform/backend/accessibility/AccessibleTree.h"
#include "platform/backend/atspi/Service.h"

#include <systemd/sd-bus.h>

#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace backend::atspi {

// What of the program reaches assistive technology unasked: its events and
// its keys. It learns from the desktop's registry who listens to which
// events and who listens to keys, and follows the changes. An event goes
// out as a signal only while somebody listens to it; a key goes to the
// registry, which asks the listeners whether they take it, only while
// somebody listens to keys, so a program nobody reads pays nothing.
class EventFilter {
public:
    explicit EventFilter(const AccessibleTree& tree);
    EventFilter(const EventFilter&) = delete;
    EventFilter& operator=(const EventFilter&) = delete;

    // Begins to learn who listens, on a connection that is ready; known
    // runs once the event listeners are known or cannot be. The slots are
    // the caller's to release, and with them this filter's calls.
    void Attach(sd_bus* bus, std::string uniqueName, std::vector<sd_bus_slot*>& slots, std::function<void()> known);
    // The connection is gone: nobody listens.
    void Detach();
    // The registry started anew and knows nobody: learn again.
    void Relearn(std::vector<sd_bus_slot*>& slots);

    // Whether anybody listens to an event ("object:state-changed:checked").
    bool Wanted(std::string_view event) const;
    // Sends what happened in the tree to those who listen.
    void Announce(const AccessibleEvent& event);
    // Shows a key to the listeners of keys first, and waits for their
    // answer: true when one of them took it. Messages that arrive during
    // the wait stay queued for the next processing of the connection.
    bool FilterKey(const KeyStroke& key);
    // Whether keys go to the registry: somebody listens to them, or the
    // registry cannot say who does.
    bool KeysWanted() const { return FBus && (!FKeyListenersKnown || !FKeyListeners.empty()); }

private:
    friend struct FilterCalls;

    void AskListeners(std::vector<sd_bus_slot*>& slots);

    const AccessibleTree& FTree;
    sd_bus* FBus = nullptr;
    std::string FUniqueName;
    std::function<void()> FKnown;
    std::vector<std::pair<std::string, std::string>> FListeners; // (bus name, event)
    std::vector<std::pair<std::string, std::string>> FKeyListeners; // (bus name, object path)
    bool FKeyListenersKnown = false;
};

} // namespace backend::atspi
