#include "tests/platform/backend/x11/ScreenProbe.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <unistd.h>

bool ScreenShowsColour(int screenX, int screenY, std::uint32_t colour)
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
        XImage* shot = XGetImage(display, DefaultRootWindow(display), screenX, screenY, 1, 1, AllPlanes, ZPixmap);
        if (!shot)
            break;
        shown = (XGetPixel(shot, 0, 0) & 0xFFFFFF) == colour;
        XDestroyImage(shot);
        if (!shown)
            usleep(kPause);
    }
    XCloseDisplay(display);
    return shown;
}
