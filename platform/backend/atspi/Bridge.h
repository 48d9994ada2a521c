// SPDX-License-Identifier: MIT

#pragma once

#include "platform/backend/Backend.h"
#include "platform/backend/accessibility/AccessibleTree.h"
#include "platform/backend/atspi/EventFilter.h"
#include "platform/backend/atspi/ObjectServer.h"
#include "platform/backend/atspi/Service.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace backend::atspi {

// Shows the program's accessible tree on the accessibility bus as AT-SPI2
// objects (ObjectServer), sends its events and keys to those who listen
// (EventFilter), and keeps the connections they run on: this class. It works
// on the program's one thread: the event loop watches its descriptor and
// calls Process when that is ready or when the time-out has passed.
//
// It connects without blocking. An address the user gave in the
// environment is used at once. Otherwise it asks the session bus whether
// the desktop has accessibility on, follows the answer, and only while it
// is on connects to the accessibility bus (at the root window's address, or
// at the one the session bus gives), registers the program with the
// desktop's registry and learns who listens; once that is known, it says
// AccessibilityStarted. When accessibility is turned off it disconnects and
// says AccessibilityStopped.
class Bridge final : public Service {
public:
    // Begins on the ways given, best first: the first that begins to
    // connect is taken. Null when none does.
    static std::unique_ptr<Bridge> Start(
        const std::vector<BusChoice>& choices, const ServiceOptions& options, Post post);
    static std::unique_ptr<Bridge> Connect(const BusChoice& choice, const ServiceOptions& options, Post post)
    {
        return Start({ choice }, options, std::move(post));
    }
    ~Bridge() override;
    // The most messages of one connection handled in one Process; more wait
    // for the next, and Timeout says that is at once.
    static constexpr int kMostMessagesAtOnce = 64;
    Bridge(const Bridge&) = delete;
    Bridge& operator=(const Bridge&) = delete;

    int Descriptor() const override;
    short Events() const override;
    std::optional<Milliseconds> Timeout() const override;
    void Process() override;
    void Update(const AccessibleNode& node) override;
    void Remove(AccessibleId id) override;
    bool FilterKey(const KeyStroke& key) override;

    const AccessibleTree& Tree() const { return FTree; }
    // Whether the registry took the program in.
    bool Embedded() const { return FEmbedded; }
    // Whether the accessibility bus is connected.
    bool Connected() const { return FBus != nullptr; }
    // Whether anybody listens to an event ("object:state-changed:checked").
    bool Wanted(std::string_view event) const { return FEvents.Wanted(event); }
    // Whether keys are shown to the registry before the program has them.
    bool KeysWanted() const { return FEvents.KeysWanted(); }

    struct Connection;

private:
    Bridge(const ServiceOptions& options, Post post);

    bool OpenBus(const std::string& address);
    bool OpenSession(const std::string& address);
    void AskAddress();
    void SetEnabled(bool enabled);
    void Ready();
    void Known();
    void Lost();
    void Embed();
    // Watches the descriptors of the open connections on one.
    void Watch(const Connection* connection) const;

    friend struct BridgeCalls;

    Post FPost;
    AccessibleTree FTree;
    ObjectServer FObjects;
    EventFilter FEvents;
    // What the session bus says of accessibility: on when either is true.
    struct Status {
        bool Enabled = false;
        bool ScreenReader = false;
        bool On() const { return Enabled || ScreenReader; }
    };
    Status FStatus;
    std::string FRootWindowAddress; // tried first when accessibility is turned on
    std::unique_ptr<Connection> FSession; // while the status is followed or the address asked for
    std::unique_ptr<Connection> FBus; // the accessibility bus
    int FWatch = -1; // an epoll descriptor over both connections
    bool FEnabled = false; // the accessibility bus is to be connected
    bool FReady = false; // the accessibility bus greeted us
    bool FStarted = false; // and AccessibilityStarted was said
    bool FEmbedded = false;
    bool FEmbedPending = false;
    bool FBacklog = false; // the last Process left messages for the next
};

} // namespace backend::atspi
