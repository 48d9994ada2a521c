// SPDX-License-Identifier: MIT

// A small hostile client for the end-to-end tests: it names any window it is
// told as the owner of the XSETTINGS selection, and announces it on the root
// window as a settings manager that starts does; any client of a display can
// do both. It can also cover part of the screen with a window of its own and
// uncover it again, as a user's other windows do. Commands come on stdin,
// one a line, and each is answered by one line on stdout once the server
// has handled it:
//
//   own WINDOW       WINDOW: an id (0x... or decimal), "root" or "none"
//                    -> "owned 0x..."
//   cover X Y W H    an override-redirect window of one colour over that
//                    part of the screen, mapped -> "covered"
//   uncover          -> "uncovered"
//   quit             ends the program (and so its hold on the selection)
//
// A command it does not understand ends it with status 2 and a message.

#include <xcb/xcb.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <sstream>
#include <string>

namespace {

constexpr std::uint32_t kCoverColour = 0xFF00FF; // magenta, which the demo never shows

[[noreturn]] void Refuse(const std::string& line, const char* why)
{
    std::fprintf(stderr, "e2e-x11-settings-owner: '%s': %s\n", line.c_str(), why);
    std::exit(2);
}

void Say(const std::string& line)
{
    std::fputs(line.c_str(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

class Client {
public:
    Client(xcb_connection_t* xcb, int screen)
        : FXcb(xcb)
    {
        auto screens = xcb_setup_roots_iterator(xcb_get_setup(xcb));
        for (int i = 0; i < screen && screens.rem; ++i)
            xcb_screen_next(&screens);
        FRoot = screens.data->root;
        FSelection = Intern("_XSETTINGS_S" + std::to_string(screen));
        FManager = Intern("MANAGER");
    }

    xcb_window_t Root() const { return FRoot; }

    // Names the window as the selection's owner and tells every client on
    // the root window, with the message a manager sends when it starts.
    bool Own(xcb_window_t owner)
    {
        xcb_set_selection_owner(FXcb, owner, FSelection, XCB_CURRENT_TIME);
        xcb_get_selection_owner_reply_t* reply
            = xcb_get_selection_owner_reply(FXcb, xcb_get_selection_owner(FXcb, FSelection), nullptr);
        const bool owned = reply && reply->owner == owner;
        std::free(reply);
        if (!owned)
            return false;
        xcb_client_message_event_t event {};
        event.response_type = XCB_CLIENT_MESSAGE;
        event.window = FRoot;
        event.type = FManager;
        event.format = 32;
        event.data.data32[0] = XCB_CURRENT_TIME;
        event.data.data32[1] = FSelection;
        event.data.data32[2] = owner;
        xcb_send_event(FXcb, 0, FRoot, XCB_EVENT_MASK_STRUCTURE_NOTIFY, reinterpret_cast<const char*>(&event));
        Sync();
        return true;
    }

    // Maps a window of one colour over the area and returns once it is
    // mapped and painted.
    void Cover(int x, int y, unsigned width, unsigned height)
    {
        Uncover();
        FCover = xcb_generate_id(FXcb);
        const std::uint32_t values[] = { kCoverColour, 1, XCB_EVENT_MASK_STRUCTURE_NOTIFY };
        xcb_create_window(FXcb, XCB_COPY_FROM_PARENT, FCover, FRoot, std::int16_t(x), std::int16_t(y),
            std::uint16_t(width), std::uint16_t(height), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT,
            XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK, values);
        const std::uint32_t above = XCB_STACK_MODE_ABOVE;
        xcb_configure_window(FXcb, FCover, XCB_CONFIG_WINDOW_STACK_MODE, &above);
        xcb_map_window(FXcb, FCover);
        xcb_flush(FXcb);
        bool mapped = false;
        while (!mapped) {
            xcb_generic_event_t* event = xcb_wait_for_event(FXcb);
            if (!event)
                break;
            mapped = (event->response_type & 0x7F) == XCB_MAP_NOTIFY
                && reinterpret_cast<xcb_map_notify_event_t*>(event)->window == FCover;
            std::free(event);
        }
        Sync();
    }

    void Uncover()
    {
        if (FCover == XCB_NONE)
            return;
        xcb_destroy_window(FXcb, FCover);
        FCover = XCB_NONE;
        Sync();
    }

private:
    xcb_atom_t Intern(const std::string& name)
    {
        xcb_intern_atom_reply_t* reply
            = xcb_intern_atom_reply(FXcb, xcb_intern_atom(FXcb, 0, std::uint16_t(name.size()), name.c_str()), nullptr);
        const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        std::free(reply);
        return atom;
    }

    void Sync() { std::free(xcb_get_input_focus_reply(FXcb, xcb_get_input_focus(FXcb), nullptr)); }

    xcb_connection_t* FXcb;
    xcb_window_t FRoot = XCB_NONE;
    xcb_atom_t FSelection = XCB_NONE;
    xcb_atom_t FManager = XCB_NONE;
    xcb_window_t FCover = XCB_NONE;
};

} // namespace

int main()
{
    int screen = 0;
    xcb_connection_t* xcb = xcb_connect(nullptr, &screen);
    if (xcb_connection_has_error(xcb)) {
        std::fprintf(stderr, "e2e-x11-settings-owner: cannot open the display\n");
        return 1;
    }
    Client client(xcb, screen);
    std::string line;
    while (std::getline(std::cin, line)) {
        std::istringstream words(line);
        std::string command;
        words >> command;
        if (command == "own") {
            std::string name;
            words >> name;
            xcb_window_t owner = XCB_NONE;
            if (name == "root") {
                owner = client.Root();
            } else if (name != "none") {
                char* end = nullptr;
                owner = xcb_window_t(std::strtoul(name.c_str(), &end, 0));
                if (name.empty() || *end != '\0' || owner == XCB_NONE)
                    Refuse(line, "expected a window id, root or none");
            }
            if (!client.Own(owner))
                Refuse(line, "the server did not take the window as the owner");
            std::ostringstream answer;
            answer << "owned 0x" << std::hex << owner;
            Say(answer.str());
        } else if (command == "cover") {
            int x = 0;
            int y = 0;
            int width = 0;
            int height = 0;
            if (!(words >> x >> y >> width >> height) || width <= 0 || height <= 0)
                Refuse(line, "expected X Y WIDTH HEIGHT");
            client.Cover(x, y, unsigned(width), unsigned(height));
            Say("covered");
        } else if (command == "uncover") {
            client.Uncover();
            Say("uncovered");
        } else if (command == "quit") {
            break;
        } else {
            Refuse(line, "unknown command");
        }
    }
    xcb_disconnect(xcb);
    return 0;
}
