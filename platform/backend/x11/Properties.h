// SPDX-License-Identifier: MIT

#pragma once

// Private to the X11 backend: reading and writing window properties.

#include "platform/backend/x11/Connection.h"

#include <xcb/xcb.h>

#include <cstdint>
#include <optional>
#include <vector>

namespace backend::x11 {

// Takes the answer to a GetProperty request: its values when the property
// has the type and format asked for (with whole, only when nothing was left
// unread), else nothing. An error (a window gone) counts as no answer.
template <typename T>
std::optional<std::vector<T>> TakeProperty(xcb_connection_t* xcb, unsigned request, xcb_atom_t type, bool whole = false)
{
    static_assert(sizeof(T) == 1 || sizeof(T) == 4);
    xcb_generic_error_t* error = nullptr;
    ReplyPtr<xcb_get_property_reply_t> reply(
        xcb_get_property_reply(xcb, xcb_get_property_cookie_t { request }, &error));
    std::free(error);
    if (!reply || reply->type != type || reply->format != sizeof(T) * 8 || (whole && reply->bytes_after != 0))
        return std::nullopt;
    const T* first = static_cast<const T*>(xcb_get_property_value(reply.get()));
    const int length = xcb_get_property_value_length(reply.get()) / int(sizeof(T));
    return std::vector<T>(first, first + length);
}

// Asks for a property and takes the answer at once: one round trip.
template <typename T>
std::optional<std::vector<T>> ReadProperty(xcb_connection_t* xcb, xcb_window_t window, xcb_atom_t property,
    xcb_atom_t type, std::uint32_t longs, bool whole = false)
{
    return TakeProperty<T>(xcb, xcb_get_property(xcb, 0, window, property, type, 0, longs).sequence, type, whole);
}

// Replaces a property with 8-bit or 32-bit values.
inline void SetProperty8(
    xcb_connection_t* xcb, xcb_window_t window, xcb_atom_t property, xcb_atom_t type, std::string_view bytes)
{
    xcb_change_property(
        xcb, XCB_PROP_MODE_REPLACE, window, property, type, 8, std::uint32_t(bytes.size()), bytes.data());
}

inline void SetProperty32(xcb_connection_t* xcb, xcb_window_t window, xcb_atom_t property, xcb_atom_t type,
    const std::uint32_t* values, std::size_t count)
{
    xcb_change_property(xcb, XCB_PROP_MODE_REPLACE, window, property, type, 32, std::uint32_t(count), values);
}

// Sends a 32-bit client message to the root window, as the window manager
// expects its requests (SubstructureNotify | SubstructureRedirect).
inline void SendToRoot(xcb_connection_t* xcb, xcb_window_t root, xcb_window_t window, xcb_atom_t type,
    std::uint32_t d0 = 0, std::uint32_t d1 = 0, std::uint32_t d2 = 0, std::uint32_t d3 = 0, std::uint32_t d4 = 0)
{
    xcb_client_message_event_t message {};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = type;
    message.data.data32[0] = d0;
    message.data.data32[1] = d1;
    message.data.data32[2] = d2;
    message.data.data32[3] = d3;
    message.data.data32[4] = d4;
    xcb_send_event(xcb, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
        reinterpret_cast<const char*>(&message));
}

} // namespace backend::x11
