// SPDX-License-Identifier: MIT

#pragma once

// The program's side of the accessibility bridge: where the accessibility
// bus is, and the bridge as the event loop sees it. The bridge itself, with
// the D-Bus library under it, is a module loaded only once a bus has been
// found, so that a program that finds none pays for neither.

#include "platform/backend/Backend.h"

#include <cstddef>
#include <cstdint>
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

// Whether a bus address is one plain local socket: "unix:" with a path= or
// an abstract= name and at most a guid=, nothing else. Any client can set the
// root window's property, and any client on the session bus can answer for
// the accessibility bus; an address from them that named another transport
// could make the D-Bus library run a program of their choosing ("unixexec:")
// or connect elsewhere, so only these are taken from outside the program's
// own environment.
bool IsPlainUnixAddress(std::string_view address);

// The ways to the bus, best first, from the environment's AT_SPI_BUS_ADDRESS,
// the root window's property (when it is a plain unix address),
// the environment's DBUS_SESSION_BUS_ADDRESS and XDG_RUNTIME_DIR (whose "bus"
// socket is the session bus when the address is not set); null or empty
// values count as absent.
std::vector<BusChoice> ChooseBus(const char* accessibilityAddress, std::string_view rootWindowAddress,
    const char* sessionAddress, const char* runtimeDirectory);

struct ServiceOptions {
    std::string ApplicationName;
    std::string RootWindowAddress; // the root window's AT_SPI_BUS, empty when it has none
};

// One key press or release, for assistive technology to see before the
// program does.
struct KeyStroke {
    bool Released = false;
    std::uint32_t KeySym = 0; // with the modifiers applied
    std::uint32_t KeyCode = 0; // the hardware code
    std::uint32_t Modifiers = 0; // the X modifier state
    std::uint32_t Time = 0; // the server's milliseconds
    std::string Text; // UTF-8: what the key types, or the key's name when it types nothing
    bool IsText = false;
};

// The bridge as the event loop sees it: a descriptor to wait on (-1 when
// there is nothing, for good), the poll events, the longest wait before
// Process must run anyway, the accessible tree to show, and the keys that
// assistive technology sees first.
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
    // Whether assistive technology took the key for itself; the program
    // then acts as if it had never been pressed. Costs nothing while no
    // screen reader listens to keys.
    virtual bool FilterKey(const KeyStroke& key) = 0;
};

// Starts the bridge on the first of the ways ChooseBus gives from the
// environment where a connection begins. Null when there is no way at all,
// and then nothing has been loaded or connected; null too when the module
// cannot be loaded or no connection begins.
std::unique_ptr<Service> StartService(const ServiceOptions& options, Service::Post post);

// The module: its file, looked for beside the program, in ../lib/nimbocheck
// and in ../lib.
inline constexpr const char* kModuleFile = "nimbo-atspi.so";

// Starts the bridge of the module in one file on the ways given. Null, with
// the reason in error, when the file is not there or is no module of this
// program's interface version (error is then the one message to show), or
// when no way to the bus can be begun (error empty).
std::unique_ptr<Service> StartModule(const std::string& file, const ServiceOptions& options,
    const std::vector<BusChoice>& choices, Service::Post post, std::string& error);

} // namespace backend::atspi
