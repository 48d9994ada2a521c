// SPDX-License-Identifier: MIT

#include "platform/backend/x11/WindowManagerProbe.h"

#include "platform/backend/x11/Properties.h"
#include "platform/backend/x11/Settings.h"

#include <algorithm>

namespace backend::x11 {

namespace {

// Takes the answer to a _NET_SUPPORTING_WM_CHECK request; 0 without one.
xcb_window_t TakeCheckWindow(xcb_connection_t* xcb, unsigned request)
{
    const auto named = TakeProperty<std::uint32_t>(xcb, request, XCB_ATOM_WINDOW);
    return named && !named->empty() ? named->front() : 0;
}

} // namespace

WindowManagerProbe::WindowManagerProbe(Connection& connection, const Atoms& atoms)
    : FConnection(connection)
    , FAtoms(atoms)
{
}

void WindowManagerProbe::Request()
{
    FRootRequest
        = xcb_get_property(FConnection.Xcb(), 0, FConnection.Root(), FAtoms.NetSupportingWmCheck, XCB_ATOM_WINDOW, 0, 1)
              .sequence;
}

void WindowManagerProbe::Continue(xcb_window_t settingsOwner)
{
    if (!FRootRequest)
        return;
    xcb_connection_t* xcb = FConnection.Xcb();
    FCandidate = TakeCheckWindow(xcb, *FRootRequest);
    FRootRequest.reset();
    // Any client can name one of our windows, or the root, as the manager's
    // check window; listening to it as a manager's would take the events
    // that window asked for.
    const xcb_setup_t& setup = FConnection.Setup();
    if (!IsManagerWindow(FCandidate, FConnection.Root(), setup.resource_id_base, setup.resource_id_mask))
        FCandidate = 0;
    if (FCandidate == 0)
        return;
    // Listening to the window before reading it: once the read shows it
    // alive, its destruction (the manager's end) cannot go unheard. The
    // settings manager's window may be the same one, and keeps its events.
    const std::uint32_t mask = FCandidate == settingsOwner
        ? XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_PROPERTY_CHANGE
        : XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    FListenRequest = xcb_change_window_attributes_checked(xcb, FCandidate, XCB_CW_EVENT_MASK, &mask).sequence;
    FSelfRequest = xcb_get_property(xcb, 0, FCandidate, FAtoms.NetSupportingWmCheck, XCB_ATOM_WINDOW, 0, 1).sequence;
}

void WindowManagerProbe::Finish()
{
    bool running = false;
    if (FSelfRequest) {
        xcb_connection_t* xcb = FConnection.Xcb();
        running = TakeCheckWindow(xcb, *FSelfRequest) == FCandidate;
        FSelfRequest.reset();
        // Taken after the read's answer, which came later: no round trip. A
        // window already gone fails here too, and its error is dropped.
        std::free(xcb_request_check(xcb, xcb_void_cookie_t { *FListenRequest }));
        FListenRequest.reset();
    }
    FCheckWindow = running ? FCandidate : 0;
    FCandidate = 0;
    FRunning = running;
}

bool WindowManagerProbe::Running(xcb_window_t settingsOwner)
{
    if (!FRunning) {
        if (!FRootRequest && !FSelfRequest)
            Request();
        Continue(settingsOwner);
        Finish();
    }
    return *FRunning;
}

bool WindowManagerProbe::Supports(xcb_atom_t feature, xcb_window_t settingsOwner)
{
    if (!Running(settingsOwner))
        return false;
    constexpr std::uint32_t kMaxSupported = 1024;
    const auto supported = ReadProperty<std::uint32_t>(
        FConnection.Xcb(), FConnection.Root(), FAtoms.NetSupported, XCB_ATOM_ATOM, kMaxSupported);
    return supported && std::find(supported->begin(), supported->end(), feature) != supported->end();
}

void WindowManagerProbe::Note(const xcb_generic_event_t& event)
{
    const int type = event.response_type & 0x7F;
    if (type == XCB_PROPERTY_NOTIFY) {
        const auto& property = reinterpret_cast<const xcb_property_notify_event_t&>(event);
        if (property.window == FConnection.Root() && property.atom == FAtoms.NetSupportingWmCheck)
            FRunning.reset();
    } else if (type == XCB_DESTROY_NOTIFY) {
        const auto& destroyed = reinterpret_cast<const xcb_destroy_notify_event_t&>(event);
        if (FCheckWindow != 0 && destroyed.window == FCheckWindow) {
            FCheckWindow = 0;
            FRunning.reset();
        }
    }
}

} // namespace backend::x11
