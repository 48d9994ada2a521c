// SPDX-License-Identifier: MIT

#include "platform/backend/x11/AccessibilityLink.h"

#include "platform/backend/atspi/Service.h"

#include <X11/Xlib-xcb.h>
#include <xcb/xcb.h>
#include <xcb/xproto.h>

#include <time.h>

#include <algorithm>

namespace backend::x11 {

namespace {

// Far more than any bus address is long, in 32-bit units.
constexpr std::uint32_t kAddressLength = 1024;

} // namespace

// Ties the X11 event loop to a bridge to assistive technology. The bus address is requested at
// construction and collected in Start, which passes it to StartService. A loop that waits calls
// BeforeWait, polls the descriptor it gives, then calls AfterWait with the result; one that does
// not wait calls Poll instead. FDue carries the timing decision from BeforeWait to AfterWait, and
// FProcessSoon carries work left by FilterKey to the next of these calls.
AccessibilityLink::AccessibilityLink(
    Display* display, ::Window root, Atom busProperty, std::string applicationName, Post post)
    : FDisplay(display)
    , FApplicationName(std::move(applicationName))
    , FPost(std::move(post))
{
    // Only the request goes out now; the answer waits in the connection
    // until it is wanted, so the start costs no round trip.
    xcb_connection_t* connection = XGetXCBConnection(display);
    FPropertyRequest = xcb_get_property(
        connection, 0, xcb_window_t(root), xcb_atom_t(busProperty), XCB_ATOM_STRING, 0, kAddressLength)
                           .sequence;
    FPropertyPending = true;
}

AccessibilityLink::~AccessibilityLink()
{
    FBridge.reset();
    // A reply nobody collects would stay queued in the display's connection, which outlives this
    // object.
    if (FPropertyPending)
        xcb_discard_reply(XGetXCBConnection(FDisplay), FPropertyRequest);
}

std::string AccessibilityLink::TakeRootProperty()
{
    if (!FPropertyPending)
        return {};
    FPropertyPending = false;
    xcb_generic_error_t* error = nullptr;
    xcb_get_property_reply_t* reply
        = xcb_get_property_reply(XGetXCBConnection(FDisplay), xcb_get_property_cookie_t { FPropertyRequest }, &error);
    std::string value;
    // A root window without the property answers with type None, so the result stays empty, as it
    // does after an error.
    if (reply && reply->type == XCB_ATOM_STRING && reply->format == 8) {
        const auto* bytes = static_cast<const char*>(xcb_get_property_value(reply));
        value.assign(bytes, std::size_t(xcb_get_property_value_length(reply)));
    }
    free(reply);
    free(error);
    return value;
}

void AccessibilityLink::Start()
{
    // Set whatever the search finds, so that a missing bus is not looked for again before each
    // wait.
    FLooked = true;
    atspi::ServiceOptions options;
    options.ApplicationName = FApplicationName;
    options.RootWindowAddress = TakeRootProperty();
    FBridge = atspi::StartService(options, FPost);
}

pollfd AccessibilityLink::BeforeWait(int& wait, bool framePresented)
{
    if (framePresented && !FLooked)
        Start();
    FDue = false;
    if (!FBridge)
        return { -1, 0, 0 };
    // The messages may already be off the socket, where poll cannot see them, so FDue makes
    // AfterWait call Process regardless.
    if (FProcessSoon) {
        wait = 0;
        FDue = true;
    } else if (const std::optional<Milliseconds> timeout = FBridge->Timeout()) {
        const int due = int(std::min<Milliseconds::rep>(timeout->count(), 1 << 30));
        // With a wait of 500 and a time-out of 20, the loop waits 20 and FDue is set; a wait of 10
        // stays 10 with FDue false, so only the descriptor can then lead to Process.
        if (wait < 0 || due <= wait) {
            wait = due;
            FDue = true;
        }
    }
    return { FBridge->Descriptor(), FBridge->Events(), 0 };
}

void AccessibilityLink::AfterWait(const pollfd& watched)
{
    if (FBridge && (FDue || watched.revents != 0)) {
        FProcessSoon = false;
        FBridge->Process();
    }
}

void AccessibilityLink::Poll(bool framePresented)
{
    if (!FLooked) {
        if (!framePresented)
            return;
        Start();
    }
    if (!FBridge)
        return;
    timespec clock {};
    clock_gettime(CLOCK_MONOTONIC, &clock);
    const std::chrono::nanoseconds now = std::chrono::seconds(clock.tv_sec) + std::chrono::nanoseconds(clock.tv_nsec);
    // Work left by a key skips this limit; an expired time-out does not, and is served by a later
    // call.
    if (!FProcessSoon && now - FPolledAt < std::chrono::milliseconds(1))
        return;
    FPolledAt = now;
    pollfd watched { FBridge->Descriptor(), FBridge->Events(), 0 };
    const std::optional<Milliseconds> timeout = FBridge->Timeout();
    if (FProcessSoon || (timeout && timeout->count() == 0) || (watched.fd >= 0 && poll(&watched, 1, 0) > 0)) {
        FProcessSoon = false;
        FBridge->Process();
    }
}

bool AccessibilityLink::FilterKey(const atspi::KeyStroke& key)
{
    if (!FBridge)
        return false;
    FProcessSoon = true;
    return FBridge->FilterKey(key);
}

void AccessibilityLink::Update(const AccessibleNode& node)
{
    if (FBridge)
        FBridge->Update(node);
}

void AccessibilityLink::Remove(AccessibleId id)
{
    if (FBridge)
        FBridge->Remove(id);
}

} // namespace backend::x11
