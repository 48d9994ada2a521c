// SPDX-License-Identifier: MIT

#include "platform/backend/x11/X11BackendInternal.h"

#include "platform/backend/x11/Properties.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>

// The start and the end of the backend, and the factories.

namespace backend::x11 {

namespace {

// Far more than any bus address is long, in 32-bit units.
constexpr std::uint32_t kAddressLength = 1024;

std::string ExecutableName()
{
    char path[PATH_MAX] = {};
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    if (length > 0) {
        const std::string full(path, std::size_t(length));
        return full.substr(full.find_last_of('/') + 1);
    }
    return program_invocation_short_name;
}

} // namespace

X11Backend::X11Backend(const X11Options& options)
    : FOptions(options)
    , FSettings(FConnection, FAtoms)
    , FWindowManager(FConnection, FAtoms)
    , FKeyboard(FConnection)
    , FCompositor(FConnection, FWindows, FSharedMemory)
{
    xcb_connection_t* xcb = FConnection.Xcb();
    // The start's requests go out in three batches, and each batch's answers
    // are taken together: the atoms (with the root's resources and the
    // keyboard extension's query, which need none); then, with the atoms,
    // the settings manager's window, the window manager's check window,
    // detectable auto-repeat and where the accessibility bus is; then the
    // manager's settings and the check window's own answer, together (one
    // round trip when there is either, none when there is neither). What only
    // overlays need (XFixes, Shape) is asked for with the first overlay, the
    // keymap with the first key, and shared memory for the pixels after the
    // first frame: each costs round trips that would delay it.
    FAtoms.Request(xcb, FConnection.ScreenNumber());
    FKeyboard.Prefetch();
    FSettings.RequestResources();
    FAtoms.Take(xcb);
    FSettings.RequestOwner();
    FWindowManager.Request();
    FKeyboard.Request();
    FBusRequest
        = xcb_get_property(xcb, 0, FConnection.Root(), FAtoms.AtSpiBus, XCB_ATOM_STRING, 0, kAddressLength).sequence;
    FSettings.TakeOwner();
    FWindowManager.Continue(FSettings.Owner());
    FKeyboard.Take();
    FWindowManager.Finish();
    FSettings.TakeSettings();
    FSettings.Update();
    // The ungrab of the server (SettingsWatcher) must not wait in the buffer
    // for the first wait: every other client is frozen until it goes out.
    FConnection.Flush();
    FConnection.CheckAlive();
    FInstanceName = ExecutableName();
    FWakeFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (FWakeFd < 0)
        throw BackendError(std::string("cannot create the wake-up descriptor: ") + std::strerror(errno));
    // A program on real windows ends on SIGTERM, SIGINT and SIGHUP as if
    // the user had closed its windows, and runs its clean-up.
    FEndSignals.emplace(FWakeFd);
    // Last, once nothing else in the start can fail. The root window's
    // AT_SPI_BUS is read only when the bridge starts, after the first frame.
    FAccessibility = std::make_unique<AccessibilityLink>(
        FInstanceName,
        [this]() -> std::string {
            if (!FBusRequest)
                return {};
            const auto bytes = TakeProperty<char>(FConnection.Xcb(), *FBusRequest, XCB_ATOM_STRING);
            FBusRequest.reset();
            return bytes ? std::string(bytes->begin(), bytes->end()) : std::string();
        },
        [this](const NativeEvent& event) { Push(event); });
}

X11Backend::~X11Backend()
{
    FAccessibility.reset();
    if (FBusRequest)
        xcb_discard_reply(FConnection.Xcb(), *FBusRequest);
    while (!FWindows.Entries().empty())
        CloseWindow(FWindows.Entries().back().Id);
    // The handlers write to the descriptor: they go first.
    FEndSignals.reset();
    if (FWakeFd >= 0)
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
    int screen = 0;
    xcb_connection_t* xcb = xcb_connect(nullptr, &screen);
    if (xcb_connection_has_error(xcb)) {
        xcb_disconnect(xcb);
        return false;
    }
    const std::string name = "_NET_WM_CM_S" + std::to_string(screen);
    x11::ReplyPtr<xcb_intern_atom_reply_t> atom(
        xcb_intern_atom_reply(xcb, xcb_intern_atom(xcb, 0, std::uint16_t(name.size()), name.c_str()), nullptr));
    bool running = false;
    if (atom) {
        x11::ReplyPtr<xcb_get_selection_owner_reply_t> owner(
            xcb_get_selection_owner_reply(xcb, xcb_get_selection_owner(xcb, atom->atom), nullptr));
        running = owner && owner->owner != XCB_NONE;
    }
    xcb_disconnect(xcb);
    return running;
}

} // namespace backend
