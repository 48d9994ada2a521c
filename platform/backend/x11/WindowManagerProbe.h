// SPDX-License-Identifier: MIT

#pragma once

// Private to the X11 backend: whether an EWMH window manager runs, and what
// it supports. A running manager names a window of its own on the root,
// which names itself too; a stale entry from a dead one does not. The
// question goes out in steps, each answer taken when the start waits for
// something else anyway; later it is asked again at once when needed. The
// root's property changes are selected from the start (SettingsWatcher), so
// a manager that comes or goes is heard of (Note).

#include "platform/backend/x11/Atoms.h"
#include "platform/backend/x11/Connection.h"

#include <xcb/xcb.h>

#include <optional>

namespace backend::x11 {

class WindowManagerProbe {
public:
    WindowManagerProbe(Connection& connection, const Atoms& atoms);

    // The steps of the question: the root's property; then listening to the
    // window it names and that window's own property (settingsOwner: the
    // settings manager's window, whose events are kept); then the answer.
    void Request();
    void Continue(xcb_window_t settingsOwner);
    void Finish();
    // Whether a manager runs: known, or asked at once.
    bool Running(xcb_window_t settingsOwner);
    bool Supports(xcb_atom_t feature, xcb_window_t settingsOwner);
    // An event that may tell of a manager's coming or going.
    void Note(const xcb_generic_event_t& event);

private:
    Connection& FConnection;
    const Atoms& FAtoms;
    std::optional<bool> FRunning; // empty until asked, and again after a change
    xcb_window_t FCheckWindow = 0; // the manager's check window, whose end we listen for
    std::optional<unsigned> FRootRequest;
    std::optional<unsigned> FListenRequest;
    std::optional<unsigned> FSelfRequest;
    xcb_window_t FCandidate = 0;
};

} // namespace backend::x11
