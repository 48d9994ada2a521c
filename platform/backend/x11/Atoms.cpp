// SPDX-License-Identifier: MIT

#include "platform/backend/x11/Atoms.h"

#include <cstdlib>
#include <cstring>
#include <string>

namespace backend::x11 {

namespace {

// Turns a table of atom names into the ids the X server gives them, each stored in the Atoms
// member its entry points to. Request sends one intern request per entry without waiting and keeps
// the sequence numbers in FCookies; Take then collects the replies in the same order. Request must
// run first, on the same connection, and the shared index is what ties a name, its cookie and its
// member together.
struct Entry {
    const char* Name;
    xcb_atom_t Atoms::*Target;
};

// _NET_WM_CM_S and _XSETTINGS_S get the screen's number appended.
constexpr Entry kEntries[] = {
    { "WM_PROTOCOLS", &Atoms::WmProtocols },
    { "WM_DELETE_WINDOW", &Atoms::WmDeleteWindow },
    { "WM_STATE", &Atoms::WmState },
    { "_NET_WM_PING", &Atoms::NetWmPing },
    { "_NET_WM_PID", &Atoms::NetWmPid },
    { "_NET_WM_NAME", &Atoms::NetWmName },
    { "_NET_WM_ICON_NAME", &Atoms::NetWmIconName },
    { "UTF8_STRING", &Atoms::Utf8String },
    { "_NET_WM_ICON", &Atoms::NetWmIcon },
    { "_NET_WM_WINDOW_TYPE", &Atoms::NetWmWindowType },
    { "_NET_WM_WINDOW_TYPE_NORMAL", &Atoms::NetWmWindowTypeNormal },
    { "_NET_WM_WINDOW_TYPE_DIALOG", &Atoms::NetWmWindowTypeDialog },
    { "_NET_WM_WINDOW_TYPE_NOTIFICATION", &Atoms::NetWmWindowTypeNotification },
    { "_MOTIF_WM_HINTS", &Atoms::MotifWmHints },
    { "_NET_SUPPORTED", &Atoms::NetSupported },
    { "_NET_SUPPORTING_WM_CHECK", &Atoms::NetSupportingWmCheck },
    { "_NET_REQUEST_FRAME_EXTENTS", &Atoms::NetRequestFrameExtents },
    { "_NET_FRAME_EXTENTS", &Atoms::NetFrameExtents },
    { "_NET_ACTIVE_WINDOW", &Atoms::NetActiveWindow },
    { "_NET_WM_USER_TIME", &Atoms::NetWmUserTime },
    { "_NET_WM_CM_S", &Atoms::CompositorSelection },
    { "_XSETTINGS_S", &Atoms::XSettingsSelection },
    { "_XSETTINGS_SETTINGS", &Atoms::XSettingsSettings },
    { "MANAGER", &Atoms::Manager },
    { "AT_SPI_BUS", &Atoms::AtSpiBus },
    { "WM_LOCALE_NAME", &Atoms::WmLocaleName },
    { "WM_CLIENT_MACHINE", &Atoms::WmClientMachine },
};
// Must equal kCount, which bounds both loops and sizes FCookies; a new atom needs its entry and
// both numbers changed.
static_assert(std::size(kEntries) == 27);

} // namespace

void Atoms::Request(xcb_connection_t* connection, int screen)
{
    for (int i = 0; i < kCount; ++i) {
        std::string name = kEntries[i].Name;
        // On screen 0, _NET_WM_CM_S becomes _NET_WM_CM_S0. The test is on the ending alone, so a
        // new entry ending in _S would get the number too.
        if (name.ends_with("_S"))
            name += std::to_string(screen);
        // The 0 is only_if_exists: the server creates a name it does not know yet.
        FCookies[i] = xcb_intern_atom(connection, 0, std::uint16_t(name.size()), name.c_str()).sequence;
    }
}

void Atoms::Take(xcb_connection_t* connection)
{
    for (int i = 0; i < kCount; ++i) {
        xcb_intern_atom_reply_t* reply
            = xcb_intern_atom_reply(connection, xcb_intern_atom_cookie_t { FCookies[i] }, nullptr);
        // A failed request leaves no reply, and its member becomes XCB_ATOM_NONE.
        this->*kEntries[i].Target = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        std::free(reply);
    }
}

} // namespace backend::x11
