#pragma once

// The desktop's settings as X11 publishes them: the XSETTINGS manager's
// property and the X resources of the root window. Parsing only: nothing
// here talks to a server, so all of it is tested on byte tables and fuzzed.

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace backend::x11 {

// The settings we follow, as an XSETTINGS manager publishes them. Each is
// absent when the manager does not publish it or publishes a value out of
// its range (which is then ignored, the default kept).
struct XSettings {
    std::uint32_t Serial = 0;
    std::optional<int> DotsPerInchTimes1024; // "Xft/DPI"
    std::optional<bool> EnableAnimations; // "Gtk/EnableAnimations"
    std::optional<int> DoubleClickTime; // "Net/DoubleClickTime", milliseconds
    std::optional<int> DoubleClickDistance; // "Net/DoubleClickDistance", pixels
};

// Reads the _XSETTINGS_SETTINGS property (format 8): byte order, serial,
// count, then typed records. Nothing for data that is damaged anywhere, so a
// half-read property never mixes with the defaults.
std::optional<XSettings> ParseXSettings(std::span<const std::uint8_t> data);

// The Xft.dpi resource of a RESOURCE_MANAGER string ("Xft.dpi:\t144"), or
// nothing when it is absent or not a sane density.
std::optional<double> ParseXftDpi(std::string_view resources);

} // namespace backend::x11
