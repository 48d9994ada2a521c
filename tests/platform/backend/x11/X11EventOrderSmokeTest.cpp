// SPDX-License-Identifier: MIT

// The event source on a real display: events that arrive while the backend
// waits for a reply (xcb queues them then, where poll() cannot see them) are
// handed out after the reply, in the order they arrived, before and after
// those that came later; and a program that only looks for events is never
// kept waiting for one that is there.

#include "platform/backend/x11/X11Backend.h"

#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace backend {
namespace {

constexpr Milliseconds kPatience { 5000 };

struct Disconnect {
    void operator()(xcb_connection_t* connection) const { xcb_disconnect(connection); }
};

// The window with the given WM_NAME among the root's children and theirs
// (a window manager puts the client into a frame of its own); 0 if none.
xcb_window_t FindByName(xcb_connection_t* xcb, xcb_window_t parent, const std::string& name, int depth)
{
    xcb_query_tree_reply_t* tree = xcb_query_tree_reply(xcb, xcb_query_tree(xcb, parent), nullptr);
    if (!tree)
        return 0;
    xcb_window_t found = 0;
    const xcb_window_t* children = xcb_query_tree_children(tree);
    for (int i = 0; i < xcb_query_tree_children_length(tree) && !found; ++i) {
        xcb_get_property_reply_t* title = xcb_get_property_reply(
            xcb, xcb_get_property(xcb, 0, children[i], XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 0, 64), nullptr);
        if (title
            && std::string(static_cast<const char*>(xcb_get_property_value(title)),
                   std::size_t(xcb_get_property_value_length(title)))
                == name)
            found = children[i];
        std::free(title);
        if (!found && depth > 0)
            found = FindByName(xcb, children[i], name, depth - 1);
    }
    std::free(tree);
    return found;
}

// Sends a synthetic 1 x 1 Expose at (x, 7) and waits until the server has
// handled it.
void SendExpose(xcb_connection_t* xcb, xcb_window_t window, int x)
{
    xcb_expose_event_t expose {};
    expose.response_type = XCB_EXPOSE;
    expose.window = window;
    expose.x = std::uint16_t(x);
    expose.y = 7;
    expose.width = 1;
    expose.height = 1;
    xcb_send_event(xcb, 0, window, XCB_EVENT_MASK_EXPOSURE, reinterpret_cast<const char*>(&expose));
    std::free(xcb_get_input_focus_reply(xcb, xcb_get_input_focus(xcb), nullptr));
}

TEST(X11EventOrderSmoke, EventsThatCameWhileAReplyWasAwaitedKeepTheirOrder)
{
    std::unique_ptr<Backend> backend;
    try {
        backend = CreateX11Backend();
    } catch (const BackendError& error) {
        FAIL() << error.what();
    }
    const std::string title = "x11-event-order-" + std::to_string(getpid());
    WindowSpec spec;
    spec.Title = title;
    spec.Bounds = { 20, 20, 40, 30 };
    const NativeId frame = backend->OpenWindow(spec);
    backend->Show(frame, false);
    // Shown: its first expose has come.
    bool exposed = false;
    for (const Milliseconds end = backend->Now() + kPatience; !exposed && backend->Now() < end;) {
        const auto event = backend->WaitEvent(end - backend->Now());
        exposed = event && event->Type == NativeEvent::Kind::Expose;
    }
    ASSERT_TRUE(exposed);

    std::unique_ptr<xcb_connection_t, Disconnect> other(xcb_connect(nullptr, nullptr));
    ASSERT_FALSE(xcb_connection_has_error(other.get()));
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(other.get())).data->root;
    const xcb_window_t window = FindByName(other.get(), root, title, 2);
    ASSERT_NE(window, 0u);

    // Three events reach the backend's connection before the reply it then
    // waits for; two more after it.
    for (int x = 1; x <= 3; ++x)
        SendExpose(other.get(), window, x);
    X11RoundTrip(*backend);
    for (int x = 4; x <= 5; ++x)
        SendExpose(other.get(), window, x);

    std::vector<int> order;
    for (const Milliseconds end = backend->Now() + kPatience; order.size() < 5 && backend->Now() < end;) {
        const auto event = backend->WaitEvent(end - backend->Now());
        if (event && event->Type == NativeEvent::Kind::Expose && event->Area.Y == 7 && event->Area.Height == 1)
            order.push_back(event->Area.X);
    }
    EXPECT_EQ(order, (std::vector<int> { 1, 2, 3, 4, 5 }));

    // The same with a program that only looks for events.
    for (int x = 1; x <= 2; ++x)
        SendExpose(other.get(), window, x);
    X11RoundTrip(*backend);
    SendExpose(other.get(), window, 3);
    order.clear();
    for (const Milliseconds end = backend->Now() + kPatience; order.size() < 3 && backend->Now() < end;) {
        const auto event = backend->PollEvent();
        if (event && event->Type == NativeEvent::Kind::Expose && event->Area.Y == 7 && event->Area.Height == 1)
            order.push_back(event->Area.X);
    }
    EXPECT_EQ(order, (std::vector<int> { 1, 2, 3 }));

    // A program that looks again and again without waiting (a long loop that
    // lets messages through now and then) gets each event at its first look
    // once the event is there, however many looks found nothing before.
    for (int look = 0; look < 100; ++look)
        backend->PollEvent();
    for (int x = 1; x <= 3; ++x) {
        SendExpose(other.get(), window, x);
        std::optional<NativeEvent> event;
        do
            event = backend->PollEvent();
        while (event && !(event->Type == NativeEvent::Kind::Expose && event->Area.Y == 7));
        ASSERT_TRUE(event) << "expose " << x << " was not seen by the first look after it came";
        EXPECT_EQ(event->Area.X, x);
    }
    backend->CloseWindow(frame);
}

} // namespace
} // namespace backend
