// SPDX-License-Identifier: MIT

#include "platform/backend/x11/X11Private.h"

// The connection to the X server: opening it with everything the windows
// will need, closing it, and the factories.

namespace backend::x11 {

X11Backend::X11Backend(const X11Options& options)
    : FOptions(options)
{
    x11::InstallErrorHandlers();
    const char* name = std::getenv("DISPLAY");
    if (!name || !*name)
        throw BackendError("cannot open an X display: DISPLAY is not set");
    FDisplay = XOpenDisplay(name);
    if (!FDisplay)
        throw BackendError(std::string("cannot open the X display '") + name + "'");
    // Before any event comes in. Xlib's own requests still report their
    // errors to Xlib.
    XSetEventQueueOwner(FDisplay, XCBOwnsEventQueue);
    FConnection = XGetXCBConnection(FDisplay);

    FScreen = DefaultScreen(FDisplay);
    FRoot = RootWindow(FDisplay, FScreen);
    FVisual = DefaultVisual(FDisplay, FScreen);
    FDepth = DefaultDepth(FDisplay, FScreen);
    // Our pixels go out as true colour; a palette display cannot show them.
    XVisualInfo templ {};
    templ.visualid = XVisualIDFromVisual(FVisual);
    int found = 0;
    XVisualInfo* info = XGetVisualInfo(FDisplay, VisualIDMask, &templ, &found);
    bool usable = info && found > 0 && (info->c_class == TrueColor || info->c_class == DirectColor);
    if (info)
        XFree(info);
    if (usable) {
        const XImageBuffer probe(FDisplay, FVisual, FDepth, 1, 1, SharedMemory::Avoid);
        usable = probe.Format().IsSupported();
    }
    if (!usable) {
        XCloseDisplay(FDisplay);
        throw BackendError(std::string("the X display '") + name + "' has no true-colour default visual");
    }

    XVisualInfo argb {};
    if (XMatchVisualInfo(FDisplay, FScreen, 32, TrueColor, &argb) && argb.red_mask == 0xFF0000
        && argb.green_mask == 0x00FF00 && argb.blue_mask == 0x0000FF)
        FArgbVisual = argb.visual;

    // The requests of the settings and of the window manager's check go out
    // together, and their answers are taken in steps, each when the start
    // waits for something anyway: the root's check window with the settings
    // manager's window, and the manager's settings with the check window's
    // own answer and the keyboard's. What only overlays need (XFixes, Shape)
    // is asked for with the first overlay, and shared memory for the pixels
    // after the first frame: each costs round trips that would delay it.
    FAtoms.Load(FDisplay, FScreen);
    StartSettings();
    RequestWindowManagerCheck();
    ContinueWindowManagerCheck();
    TakeSettingsOwner();
    Bool supported = False;
    FDetectableRepeat = XkbSetDetectableAutoRepeat(FDisplay, True, &supported) && supported;
    FinishWindowManagerCheck();
    TakeXSettings();
    UpdateSettings(false);
    FInstanceName = ExecutableName();
    FWakeFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (FWakeFd < 0) {
        XCloseDisplay(FDisplay);
        throw BackendError(std::string("cannot create the wake-up descriptor: ") + std::strerror(errno));
    }
    // A program on real windows ends on SIGTERM, SIGINT and SIGHUP as if
    // the user had closed its windows, and runs its clean-up.
    FEndSignals.emplace(FWakeFd);
    // Last, once nothing else in the start can fail: the link asks for the
    // root window's AT_SPI_BUS now and reads the answer after the first frame.
    FAccessibility = std::make_unique<x11::AccessibilityLink>(
        FDisplay, FRoot, FAtoms.AtSpiBus, FInstanceName, [this](const NativeEvent& event) { Push(event); });
}

X11Backend::~X11Backend()
{
    FAccessibility.reset();
    for (auto& [id, record] : FWindows)
        Release(*record);
    FWindows.clear();
    XCloseDisplay(FDisplay);
    // The handlers write to the descriptor: they go first.
    FEndSignals.reset();
    close(FWakeFd);
}

} // namespace backend::x11

namespace backend {

std::unique_ptr<Backend> CreateX11Backend()
{
    return CreateX11Backend(X11Options {});
}

std::unique_ptr<Backend> CreateX11Backend(const X11Options& options)
{
    return std::make_unique<x11::X11Backend>(options);
}

void X11RoundTrip(Backend& backend)
{
    if (auto* x11 = dynamic_cast<x11::X11Backend*>(&backend))
        x11->RoundTrip();
}

bool X11CompositorRunning()
{
    x11::InstallErrorHandlers();
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return false;
    const std::string name = "_NET_WM_CM_S" + std::to_string(DefaultScreen(display));
    const bool running = XGetSelectionOwner(display, XInternAtom(display, name.c_str(), False)) != None;
    XCloseDisplay(display);
    return running;
}

} // namespace backend
