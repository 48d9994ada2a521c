#pragma once

// The program's side of the accessibility bridge: where the accessibility
// bus is, and the bridge as the event loop sees it. The bridge itself, with
// the D-Bus library under it, is a module loaded only once a bus has been
// found, so that a program that finds none pays for neither.

#include "platform/backend/Backend.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace backend::atspi {

// One way to the accessibility bus.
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

struct ServiceOptions {
    std::string ApplicationName;
    std::string RootWindowAddress; // the root window's AT_SPI_BUS, empty when it has none
};

// The bridge as the event loop sees it: a descriptor to wait on (-1 when
// there is nothing, for good), the poll events, the longest wait before
// Process must run anyway, and the accessible tree to show.
class Service {
public:
    using Post = std::function<void(const NativeEvent&)>;

    virtual ~Service() = default;
    virtual int Descriptor() const = 0;
    virtual short Events() const = 0;
    virtual std::optional<Milliseconds> Timeout() const = 0;
    virtual void Process() = 0;
    virtual void Update(const AccessibleNode& node) = 0;
    virtual void Remove(AccessibleId id) = 0;
};

// Starts the bridge on the first of the ways ChooseBus gives from the
// environment where a connection begins. Null when there is no way at all,
// and then nothing has been loaded or connected; null too when the module
// cannot be loaded or no connection begins.
std::unique_ptr<Service> StartService(const ServiceOptions& options, Service::Post post);

// The module: its file, looked for beside the program, in ../lib/nimbocheck
// and in ../lib, and its one entry point.
inline constexpr const char* kModuleFile = "nimbo-atspi.so";
inline constexpr const char* kModuleEntry = "nimbo_atspi_start";
using ModuleEntry
    = Service* (*)(const ServiceOptions& options, const std::vector<BusChoice>& choices, const Service::Post& post);

} // namespace backend::atspi
