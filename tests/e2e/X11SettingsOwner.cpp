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

#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <sstream>
#include <string>

namespace {

constexpr unsigned long kCoverColour = 0xFF00FF; // magenta, which the demo never shows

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
    explicit Client(Display* display)
        : FDisplay(display)
        , FRoot(DefaultRootWindow(display))
    {
        const std::string selection = "_XSETTINGS_S" + std::to_string(DefaultScreen(display));
        FSelection = XInternAtom(display, selection.c_str(), False);
        FManager = XInternAtom(display, "MANAGER", False);
    }

    ::Window Root() const { return FRoot; }

    // Names the window as the selection's owner and tells every client on
    // the root window, with the message a manager sends when it starts.
    bool Own(::Window owner)
    {
        XSetSelectionOwner(FDisplay, FSelection, owner, CurrentTime);
        if (XGetSelectionOwner(FDisplay, FSelection) != owner)
            return false;
        XEvent event {};
        event.xclient.type = ClientMessage;
        event.xclient.window = FRoot;
        event.xclient.message_type = FManager;
        event.xclient.format = 32;
        event.xclient.data.l[0] = CurrentTime;
        event.xclient.data.l[1] = long(FSelection);
        event.xclient.data.l[2] = long(owner);
        XSendEvent(FDisplay, FRoot, False, StructureNotifyMask, &event);
        XSync(FDisplay, False);
        return true;
    }

    // Maps a window of one colour over the area and returns once it is
    // mapped and painted.
    void Cover(int x, int y, unsigned width, unsigned height)
    {
        Uncover();
        XSetWindowAttributes attributes {};
        attributes.override_redirect = True;
        attributes.background_pixel = kCoverColour;
        attributes.event_mask = StructureNotifyMask;
        FCover = XCreateWindow(FDisplay, FRoot, x, y, width, height, 0, CopyFromParent, InputOutput, CopyFromParent,
            CWOverrideRedirect | CWBackPixel | CWEventMask, &attributes);
        XMapRaised(FDisplay, FCover);
        XEvent event {};
        do
            XWindowEvent(FDisplay, FCover, StructureNotifyMask, &event);
        while (event.type != MapNotify);
        XSync(FDisplay, False);
    }

    void Uncover()
    {
        if (FCover == None)
            return;
        XDestroyWindow(FDisplay, FCover);
        FCover = None;
        XSync(FDisplay, False);
    }

private:
    Display* FDisplay;
    ::Window FRoot;
    Atom FSelection = None;
    Atom FManager = None;
    ::Window FCover = None;
};

} // namespace

int main()
{
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "e2e-x11-settings-owner: cannot open the display\n");
        return 1;
    }
    Client client(display);
    std::string line;
    while (std::getline(std::cin, line)) {
        std::istringstream words(line);
        std::string command;
        words >> command;
        if (command == "own") {
            std::string name;
            words >> name;
            ::Window owner = None;
            if (name == "root") {
                owner = client.Root();
            } else if (name != "none") {
                char* end = nullptr;
                owner = std::strtoul(name.c_str(), &end, 0);
                if (name.empty() || *end != '\0' || owner == None)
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
    XCloseDisplay(display);
    return 0;
}
