#pragma once

#include "platform/backend/Backend.h"
#include "platform/backend/accessibility/AccessibleTree.h"
#include "platform/backend/atspi/Service.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace backend::atspi {

// Shows the program's accessible tree on the accessibility bus as AT-SPI2
// objects, events included, and hands the requests of assistive technology
// back as events of the backend. It works on the program's one thread: the
// event loop watches its descriptor and calls Process when that is ready or
// when the time-out has passed. It connects without blocking: first, when
// the address must be asked for, to the session bus, then to the
// accessibility bus, where it registers the program with the desktop's
// registry and learns which events anybody listens to; it sends no others.
// Messages it cannot answer (unknown objects, among them those of windows
// that are gone, wrong arguments) get a D-Bus error.
class Bridge final : public Service {
public:
    // Begins to connect: to the accessibility bus, or to a session bus to
    // ask for its address. Null when not even the beginning succeeds.
    static std::unique_ptr<Bridge> Connect(const BusChoice& choice, const ServiceOptions& options, Post post);
    ~Bridge() override;
    Bridge(const Bridge&) = delete;
    Bridge& operator=(const Bridge&) = delete;

    int Descriptor() const override;
    short Events() const override;
    std::optional<Milliseconds> Timeout() const override;
    void Process() override;
    void Update(const AccessibleNode& node) override;
    void Remove(AccessibleId id) override;

    const AccessibleTree& Tree() const { return FTree; }
    // Whether the registry took the program in.
    bool Embedded() const { return FEmbedded; }
    // Whether anybody listens to an event ("object:state-changed:checked").
    bool Wanted(std::string_view event) const;

    struct Connection;

private:
    Bridge(ServiceOptions options, Post post);

    bool Open(const std::string& address, bool accessibility);
    void Ready();
    void Lost();
    void Announce(const AccessibleEvent& event);
    void Embed();
    void AskRegisteredEvents();

    friend struct BridgeCalls;

    ServiceOptions FOptions;
    Post FPost;
    std::unique_ptr<Connection> FSession; // only while the address is asked for
    std::unique_ptr<Connection> FBus;
    AccessibleTree FTree;
    std::string FUniqueName;
    std::string FDesktopName;
    std::string FDesktopPath;
    bool FStarted = false;
    bool FEmbedded = false;
    bool FEmbedPending = false;
    bool FFailed = false;
    int FApplicationId = 0;
    std::vector<std::pair<std::string, std::string>> FListeners; // (bus name, event)
};

} // namespace backend::atspi
