// SPDX-License-Identifier: MIT

#pragma once

// Private to the X11 backend: the desktop's settings. The XSETTINGS
// manager's property, else the Xft.dpi resource of the root window's
// RESOURCE_MANAGER, else the defaults. Everything is asked for among the
// start's other requests and its answers taken after those of later
// requests, so it costs no round trip of its own; then it is followed by
// events: the manager rewrites its property (or goes away, or a new one
// announces itself on the root window), and the root window's resources
// change. Only those events are taken here; every other one, on the
// manager's window and the root's too, goes on to the window code.

#include "platform/backend/Backend.h"
#include "platform/backend/x11/Atoms.h"
#include "platform/backend/x11/Connection.h"
#include "platform/backend/x11/Settings.h"

#include <xcb/xcb.h>

#include <optional>

namespace backend::x11 {

class SettingsWatcher {
public:
    SettingsWatcher(Connection& connection, const Atoms& atoms);

    // The start, in its steps: the root's resources (needs no atom), the
    // manager's window, then the manager's settings.
    void RequestResources();
    void RequestOwner();
    void TakeOwner();
    void TakeSettings();
    // Makes the settings from what was read; true when they changed.
    bool Update();

    // The events the watcher follows. Handled: it was one of them; Changed:
    // and the settings changed with it (the program is told).
    enum class Outcome { NotOurs, Handled, Changed };
    Outcome Handle(const xcb_generic_event_t& event);

    const DesktopSettings& Current() const { return FSettings; }
    // The XSETTINGS manager's window, 0 while there is none.
    xcb_window_t Owner() const { return FOwner; }

private:
    void TakeResources();
    void RequestXSettings();
    void ReadResources();

    Connection& FConnection;
    const Atoms& FAtoms;
    DesktopSettings FSettings;
    xcb_window_t FOwner = 0;
    std::optional<XSettings> FXSettings; // what the manager publishes, when it is readable
    std::optional<double> FResourceDpi; // Xft.dpi of the root window's resources
    std::optional<unsigned> FResourcesRequest; // requests whose answers are still to be taken
    std::optional<unsigned> FOwnerRequest;
    std::optional<unsigned> FXSettingsRequest;
};

} // namespace backend::x11
