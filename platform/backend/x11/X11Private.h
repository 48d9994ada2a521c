// SPDX-License-Identifier: MIT

#pragma once

// Internal to the X11 backend: the class, its per-window records and the
// helpers its parts share. The parts are the start and the end of the
// connection (X11Backend.cpp), windows and their hints (X11Window.cpp), the
// overlays' blending (X11Overlay.cpp) and the translation of X events
// (X11Events.cpp), which also waits on the accessibility bridge's connection
// (AccessibilityLink). Only the backend's own files include this.

#include "common/RingQueue.h"
#include "platform/backend/signals/EndSignals.h"
#include "platform/backend/x11/X11Backend.h"

namespace backend::x11 {
// Xlib defines Expose, FocusIn and FocusOut as macros; these names are taken
// before its headers come in.
inline constexpr NativeEvent::Kind kExposeEvent = NativeEvent::Kind::Expose;
inline constexpr NativeEvent::Kind kFocusInEvent = NativeEvent::Kind::FocusIn;
inline constexpr NativeEvent::Kind kFocusOutEvent = NativeEvent::Kind::FocusOut;
} // namespace backend::x11

#include "platform/backend/atspi/Service.h"
#include "platform/backend/x11/AccessibilityLink.h"
#include "platform/backend/x11/Conversion.h"
#include "platform/backend/x11/Settings.h"
#include "platform/backend/x11/XErrorTrap.h"
#include "platform/backend/x11/XEventWire.h"
#include "platform/backend/x11/XImageBuffer.h"

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib-xcb.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xfixes.h>
#include <X11/extensions/shape.h>
#include <X11/keysym.h>
#include <xcb/xcb.h>
#include <xcb/xproto.h>

#include <poll.h>
#include <sys/eventfd.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace backend::x11 {

// How long a window manager that offers to tell us the size of its frame
// gets to do so before a new window is placed without knowing it. The wait
// ends as soon as the answer comes, which is at once for a manager at work;
// one that is still starting (or a machine under load) can take hundreds of
// milliseconds, and a window placed without the frame sits off centre.
inline constexpr auto kFrameExtentsWait = std::chrono::milliseconds(1000);

// How long the socket, found empty, is taken to stay so when the program
// only looks for events without waiting: far below what anyone can notice,
// far above the time between two looks of one turn of a message loop.
inline constexpr auto kSocketRecheck = std::chrono::milliseconds(1);

// How many requests Xlib may send without a reply to any of them before a
// flush syncs with the server (see X11Backend::Flush).
inline constexpr unsigned long kUnansweredRequests = 1024;

// Images are allocated a little larger than asked, so an overlay that grows
// by a few pixels per tick does not get a new segment every tick.
inline constexpr int kImageGranule = 32;

// The backend's notes on the paths it takes are for whoever asks for them
// with NIMBO_DEBUG (any value but empty or "0"); a program's normal run
// prints nothing.
inline bool DiagnosticsWanted()
{
    static const bool wanted = [] {
        const char* value = std::getenv("NIMBO_DEBUG");
        return value && *value && std::strcmp(value, "0") != 0;
    }();
    return wanted;
}

inline constexpr long kFrameEventMask = ExposureMask | KeyPressMask | KeyReleaseMask | ButtonPressMask
    | ButtonReleaseMask | PointerMotionMask | EnterWindowMask | LeaveWindowMask | FocusChangeMask | StructureNotifyMask
    | PropertyChangeMask;
inline constexpr long kOverlayEventMask = ExposureMask | StructureNotifyMask;
inline constexpr long kRootMessageMask = SubstructureNotifyMask | SubstructureRedirectMask;

// Values of the ICCCM WM_STATE property and of the EWMH activation source.
inline constexpr long kWmStateNormal = 1;
inline constexpr long kWmStateIconic = 3;
inline constexpr long kActivationFromApplication = 1;

inline constexpr unsigned kFirstPointerButton = 1;
inline constexpr unsigned kLastPointerButton = 3; // 4 to 7 are the wheel

inline int RoundUp(int value, int granule)
{
    return (value + granule - 1) / granule * granule;
}

// The X protocol carries positions as 16-bit signed and sizes as 16-bit
// unsigned numbers, and a window is at least one pixel wide and high.
inline constexpr int kMaxWindowSide = 32767;
inline constexpr int kMinPosition = -32768;
inline constexpr int kMaxPosition = 32767;

inline gfx::Rect ProtocolGeometry(gfx::Rect r)
{
    return { std::clamp(r.X, kMinPosition, kMaxPosition), std::clamp(r.Y, kMinPosition, kMaxPosition),
        std::clamp(r.Width, 1, kMaxWindowSide), std::clamp(r.Height, 1, kMaxWindowSide) };
}

// Rectangles from callers are brought into a range where no edge
// computation can overflow; anything beyond it is far off every screen.
inline constexpr int kFarAway = 1 << 24;

inline gfx::Rect Sane(gfx::Rect r)
{
    return { std::clamp(r.X, -kFarAway, kFarAway), std::clamp(r.Y, -kFarAway, kFarAway),
        std::clamp(r.Width, 0, kFarAway), std::clamp(r.Height, 0, kFarAway) };
}

inline gfx::Rect Inflated(gfx::Rect r, int margin)
{
    return { r.X - margin, r.Y - margin, r.Width + 2 * margin, r.Height + 2 * margin };
}

inline bool ContainsRect(gfx::Rect outer, gfx::Rect inner)
{
    return inner.IsEmpty()
        || (inner.Left() >= outer.Left() && inner.Top() >= outer.Top() && inner.Right() <= outer.Right()
            && inner.Bottom() <= outer.Bottom());
}

inline std::string ExecutableName()
{
    char path[PATH_MAX] = {};
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    if (length > 0) {
        const std::string full(path, std::size_t(length));
        return full.substr(full.find_last_of('/') + 1);
    }
    return program_invocation_short_name;
}

struct Atoms {
    Atom WmProtocols = None;
    Atom WmDeleteWindow = None;
    Atom WmState = None;
    Atom NetWmPing = None;
    Atom NetWmPid = None;
    Atom NetWmName = None;
    Atom NetWmIconName = None;
    Atom Utf8String = None;
    Atom NetWmIcon = None;
    Atom NetWmWindowType = None;
    Atom NetWmWindowTypeNormal = None;
    Atom NetWmWindowTypeDialog = None;
    Atom NetWmWindowTypeNotification = None;
    Atom MotifWmHints = None;
    Atom NetSupported = None;
    Atom NetSupportingWmCheck = None;
    Atom NetRequestFrameExtents = None;
    Atom NetFrameExtents = None;
    Atom NetActiveWindow = None;
    Atom NetWmUserTime = None;
    Atom CompositorSelection = None;
    Atom XSettingsSelection = None;
    Atom XSettingsSettings = None;
    Atom Manager = None;
    Atom AtSpiBus = None;
    Atom WmLocaleName = None; // for Xlib's XSetWMProperties, which finds it in its cache then

    void Load(Display* display, int screen)
    {
        const std::string compositor = "_NET_WM_CM_S" + std::to_string(screen);
        const std::string xsettings = "_XSETTINGS_S" + std::to_string(screen);
        struct Entry {
            const char* Name;
            Atom* Target;
        };
        const Entry entries[] = {
            { "WM_PROTOCOLS", &WmProtocols },
            { "WM_DELETE_WINDOW", &WmDeleteWindow },
            { "WM_STATE", &WmState },
            { "_NET_WM_PING", &NetWmPing },
            { "_NET_WM_PID", &NetWmPid },
            { "_NET_WM_NAME", &NetWmName },
            { "_NET_WM_ICON_NAME", &NetWmIconName },
            { "UTF8_STRING", &Utf8String },
            { "_NET_WM_ICON", &NetWmIcon },
            { "_NET_WM_WINDOW_TYPE", &NetWmWindowType },
            { "_NET_WM_WINDOW_TYPE_NORMAL", &NetWmWindowTypeNormal },
            { "_NET_WM_WINDOW_TYPE_DIALOG", &NetWmWindowTypeDialog },
            { "_NET_WM_WINDOW_TYPE_NOTIFICATION", &NetWmWindowTypeNotification },
            { "_MOTIF_WM_HINTS", &MotifWmHints },
            { "_NET_SUPPORTED", &NetSupported },
            { "_NET_SUPPORTING_WM_CHECK", &NetSupportingWmCheck },
            { "_NET_REQUEST_FRAME_EXTENTS", &NetRequestFrameExtents },
            { "_NET_FRAME_EXTENTS", &NetFrameExtents },
            { "_NET_ACTIVE_WINDOW", &NetActiveWindow },
            { "_NET_WM_USER_TIME", &NetWmUserTime },
            { compositor.c_str(), &CompositorSelection },
            { xsettings.c_str(), &XSettingsSelection },
            { "_XSETTINGS_SETTINGS", &XSettingsSettings },
            { "MANAGER", &Manager },
            { "AT_SPI_BUS", &AtSpiBus },
            { "WM_LOCALE_NAME", &WmLocaleName },
        };
        constexpr int count = int(std::size(entries));
        char* names[count];
        Atom values[count];
        for (int i = 0; i < count; ++i)
            names[i] = const_cast<char*>(entries[i].Name);
        XInternAtoms(display, names, count, False, values);
        for (int i = 0; i < count; ++i)
            *entries[i].Target = values[i];
    }
};

// Reads a property of the given type as Xlib hands it over: bytes for
// format 8, longs for format 32 (T says which), at most maxLongs units of
// four bytes. Nothing when the window or the property is missing, has
// another type or format, or the request failed; with whole, also when the
// property holds more than was read.
template <class T>
std::optional<std::vector<T>> ReadProperty(
    Display* display, ::Window window, Atom property, Atom type, long maxLongs, bool whole)
{
    static_assert(std::is_same_v<T, std::uint8_t> || std::is_same_v<T, long>);
    constexpr int kFormat = std::is_same_v<T, long> ? 32 : 8;
    Atom actualType = None;
    int actualFormat = 0;
    unsigned long items = 0;
    unsigned long remaining = 0;
    unsigned char* data = nullptr;
    // The reply carries any error at once, so the trap needs no extra sync.
    XErrorTrap trap(display);
    const int status = XGetWindowProperty(
        display, window, property, 0, maxLongs, False, type, &actualType, &actualFormat, &items, &remaining, &data);
    std::optional<std::vector<T>> values;
    if (status == Success && data && actualType == type && actualFormat == kFormat && (!whole || remaining == 0)) {
        const T* first = reinterpret_cast<const T*>(data);
        values.emplace(first, first + items);
    }
    if (data)
        XFree(data);
    if (trap.FailedWithoutSync())
        values.reset();
    return values;
}

// A format-32 property as longs, as much of it as maxItems allows; empty
// when it cannot be read.
inline std::vector<long> ReadLongs(Display* display, ::Window window, Atom property, Atom type, long maxItems)
{
    return ReadProperty<long>(display, window, property, type, maxItems, false).value_or(std::vector<long> {});
}

enum class OverlayMode {
    Compositor,
    Software,
};

// What the pixels a frame shows on the screen depend on: where it shows
// them, in which image, and how often it has presented into that image.
struct FrameStamp {
    NativeId Id = kNoWindow;
    gfx::Rect OnScreen;
    const XImageBuffer* Image = nullptr;
    std::uint64_t Presents = 0;
    friend bool operator==(const FrameStamp&, const FrameStamp&) = default;
};

// Everything the backend knows about one native window. Lives from
// OpenWindow to CloseWindow, also after the server destroyed the window.
struct WindowRecord {
    NativeId Id = kNoWindow;
    WindowKind Kind = WindowKind::Frame;
    ::Window Handle = None;
    GC Gc = nullptr;
    Visual* WindowVisual = nullptr;
    int Depth = 0;
    Colormap OwnColormap = None;
    std::unique_ptr<XImageBuffer> Image;

    gfx::Rect Bounds; // frames: the client area on the screen
    bool Alive = true; // false once the server destroyed the window
    bool Mapped = false;
    bool Resizable = true;
    bool ActivateOnMap = false;
    bool Minimized = false;
    bool PointerInside = false;
    bool Focused = false;
    x11::FrameExtents Extents;
    gfx::Rect PendingExpose; // frames: exposed parts collected until the last of a series
    // Frames: the size of the image last presented. Its pixels stay in Image
    // (which may be larger), where overlays above read their background.
    gfx::Size Presented;
    std::uint64_t Presents = 0; // frames: how many presents wrote into Image

    // Overlays.
    OverlayMode Mode = OverlayMode::Software;
    bool WantVisible = false;
    bool HasContent = false;
    gfx::Rect Area; // on the screen, as asked for
    gfx::Rect Shown; // the part of Area on the screen: the X window's geometry
    gfx::Bitmap Content; // opaque: only its colours are laid over what lies beneath
    std::uint8_t Alpha = 0;
    gfx::Rect Captured; // software blending: the part of the screen grabbed before mapping
    gfx::Bitmap Background; // ... its pixels
    std::vector<NativeId> Live; // ... per pixel, the frame of ours that showed there (its pixels stay live)
    // What lies beneath the overlay now, over all of Captured, kept from one
    // update to the next: a pulse's updates come every few milliseconds and
    // the frames beneath rarely present in between. Valid within
    // BeneathValid while every frame in BeneathOf is as its stamp says.
    gfx::Bitmap Beneath;
    gfx::Rect BeneathValid;
    std::vector<FrameStamp> BeneathOf;
    gfx::Bitmap Composed; // an update's pixels before they take the server's format
};

class X11Backend final : public Backend {
public:
    explicit X11Backend(const X11Options& options);
    ~X11Backend() override;
    X11Backend(const X11Backend&) = delete;
    X11Backend& operator=(const X11Backend&) = delete;

    NativeId OpenWindow(const WindowSpec& spec) override;
    void CloseWindow(NativeId window) override;
    void SetBounds(NativeId window, gfx::Rect clientArea) override;
    gfx::Rect Bounds(NativeId window) const override;
    void SetTitle(NativeId window, std::string_view title) override;
    void SetIcon(NativeId window, std::span<const gfx::Bitmap> icons) override;
    void Show(NativeId window, bool activate) override;
    void Hide(NativeId window) override;
    void Activate(NativeId window) override;
    void Present(NativeId window, const gfx::Bitmap& image, gfx::Rect dirty) override;
    void PresentOverlay(NativeId window, gfx::Rect screenArea, const gfx::Bitmap& content, std::uint8_t alpha) override;
    gfx::Size ScreenSize() const override;
    gfx::Rect ScreenRect() const { return { 0, 0, ScreenSize().Width, ScreenSize().Height }; }
    gfx::Point PointerPosition() const override;
    std::optional<NativeEvent> WaitEvent(std::optional<Milliseconds> timeout) override;
    std::optional<NativeEvent> PollEvent() override;
    void Wake() override;
    Milliseconds Now() const override;
    DesktopSettings Settings() const override { return FSettings; }
    void RoundTrip() { XSync(FDisplay, False); }
    void UpdateAccessible(const AccessibleNode& node) override { FAccessibility->Update(node); }
    void RemoveAccessible(AccessibleId id) override { FAccessibility->Remove(id); }

private:
    // The desktop's settings (X11Settings.cpp): asked for among the other
    // requests of the start-up, then followed through the events of the
    // settings manager's window and of the root window.
    void StartSettings();
    void RequestSettingsOwner();
    void TakeSettingsOwner();
    void RequestXSettings();
    void TakeXSettings();
    void FindSettingsManager();
    void ReadResources();
    void UpdateSettings(bool announce);
    bool TranslateSettingsEvent(const XEvent& event);

    NativeId OpenFrame(const WindowSpec& spec);
    NativeId OpenOverlay(const WindowSpec& spec);
    NativeId Register(std::unique_ptr<WindowRecord> record);
    void Release(WindowRecord& record);
    WindowRecord* Find(NativeId window) const;
    WindowRecord* FindByHandle(::Window handle) const;

    void SetTitleProperties(::Window handle, std::string_view title);
    // _NET_WM_ICON from the images, or none when no image fits a request.
    void SetIconProperty(::Window handle, std::span<const gfx::Bitmap> icons);
    void SetSizeHints(const WindowRecord& record, gfx::Point frameOrigin);
    void SetNetWmProperties(::Window handle, Atom windowType);
    // Names the frame of ours a window belongs to (when owner is one that
    // is still there): the window manager keeps the window above it and
    // does not list it as a window of its own.
    void SetOwner(::Window handle, NativeId owner);
    // Whether a window manager runs: asked in steps among the start's
    // requests and then kept, until the root names another check window or
    // the one we listen to is destroyed (X11Window.cpp).
    void RequestWindowManagerCheck();
    void ContinueWindowManagerCheck();
    void FinishWindowManagerCheck();
    bool HasWindowManager();
    void NoteWindowManagerEvent(const XEvent& event);
    bool WindowManagerSupports(Atom feature);
    x11::FrameExtents RequestFrameExtents(::Window handle);
    x11::FrameExtents ReadFrameExtents(::Window handle) const;
    void UpdateFrameBounds(WindowRecord& record);
    void UpdateWmState(WindowRecord& record);

    void QueryShaping();
    OverlayMode ChooseOverlayMode() const;
    void MapOverlay(WindowRecord& overlay);
    // Moves, sizes and raises the overlay's window to where it shows.
    void ConfigureOverlay(const WindowRecord& overlay, gfx::Rect shown);
    void RenderOverlay(WindowRecord& overlay);
    void GrabBackground(const WindowRecord& overlay, gfx::Rect area, gfx::Bitmap& pixels, std::vector<NativeId>& live);
    void EnsureBackground(WindowRecord& overlay);
    // After a new grab: nothing of Beneath is valid, and the frames it
    // depends on are those the grab found.
    static void ForgetBeneath(WindowRecord& overlay);
    FrameStamp StampOf(NativeId frame) const;
    // Makes Beneath right within area, which lies inside Captured.
    void UpdateBeneath(WindowRecord& overlay, gfx::Rect area);
    // What lies under a software overlay along part of a screen row, from x
    // on: where a frame of ours showed, what it presents now, else the grab.
    void BackgroundRow(const WindowRecord& overlay, int x, int y, std::span<gfx::Color> pixels) const;
    // Where on the screen a frame shows pixels it has presented; empty when
    // it shows none (hidden, minimised, not a frame, nothing presented yet).
    static gfx::Rect PresentedOnScreen(const WindowRecord& frame);
    static void ReadPresented(const WindowRecord& frame, gfx::Point from, std::span<gfx::Color> pixels);
    NativeId LiveFrameAt(const WindowRecord& overlay, int x, int y) const;
    XImageBuffer& ImageOf(WindowRecord& record, int width, int height, gfx::Rect area);
    SharedMemory SharedMemoryChoice() const;

    void Translate(XEvent& event);
    void TranslateKey(XKeyEvent& event, const WindowRecord& record);
    atspi::KeyStroke KeyStrokeOf(XKeyEvent& event);
    bool IsAutoRepeatRelease(const XKeyEvent& event);
    void Push(NativeEvent event) { FQueue.PushBack(event); }
    void NotePointer(int rootX, int rootY) { FPointerSeen = gfx::Point { rootX, rootY }; }
    std::optional<NativeEvent> Pop();
    // The next event xcb has read, in Xlib's form; with readSocket, xcb
    // reads the socket first when it holds none. False when there is none.
    bool ReadXEvent(XEvent& event, bool readSocket);
    // Translates events, those held back first, until one of ours is queued
    // or none is left; with socketReadable, the socket is read once.
    bool DrainConnection(bool socketReadable);
    // Sends the requests that wait in Xlib's buffer or in xcb's.
    void Flush();
    // Puts part of a window's image on it. The pixels may go out through xcb,
    // where Xlib's request count does not see them: the next look flushes.
    void PutImage(WindowRecord& record, gfx::Rect area)
    {
        record.Image->Put(record.Handle, record.Gc, area);
        FFlushNeeded = true;
    }
    bool SocketReadable();
    // The rare ends of a wait, kept out of the wait's own code.
    [[noreturn]] static void ThrowWaitFailed(int error);
    // Empties the wake-up counter and queues a request to end that came
    // with it; then, as DrainConnection, whether an event waits.
    bool TakeWake(bool socketReadable);
    void ReportBrokenConnection();

    X11Options FOptions;
    Display* FDisplay = nullptr;
    // The same connection as xcb sees it. xcb, not Xlib, owns its events:
    // taking them from xcb costs far less per event than Xlib's queue.
    xcb_connection_t* FConnection = nullptr;
    int FScreen = 0;
    ::Window FRoot = None;
    Visual* FVisual = nullptr;
    int FDepth = 0;
    Visual* FArgbVisual = nullptr;
    bool FShapingQueried = false; // whether the two below have been asked for
    bool FHaveXFixes = false;
    bool FHaveShape = false;
    bool FDetectableRepeat = false;
    mutable bool FSharedMemoryWorks = true;
    bool FFramePresented = false; // shared memory and the accessibility bridge wait for the first frame
    int FWakeFd = -1;
    // Writes to FWakeFd when a signal asks the program to end.
    std::optional<EndSignals> FEndSignals;
    Atoms FAtoms;
    std::string FInstanceName;
    NativeId FNextId = 1;
    std::unordered_map<NativeId, std::unique_ptr<WindowRecord>> FWindows;
    std::unordered_map<::Window, NativeId> FByHandle;
    // The record the last event named, found again without the two map
    // looks: nearly every event is for the one frame under the pointer.
    // Forgotten as a record is released.
    mutable ::Window FLastHandle = None;
    mutable WindowRecord* FLastRecord = nullptr;
    ring::Queue<NativeEvent> FQueue;
    std::chrono::nanoseconds FSocketEmptyAt {}; // when a read or a look last found nothing more
    unsigned long FRequestAtFlush = 0; // the next request's number at the last flush
    unsigned long FRequestAtSync = 0; // ... and at the last sync the flush made
    bool FFlushNeeded = false; // requests went out through xcb since the last flush
    // Events read ahead of their turn (to tell a key's auto-repeat, or
    // while waiting for one particular event), translated before any other.
    ring::Queue<XEvent> FHeld;
    // Where the pointer was at the last event that carried it, while the
    // pointer is over one of our windows (or held there by a button's grab):
    // every move then reaches us as an event, so the server need not be
    // asked. Empty once the pointer left, when only the server can tell.
    std::optional<gfx::Point> FPointerSeen;
    std::unordered_set<unsigned> FKeysDown; // keycodes pressed, to mark auto-repeats
    std::unordered_set<unsigned> FSwallowedKeys; // keycodes whose press became a close request
    DesktopSettings FSettings;
    ::Window FSettingsOwner = None; // the XSETTINGS manager's window
    std::optional<XSettings> FXSettings; // what it publishes, when it is readable
    std::optional<unsigned> FSettingsOwnerRequest; // requests whose answers are still to be taken
    std::optional<unsigned> FXSettingsRequest;
    std::optional<double> FResourceDpi; // Xft.dpi of the root window's resources
    std::optional<bool> FWindowManager; // empty until asked, and again after a change
    ::Window FWmCheckWindow = None; // the manager's check window, whose end we listen for
    // The question's requests whose answers are still to be taken: the
    // root's property, then listening to the window it names and that
    // window's own property.
    std::optional<unsigned> FWmRootRequest;
    std::optional<unsigned> FWmListenRequest;
    std::optional<unsigned> FWmSelfRequest;
    ::Window FWmCandidate = None;
    std::unique_ptr<x11::AccessibilityLink> FAccessibility;
};

} // namespace backend::x11
