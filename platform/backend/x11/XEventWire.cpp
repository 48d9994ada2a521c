// SPDX-License-Identifier: MIT

#include "platform/backend/x11/XEventWire.h"

#include "platform/backend/x11/XErrorTrap.h"

// Xlib's internal header is needed for one thing only: the per-type
// converters Xlib keeps on the display, which turn the protocol's 32-byte
// events into its own structures. It stays in this file, away from the
// macros it defines.
#include <X11/Xlibint.h>

#include <cstdint>

namespace backend::x11 {

namespace {

// The protocol's sequence numbers are 32 bits wide, Xlib's request numbers
// as wide as a long; the error belongs to the latest request that fits.
unsigned long WidenSequence(Display* display, std::uint32_t sequence)
{
    constexpr unsigned long kLow = 0xFFFFFFFFUL;
    const unsigned long next = NextRequest(display);
    unsigned long serial = (next & ~kLow) | sequence;
    if (serial > next && serial > kLow)
        serial -= kLow + 1;
    return serial;
}

} // namespace

bool WireToEvent(Display* display, const xcb_generic_event_t& wire, XEvent& event)
{
    const int type = wire.response_type & 0x7F;
    if (type == 0) {
        // Only requests sent through xcb without waiting for an answer put
        // their errors here (Xlib's own requests keep theirs for Xlib); they
        // reach the same handler as every other error.
        const auto& error = reinterpret_cast<const xcb_generic_error_t&>(wire);
        XErrorEvent report {};
        report.type = 0;
        report.display = display;
        report.resourceid = error.resource_id;
        report.serial = WidenSequence(display, error.full_sequence);
        report.error_code = error.error_code;
        report.request_code = error.major_code;
        report.minor_code = std::uint8_t(error.minor_code);
        HandleError(display, &report);
        return false;
    }
    // Generic events carry more than 32 bytes and need Xlib's cookie
    // handling; none of them is selected.
    if (type == GenericEvent)
        return false;
    // The converters take the event's serial from the last request the
    // server is known to have processed, and warn of lost sequence numbers
    // when that is ahead of the event. Xlib sets it to the event's own just
    // before it converts an event it read itself; an event taken from xcb
    // can be older than a reply Xlib has seen since, so the newer mark is
    // put back afterwards. Xlib's accessors are macros with C casts inside.
    const unsigned long serial = WidenSequence(display, wire.full_sequence);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wold-style-cast"
    const unsigned long known = X_DPY_GET_LAST_REQUEST_READ(display);
    X_DPY_SET_LAST_REQUEST_READ(display, serial);
    // The converters only read the event; the cast drops a const that their
    // signature lacks. An extension's converter may keep the event for
    // itself (the keyboard extension updates its map) and say so.
    auto* raw = reinterpret_cast<xEvent*>(const_cast<xcb_generic_event_t*>(&wire));
    const bool converted = display->event_vec[type](display, &event, raw) != False;
    if (known > serial)
        X_DPY_SET_LAST_REQUEST_READ(display, known);
#pragma GCC diagnostic pop
    return converted;
}

} // namespace backend::x11
