// SPDX-License-Identifier: MIT

#pragma once

// Private to the X11 backend: events as xcb reads them, in Xlib's form.
#include <X11/Xlib.h>
#include <xcb/xcb.h>

namespace backend::x11 {

// Turns an event that xcb read into the structure Xlib would have queued
// for it, through the converters Xlib keeps per event type, those of its
// extensions included. An error in the event stream is handed to the
// installed error handler instead. False when nothing is left to translate:
// an error, an event an extension keeps for itself, an unselected kind.
bool WireToEvent(Display* display, const xcb_generic_event_t& wire, XEvent& event);

} // namespace backend::x11
