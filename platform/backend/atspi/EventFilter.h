// SPDX-License-Identifier: MIT

#pragma once

#include "platform/backend/accessibility/AccessibleTree.h"
#include "platform/backend/atspi/Service.h"

#include <systemd/sd-bus.h>

#include <algorithm>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace backend::atspi {

// The listeners of one kind, as the registry announced them: each (bus name,
// what it listens to) once, however often it was registered, since the
// registry takes one deregistration as the end of them all. Past kMost of
// them, anybody could be listening to anything, and everything counts as
// listened to until the registry is asked again.
class ListenerSet {
public:
    static constexpr std::size_t kMost = 256;

    void Add(std::string_view bus, std::string_view key);
    void Remove(std::string_view bus, std::string_view key);
    void Clear();
    bool Empty() const { return FEntries.empty() && !FOverflow; }
    bool Overflowed() const { return FOverflow; }
    // Whether any listener's key is taken by the test.
    template <class Test> bool Any(Test test) const
    {
        return FOverflow
            || std::any_of(FEntries.begin(), FEntries.end(), [&](const auto& entry) { return test(entry.second); });
    }

private:
    std::vector<std::pair<std::string, std::string>> FEntries;
    bool FOverflow = false;
};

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
    bool KeysWanted() const { return FBus && (!FKeyListenersKnown || !FKeyListeners.Empty()); }

private:
    friend struct FilterCalls;

    void AskListeners(std::vector<sd_bus_slot*>& slots);

    const AccessibleTree& FTree;
    sd_bus* FBus = nullptr;
    std::string FUniqueName;
    std::function<void()> FKnown;
    // The registry's own name on the bus: only its signals say who listens.
    std::string FRegistryOwner;
    ListenerSet FListeners; // (bus name, event pattern in the spelling of Normalized)
    ListenerSet FKeyListeners; // (bus name, object path)
    bool FKeyListenersKnown = false;
};

} // namespace backend::atspi
