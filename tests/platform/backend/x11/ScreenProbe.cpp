// SPDX-License-Identifier: MIT

#include "tests/platform/backend/x11/ScreenProbe.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <unistd.h>

#include <cstring>

namespace {

// The first window below root, depth first, whose name is title; None when
// there is none (yet). A window manager puts the program's window into a
// frame of its own, so the search goes down the whole tree.
Window FindNamed(Display* display, Window root, const char* title)
{
    char* name = nullptr;
    if (XFetchName(display, root, &name) && name) {
        const bool match = std::strcmp(name, title) == 0;
        XFree(name);
        if (match)
            return root;
    }
    Window parent = None;
    Window unused = None;
    Window* children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display, root, &unused, &parent, &children, &count))
        return None;
    Window found = None;
    for (unsigned i = 0; i < count && found == None; ++i)
        found = FindNamed(display, children[i], title);
    if (children)
        XFree(children);
    return found;
}

} // namespace

bool WindowShowsColour(const char* title, int x, int y, std::uint32_t colour)
{
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return false;
    // The other program's requests reach the server in their own time; a
    // colour that never shows within the attempts never went out.
    constexpr int kAttempts = 100;
    constexpr useconds_t kPause = 10000;
    bool shown = false;
    for (int attempt = 0; attempt < kAttempts && !shown; ++attempt) {
        const Window window = FindNamed(display, DefaultRootWindow(display), title);
        if (window != None) {
            if (XImage* shot = XGetImage(display, window, x, y, 1, 1, AllPlanes, ZPixmap)) {
                shown = (XGetPixel(shot, 0, 0) & 0xFFFFFF) == colour;
                XDestroyImage(shot);
            }
        }
        if (!shown)
            usleep(kPause);
    }
    XCloseDisplay(display);
    return shown;
}

unsigned long WindowNamed(const char* title)
{
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return None;
    const Window window = FindNamed(display, DefaultRootWindow(display), title);
    XCloseDisplay(display);
    return window;
}
