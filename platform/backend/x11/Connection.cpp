// SPDX-License-Identifier: MIT

#include "platform/backend/x11/Connection.h"

#include "platform/backend/Backend.h"

#include <xcb/bigreq.h>

#include <cstdio>

namespace backend::x11 {

namespace {

// Enough to diagnose a fault; a storm of errors (a window destroyed under a
// running animation) must not flood the terminal.
constexpr int kMaxLoggedErrors = 20;

// The core protocol's error names, by code.
constexpr const char* kErrorNames[] = { "Success", "BadRequest", "BadValue", "BadWindow", "BadPixmap", "BadAtom",
    "BadCursor", "BadFont", "BadMatch", "BadDrawable", "BadAccess", "BadAlloc", "BadColor", "BadGC", "BadIDChoice",
    "BadName", "BadLength", "BadImplementation" };

std::optional<VisualChoice> FindVisual(const xcb_setup_t& setup, const xcb_screen_t& screen,
    bool (*fits)(const xcb_visualtype_t&, std::uint8_t depth, xcb_visualid_t root))
{
    for (auto depths = xcb_screen_allowed_depths_iterator(&screen); depths.rem; xcb_depth_next(&depths)) {
        for (auto visuals = xcb_depth_visuals_iterator(depths.data); visuals.rem; xcb_visualtype_next(&visuals)) {
            const xcb_visualtype_t& visual = *visuals.data;
            if (!fits(visual, depths.data->depth, screen.root_visual))
                continue;
            VisualChoice choice;
            choice.Id = visual.visual_id;
            choice.Depth = depths.data->depth;
            choice.Format.RedMask = visual.red_mask;
            choice.Format.GreenMask = visual.green_mask;
            choice.Format.BlueMask = visual.blue_mask;
            choice.Format.MostSignificantByteFirst = setup.image_byte_order == XCB_IMAGE_ORDER_MSB_FIRST;
            choice.Format.BitsPerPixel = 0;
            for (auto formats = xcb_setup_pixmap_formats_iterator(&setup); formats.rem; xcb_format_next(&formats)) {
                if (formats.data->depth == choice.Depth) {
                    choice.Format.BitsPerPixel = formats.data->bits_per_pixel;
                    choice.ScanlinePad = formats.data->scanline_pad;
                }
            }
            return choice;
        }
    }
    return std::nullopt;
}

} // namespace

Connection::Connection()
{
    const char* name = std::getenv("DISPLAY");
    if (!name || !*name)
        throw BackendError("cannot open an X display: DISPLAY is not set");
    FName = name;
    FXcb = xcb_connect(name, &FScreenNumber);
    if (xcb_connection_has_error(FXcb)) {
        xcb_disconnect(FXcb);
        throw BackendError(std::string("cannot open the X display '") + name + "'");
    }
    // The answer comes with the start's first reply: no round trip of its own.
    xcb_prefetch_maximum_request_length(FXcb);
    const xcb_setup_t& setup = Setup();
    auto screens = xcb_setup_roots_iterator(&setup);
    for (int i = 0; i < FScreenNumber && screens.rem; ++i)
        xcb_screen_next(&screens);
    FScreen = screens.data;
    // Our pixels go out as true colour; a palette display cannot show them.
    const auto visual = FScreen
        ? FindVisual(setup, *FScreen,
            [](const xcb_visualtype_t& v, std::uint8_t, xcb_visualid_t root) {
                return v.visual_id == root
                    && (v._class == XCB_VISUAL_CLASS_TRUE_COLOR || v._class == XCB_VISUAL_CLASS_DIRECT_COLOR);
            })
        : std::nullopt;
    if (!visual || !visual->Format.IsSupported()) {
        xcb_disconnect(FXcb);
        throw BackendError(std::string("the X display '") + name + "' has no true-colour default visual");
    }
    FVisual = *visual;
    FArgb = FindVisual(setup, *FScreen, [](const xcb_visualtype_t& v, std::uint8_t depth, xcb_visualid_t) {
        return depth == 32 && v._class == XCB_VISUAL_CLASS_TRUE_COLOR && v.red_mask == 0xFF0000
            && v.green_mask == 0x00FF00 && v.blue_mask == 0x0000FF;
    });
}

Connection::~Connection()
{
    while (!FHeld.Empty())
        std::free(FHeld.PopFront());
    xcb_disconnect(FXcb);
}

std::size_t Connection::MaxRequestBytes()
{
    if (!FMaxRequestTaken) {
        FMaxRequestTaken = true;
        FMaxRequestBytes = std::size_t(xcb_get_maximum_request_length(FXcb)) * 4;
    }
    return FMaxRequestBytes;
}

bool Connection::IsOurs(xcb_window_t window) const
{
    const xcb_setup_t& setup = Setup();
    return (window & ~setup.resource_id_mask) == setup.resource_id_base;
}

EventPtr Connection::Next()
{
    for (;;) {
        EventPtr event(FHeld.Empty() ? xcb_poll_for_queued_event(FXcb) : FHeld.PopFront());
        if (!event)
            return nullptr;
        FClock.Note(event->full_sequence);
        if (event->response_type != 0)
            return event;
        Report(*reinterpret_cast<const xcb_generic_error_t*>(event.get()));
    }
}

void Connection::Read()
{
    // xcb reads when its queue is empty, once, and takes in all there was;
    // the event it returns goes behind those it queued before.
    // Held events are always older than those xcb still queues, so the one
    // it returns goes behind them and in front of the rest.
    if (xcb_generic_event_t* event = xcb_poll_for_event(FXcb)) {
        FHeld.PushBack(event);
        return;
    }
    CheckAlive();
}

const xcb_generic_event_t* Connection::Peek(bool readSocket)
{
    if (FHeld.Empty()) {
        xcb_generic_event_t* event = readSocket ? xcb_poll_for_event(FXcb) : xcb_poll_for_queued_event(FXcb);
        if (!event) {
            CheckAlive();
            return nullptr;
        }
        FHeld.PushBack(event);
    }
    return FHeld.Front();
}

void Connection::HoldEverythingRead()
{
    while (xcb_generic_event_t* event = xcb_poll_for_queued_event(FXcb))
        FHeld.PushBack(event);
}

void Connection::RoundTrip()
{
    const xcb_get_input_focus_cookie_t cookie = xcb_get_input_focus(FXcb);
    ReplyPtr<xcb_get_input_focus_reply_t> reply(xcb_get_input_focus_reply(FXcb, cookie, nullptr));
    if (!reply)
        CheckAlive();
    FClock.Note(cookie.sequence);
}

void Connection::CheckAlive()
{
    if (xcb_connection_has_error(FXcb)) [[unlikely]]
        Lost();
}

void Connection::Lost() const
{
    std::fflush(stdout);
    std::fprintf(stderr, "nimbo: lost the connection to the X display '%s'\n", FName.c_str());
    std::fflush(stderr);
    // Nothing can go on after a broken connection; ending here keeps the
    // message and the exit code ours.
    std::_Exit(1);
}

void Connection::Report(const xcb_generic_error_t& error)
{
    if (FLoggedErrors < kMaxLoggedErrors) {
        const char* name = error.error_code < std::size(kErrorNames) ? kErrorNames[error.error_code] : nullptr;
        if (name)
            std::fprintf(stderr, "nimbo: X error: %s (request %d.%d, resource 0x%x)\n", name, error.major_code,
                error.minor_code, unsigned(error.resource_id));
        else
            std::fprintf(stderr, "nimbo: X error: %d (request %d.%d, resource 0x%x)\n", error.error_code,
                error.major_code, error.minor_code, unsigned(error.resource_id));
    } else if (FLoggedErrors == kMaxLoggedErrors) {
        std::fprintf(stderr, "nimbo: further X errors are not shown\n");
    }
    ++FLoggedErrors;
}

} // namespace backend::x11
