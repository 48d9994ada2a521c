// SPDX-License-Identifier: MIT

#pragma once

// The desktop's settings as X11 publishes them: the XSETTINGS manager's
// property and the X resources of the root window, and which window and
// which events are the settings code's to follow. Nothing here talks to a
// server, so all of it is tested on tables and fuzzed; numbers from the X
// protocol (windows, atoms) are plain integers.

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

// Whether a window that another client names as a manager's (the owner of
// the settings selection, the window manager's check window) can be one.
// Any client can name any window. Neither the root window nor a window of
// this connection (whose ids all lie in the connection's range: idBase with
// bits of idMask) is one, and watching either as a manager would change
// which events the program receives on it. None (0) is no manager either.
bool IsManagerWindow(std::uint32_t owner, std::uint32_t root, std::uint32_t idBase, std::uint32_t idMask);

// What the settings code follows: the root window, the manager's window
// (0 while there is none) and the atoms that name its events.
struct SettingsWatch {
    std::uint32_t Root = 0;
    std::uint32_t Manager = 0;
    std::uint32_t SettingsAtom = 0; // _XSETTINGS_SETTINGS
    std::uint32_t SelectionAtom = 0; // _XSETTINGS_S<screen>
    std::uint32_t ManagerAtom = 0; // MANAGER
    std::uint32_t ResourcesAtom = 0; // RESOURCE_MANAGER
};

// The parts of an X event that decide whether it is the settings code's.
struct SettingsEventFacts {
    enum class Kind { PropertyChanged, Destroyed, Message, Other };
    Kind Type = Kind::Other;
    std::uint32_t Window = 0; // whose property changed, that was destroyed, or that a message went to
    std::uint32_t Atom = 0; // the property, or the message's type
    int Format = 0; // a message's
    std::uint32_t Selection = 0; // a message's second value
};

enum class SettingsEvent {
    NotOurs, // for the window code, or for nobody
    SettingsRewritten, // the manager's property changed
    ManagerGone, // the manager's window was destroyed
    ManagerAnnounced, // a MANAGER message for our selection on the root window
    ResourcesChanged, // the root window's RESOURCE_MANAGER changed
};

// Which of its events an X event is for the settings code. Only these are;
// every other event, on whatever window, is left to the window code.
SettingsEvent ClassifySettingsEvent(const SettingsWatch& watch, const SettingsEventFacts& event);

} // namespace backend::x11
