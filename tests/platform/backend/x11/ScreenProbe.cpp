// SPDX-License-Identifier: MIT

#include "tests/platform/backend/x11/ScreenProbe.h"

#include <xcb/xcb.h>

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Finds a window by its title and reads one of its pixels over a short-lived connection. Both
// entry points walk the tree from the first screen's root, depth first; a window's own WM_NAME is
// tried before its children's, so an outer match wins over an inner one. WindowShowsColour repeats
// both the search and the image request on each attempt, so a window that appears or is drawn late
// is still found.
xcb_window_t FindNamed(xcb_connection_t* xcb, xcb_window_t window, const char* title)
{
    // The length is in 4-byte units, so at most 1024 bytes of the title are compared.
    xcb_get_property_reply_t* name = xcb_get_property_reply(
        xcb, xcb_get_property(xcb, 0, window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 0, 256), nullptr);
    bool match = false;
    if (name && name->format == 8) {
        match = std::string(static_cast<const char*>(xcb_get_property_value(name)),
                    std::size_t(xcb_get_property_value_length(name)))
            == title;
    }
    std::free(name);
    if (match)
        return window;
    xcb_query_tree_reply_t* tree = xcb_query_tree_reply(xcb, xcb_query_tree(xcb, window), nullptr);
    if (!tree)
        return XCB_NONE;
    xcb_window_t found = XCB_NONE;
    const xcb_window_t* children = xcb_query_tree_children(tree);
    for (int i = 0; i < xcb_query_tree_children_length(tree) && found == XCB_NONE; ++i)
        found = FindNamed(xcb, children[i], title);
    std::free(tree);
    return found;
}

xcb_window_t RootOf(xcb_connection_t* xcb)
{
    return xcb_setup_roots_iterator(xcb_get_setup(xcb)).data->root;
}

// The bits one pixel of a depth takes in an image.
int BitsPerPixel(xcb_connection_t* xcb, std::uint8_t depth)
{
    const xcb_setup_t* setup = xcb_get_setup(xcb);
    for (auto formats = xcb_setup_pixmap_formats_iterator(setup); formats.rem; xcb_format_next(&formats)) {
        if (formats.data->depth == depth)
            return formats.data->bits_per_pixel;
    }
    // Reached when the server lists no format for the depth.
    return 32;
}

} // namespace

bool WindowShowsColour(const char* title, int x, int y, std::uint32_t colour)
{
    xcb_connection_t* xcb = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(xcb)) {
        xcb_disconnect(xcb);
        return false;
    }
    // The other program's requests reach the server in their own time; a
    // colour that never shows within the attempts never went out.
    constexpr int kAttempts = 100;
    constexpr useconds_t kPause = 10000;
    const bool msbFirst = xcb_get_setup(xcb)->image_byte_order == XCB_IMAGE_ORDER_MSB_FIRST;
    bool shown = false;
    for (int attempt = 0; attempt < kAttempts && !shown; ++attempt) {
        const xcb_window_t window = FindNamed(xcb, RootOf(xcb), title);
        if (window != XCB_NONE) {
            xcb_get_image_reply_t* shot = xcb_get_image_reply(xcb,
                xcb_get_image(xcb, XCB_IMAGE_FORMAT_Z_PIXMAP, window, std::int16_t(x), std::int16_t(y), 1, 1, ~0u),
                nullptr);
            // The reply is null when the server refuses the request, for example while the window
            // is not viewable; that only costs this attempt.
            if (shot) {
                const int bytes = BitsPerPixel(xcb, shot->depth) / 8;
                const std::uint8_t* data = xcb_get_image_data(shot);
                std::uint32_t pixel = 0;
                // Four bytes 30 20 10 00 in LSB-first order give 0x00102030; an MSB-first server
                // sends 00 10 20 30 for the same pixel, shifted by 24, 16, 8 and 0.
                for (int b = 0; b < bytes && b < xcb_get_image_data_length(shot); ++b)
                    pixel |= std::uint32_t(data[b]) << (msbFirst ? 8 * (bytes - 1 - b) : 8 * b);
                // The top byte may hold alpha or padding, so only the low 24 bits are compared.
                shown = (pixel & 0xFFFFFF) == colour;
                std::free(shot);
            }
        }
        if (!shown)
            usleep(kPause);
    }
    xcb_disconnect(xcb);
    return shown;
}

unsigned long WindowNamed(const char* title)
{
    xcb_connection_t* xcb = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(xcb)) {
        xcb_disconnect(xcb);
        return XCB_NONE;
    }
    const xcb_window_t window = FindNamed(xcb, RootOf(xcb), title);
    xcb_disconnect(xcb);
    return window;
}
