// SPDX-License-Identifier: MIT

#pragma once

// The names and numbers of AT-SPI2 over D-Bus that the bridge's parts share,
// and the guard every handler that sd-bus calls is wrapped in.

#include "platform/backend/Accessibility.h"

#include <systemd/sd-bus.h>

#include <cerrno>
#include <cstdint>
#include <exception>
#include <new>
#include <optional>
#include <string>
#include <tuple>

namespace backend::atspi::protocol {

inline constexpr const char* kAccessiblePrefix = "/org/a11y/atspi/accessible";
inline constexpr const char* kRootPath = "/org/a11y/atspi/accessible/root";
inline constexpr const char* kNullPath = "/org/a11y/atspi/null";
inline constexpr const char* kCachePath = "/org/a11y/atspi/cache";
inline constexpr const char* kRegistryName = "org.a11y.atspi.Registry";
inline constexpr const char* kRegistryPath = "/org/a11y/atspi/registry";
inline constexpr const char* kControllerPath = "/org/a11y/atspi/registry/deviceeventcontroller";

inline constexpr const char* kAccessibleInterface = "org.a11y.atspi.Accessible";
inline constexpr const char* kApplicationInterface = "org.a11y.atspi.Application";
inline constexpr const char* kComponentInterface = "org.a11y.atspi.Component";
inline constexpr const char* kActionInterface = "org.a11y.atspi.Action";
inline constexpr const char* kCacheInterface = "org.a11y.atspi.Cache";
inline constexpr const char* kSocketInterface = "org.a11y.atspi.Socket";
inline constexpr const char* kRegistryInterface = "org.a11y.atspi.Registry";
inline constexpr const char* kControllerInterface = "org.a11y.atspi.DeviceEventController";
inline constexpr const char* kDeviceListenerInterface = "org.a11y.atspi.DeviceEventListener";
inline constexpr const char* kObjectEvents = "org.a11y.atspi.Event.Object";
inline constexpr const char* kFocusEvents = "org.a11y.atspi.Event.Focus";
inline constexpr const char* kWindowEvents = "org.a11y.atspi.Event.Window";

// The session bus's side: where the accessibility bus is, and whether it is on.
inline constexpr const char* kBusName = "org.a11y.Bus";
inline constexpr const char* kBusPath = "/org/a11y/bus";
inline constexpr const char* kBusInterface = "org.a11y.Bus";
inline constexpr const char* kStatusInterface = "org.a11y.Status";
inline constexpr const char* kPropertiesInterface = "org.freedesktop.DBus.Properties";

struct RoleEntry {
    std::uint32_t Number;
    const char* Name;
};

inline constexpr RoleEntry kApplicationRole = { 75, "application" };
RoleEntry RoleOf(AccessibleRole role);

struct StateEntry {
    std::uint32_t Bit; // ours
    unsigned Number; // AT-SPI's
    const char* Name;
};

inline constexpr StateEntry kStates[] = {
    { accessible_state::Active, 1, "active" },
    { accessible_state::Checked, 4, "checked" },
    { accessible_state::Enabled, 8, "enabled" },
    { accessible_state::Focusable, 11, "focusable" },
    { accessible_state::Focused, 12, "focused" },
    { accessible_state::Sensitive, 24, "sensitive" },
    { accessible_state::Showing, 25, "showing" },
    { accessible_state::Visible, 30, "visible" },
};

// The relation that ties a radio button to the others of its group.
inline constexpr std::uint32_t kMemberOf = 5;

// The path of an object, and the object a path names: only the one PathOf
// gives that path, nothing else.
std::string PathOf(AccessibleId id);
std::optional<AccessibleId> IdOfPath(const char* path);

// sd-bus calls handlers from C frames, through which no exception may pass:
// Guard<&Handler> is Handler with whatever it throws turned into a D-Bus
// error (each handler's last argument is the error to fill in), so the
// caller gets an answer and the bridge goes on.
template <auto Handler> struct Guarded;

template <class... Arguments, int (*Handler)(Arguments...)> struct Guarded<Handler> {
    static int Call(Arguments... arguments) noexcept
    {
        sd_bus_error* error = std::get<sizeof...(Arguments) - 1>(std::tie(arguments...));
        try {
            return Handler(arguments...);
        } catch (const std::bad_alloc&) {
            return -ENOMEM;
        } catch (const std::exception& exception) {
            return sd_bus_error_set(error, SD_BUS_ERROR_FAILED, exception.what());
        } catch (...) {
            return sd_bus_error_set(error, SD_BUS_ERROR_FAILED, "the program failed to answer");
        }
    }
};

template <auto Handler> inline constexpr auto Guard = &Guarded<Handler>::Call;

} // namespace backend::atspi::protocol
