#pragma once

#include "platform/backend/Backend.h"
#include "platform/backend/accessibility/AccessibleTree.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace backend::atspi {

// Where the accessibility bus is, in the order the desktop offers it.
struct BusChoice {
    enum class Source {
        Environment, // AT_SPI_BUS_ADDRESS
        RootWindow, // the root window's AT_SPI_BUS property
        SessionBus, // ask org.a11y.Bus on this session bus for the address
    };
    Source From = Source::Environment;
    std::string Address;

    bool operator==(const BusChoice&) const = default;
};

// The ways to the bus, best first, from the environment's AT_SPI_BUS_ADDRESS,
// the root window's property, the environment's DBUS_SESSION_BUS_ADDRESS and
// XDG_RUNTIME_DIR (whose "bus" socket is the session bus when the address is
// not set); null or empty values count as absent.
std::vector<BusChoice> ChooseBus(const char* accessibilityAddress, std::string_view rootWindowAddress,
    const char* sessionAddress, const char* runtimeDirectory);

struct BridgeOptions {
    std::string ApplicationName;
    std::string RootWindowAddress; // the root window's AT_SPI_BUS, empty when it has none
};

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
class Bridge {
public:
    using Post = std::function<void(const NativeEvent&)>;

    // Tries the ways ChooseBus gives until a connection begins (a stale
    // address is passed over). Null when there is no way at all, and then
    // nothing was loaded; null too when the D-Bus library cannot be loaded
    // or no connection can even begin.
    static std::unique_ptr<Bridge> Start(const BridgeOptions& options, Post post);
    // Connects to a bus given by address (tests use a bus of their own).
    static std::unique_ptr<Bridge> Connect(const std::string& address, const BridgeOptions& options, Post post);
    ~Bridge();
    Bridge(const Bridge&) = delete;
    Bridge& operator=(const Bridge&) = delete;

    // What the event loop waits for: a descriptor (-1: nothing, for good),
    // poll events, and the longest wait before Process must run anyway.
    int Descriptor() const;
    short Events() const;
    std::optional<Milliseconds> Timeout() const;
    void Process();

    void Update(const AccessibleNode& node);
    void Remove(AccessibleId id);

    const AccessibleTree& Tree() const { return FTree; }
    // Whether the registry took the program in.
    bool Embedded() const { return FEmbedded; }
    // The events anybody listens to, as "object:state-changed:checked".
    bool Wanted(std::string_view event) const;

    struct Connection;

private:
    Bridge(BridgeOptions options, Post post);

    bool Open(const std::string& address, bool accessibility);
    void Ready();
    void Lost();
    void Announce(const AccessibleEvent& event);
    void Embed();
    void AskRegisteredEvents();

    friend struct BridgeCalls;

    BridgeOptions FOptions;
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
