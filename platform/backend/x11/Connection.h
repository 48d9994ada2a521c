// SPDX-License-Identifier: MIT

#pragma once

// Private to the X11 backend. The connection to the X server and the source
// of its events: xcb alone. What the screen is (root, size, the visuals our
// pixels can take) is read from the connection's setup, without a request.
//
// Events are handed out in the order they arrived: those read ahead of their
// turn (held) first, then those xcb has queued, which includes every event
// that came in while a reply was awaited. One read of the socket takes in
// everything that has arrived; a wake-up of the loop is one poll() and one
// read, with no clock in between.

#include "common/RingQueue.h"
#include "platform/backend/x11/Conversion.h"
#include "platform/backend/x11/Sequence.h"
#include "platform/gfx/Geometry.h"

#include <xcb/xcb.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

namespace backend::x11 {

// xcb hands out events and replies in memory of malloc's; these give it back.
struct FreeWithFree {
    void operator()(void* memory) const { std::free(memory); }
};
using EventPtr = std::unique_ptr<xcb_generic_event_t, FreeWithFree>;
template <typename Reply> using ReplyPtr = std::unique_ptr<Reply, FreeWithFree>;

// A visual our pixels can be shown in, and how its images store a pixel.
struct VisualChoice {
    xcb_visualid_t Id = 0;
    std::uint8_t Depth = 0;
    PixelFormat Format;
    int ScanlinePad = 32; // bits
};

class Connection {
public:
    // Opens the display named by DISPLAY; throws BackendError when none can
    // be opened or its default visual cannot show our pixels.
    Connection();
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    xcb_connection_t* Xcb() const { return FXcb; }
    int Descriptor() const { return xcb_get_file_descriptor(FXcb); }
    const xcb_setup_t& Setup() const { return *xcb_get_setup(FXcb); }
    const xcb_screen_t& Screen() const { return *FScreen; }
    xcb_window_t Root() const { return FScreen->root; }
    int ScreenNumber() const { return FScreenNumber; }
    gfx::Size ScreenSize() const { return { FScreen->width_in_pixels, FScreen->height_in_pixels }; }
    const VisualChoice& Visual() const { return FVisual; }
    // A 32-bit visual with alpha for the compositor, when the screen has one.
    const std::optional<VisualChoice>& ArgbVisual() const { return FArgb; }
    // How many bytes one request can carry: with BIG-REQUESTS, whose answer
    // is asked for at the start and taken when first needed.
    std::size_t MaxRequestBytes();
    const std::string& Name() const { return FName; }
    // Whether a window id is one of this connection's.
    bool IsOurs(xcb_window_t window) const;

    // The next event, held ones first, then those xcb has queued; null when
    // none is waiting. Errors of requests that expected no reply arrive here
    // too: they are reported and skipped.
    EventPtr Next();
    // One read of the socket; what it brought is queued in xcb. Ends the
    // program when the connection is lost.
    void Read();
    // The next event without taking it (errors included); with readSocket
    // the socket is read once when nothing is waiting. Null when none is.
    const xcb_generic_event_t* Peek(bool readSocket);
    // Keeps an event read ahead of its turn; it comes before every other.
    void Hold(EventPtr event) { FHeld.PushBack(event.release()); }
    ring::Queue<xcb_generic_event_t*>& Held() { return FHeld; }
    // Reads until xcb has queued everything that has arrived, holding it.
    void HoldEverythingRead();
    void Flush() { xcb_flush(FXcb); }
    // Waits until the server has handled every request sent so far.
    void RoundTrip();
    // The newest request the server is known to have handled.
    SequenceClock& Clock() { return FClock; }
    // Ends the program with a clear message when the connection is broken;
    // does nothing while it works.
    void CheckAlive();
    [[noreturn]] void Lost() const;

private:
    void Report(const xcb_generic_error_t& error);

    xcb_connection_t* FXcb = nullptr;
    const xcb_screen_t* FScreen = nullptr;
    int FScreenNumber = 0;
    std::string FName;
    VisualChoice FVisual;
    std::optional<VisualChoice> FArgb;
    bool FMaxRequestTaken = false;
    std::size_t FMaxRequestBytes = 0;
    ring::Queue<xcb_generic_event_t*> FHeld;
    SequenceClock FClock;
    int FLoggedErrors = 0;
};

} // namespace backend::x11
