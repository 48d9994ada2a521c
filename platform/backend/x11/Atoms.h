// SPDX-License-Identifier: MIT

#pragma once

// Private to the X11 backend: the atoms it names, interned in one batch whose
// answers are taken together (one round trip for all).

#include <xcb/xcb.h>

namespace backend::x11 {

struct Atoms {
    xcb_atom_t WmProtocols = 0;
    xcb_atom_t WmDeleteWindow = 0;
    xcb_atom_t WmState = 0;
    xcb_atom_t NetWmPing = 0;
    xcb_atom_t NetWmPid = 0;
    xcb_atom_t NetWmName = 0;
    xcb_atom_t NetWmIconName = 0;
    xcb_atom_t Utf8String = 0;
    xcb_atom_t NetWmIcon = 0;
    xcb_atom_t NetWmWindowType = 0;
    xcb_atom_t NetWmWindowTypeNormal = 0;
    xcb_atom_t NetWmWindowTypeDialog = 0;
    xcb_atom_t NetWmWindowTypeNotification = 0;
    xcb_atom_t MotifWmHints = 0;
    xcb_atom_t NetSupported = 0;
    xcb_atom_t NetSupportingWmCheck = 0;
    xcb_atom_t NetRequestFrameExtents = 0;
    xcb_atom_t NetFrameExtents = 0;
    xcb_atom_t NetActiveWindow = 0;
    xcb_atom_t NetWmUserTime = 0;
    xcb_atom_t CompositorSelection = 0;
    xcb_atom_t XSettingsSelection = 0;
    xcb_atom_t XSettingsSettings = 0;
    xcb_atom_t Manager = 0;
    xcb_atom_t AtSpiBus = 0;
    xcb_atom_t WmLocaleName = 0;
    xcb_atom_t WmClientMachine = 0;

    // Sends the requests; Take reads the answers.
    void Request(xcb_connection_t* connection, int screen);
    void Take(xcb_connection_t* connection);

private:
    static constexpr int kCount = 27;
    unsigned FCookies[kCount] = {};
};

} // namespace backend::x11
