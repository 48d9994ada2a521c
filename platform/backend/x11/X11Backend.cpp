#include "platform/backend/x11/X11Backend.h"

namespace backend {
namespace {
// Xlib defines Expose, FocusIn and FocusOut as macros; these names are taken
// before its headers come in.
constexpr NativeEvent::Kind kExposeEvent = NativeEvent::Kind::Expose;
constexpr NativeEvent::Kind kFocusInEvent = NativeEvent::Kind::FocusIn;
constexpr NativeEvent::Kind kFocusOutEvent = NativeEvent::Kind::FocusOut;
} // namespace
} // namespace backend

#include "platform/backend/x11/AccessibilityLink.h"
#include "platform/backend/x11/Conversion.h"
#include "platform/backend/x11/XErrorTrap.h"
#include "platform/backend/x11/XImageBuffer.h"

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xfixes.h>
#include <X11/extensions/shape.h>
#include <X11/keysym.h>

#include <poll.h>
#include <sys/eventfd.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace backend {

namespace {

using x11::SharedMemory;
using x11::XErrorTrap;
using x11::XImageBuffer;

// How long a window manager gets to tell us the size of its frame before a
// new window is placed without knowing it.
constexpr auto kFrameExtentsWait = std::chrono::milliseconds(200);

// Images are allocated a little larger than asked, so an overlay that grows
// by a few pixels per tick does not get a new segment every tick.
constexpr int kImageGranule = 32;

constexpr long kFrameEventMask = ExposureMask | KeyPressMask | KeyReleaseMask | ButtonPressMask | ButtonReleaseMask
    | PointerMotionMask | EnterWindowMask | LeaveWindowMask | FocusChangeMask | StructureNotifyMask
    | PropertyChangeMask;
constexpr long kOverlayEventMask = ExposureMask | StructureNotifyMask;
constexpr long kRootMessageMask = SubstructureNotifyMask | SubstructureRedirectMask;

// Values of the ICCCM WM_STATE property and of the EWMH activation source.
constexpr long kWmStateNormal = 1;
constexpr long kWmStateIconic = 3;
constexpr long kActivationFromApplication = 1;

constexpr unsigned kFirstPointerButton = 1;
constexpr unsigned kLastPointerButton = 3; // 4 to 7 are the wheel

int RoundUp(int value, int granule)
{
    return (value + granule - 1) / granule * granule;
}

// The X protocol carries positions as 16-bit signed and sizes as 16-bit
// unsigned numbers, and a window is at least one pixel wide and high.
constexpr int kMaxWindowSide = 32767;
constexpr int kMinPosition = -32768;
constexpr int kMaxPosition = 32767;

gfx::Rect ProtocolGeometry(gfx::Rect r)
{
    return { std::clamp(r.X, kMinPosition, kMaxPosition), std::clamp(r.Y, kMinPosition, kMaxPosition),
        std::clamp(r.Width, 1, kMaxWindowSide), std::clamp(r.Height, 1, kMaxWindowSide) };
}

// Rectangles from callers are brought into a range where no edge
// computation can overflow; anything beyond it is far off every screen.
constexpr int kFarAway = 1 << 24;

gfx::Rect Sane(gfx::Rect r)
{
    return { std::clamp(r.X, -kFarAway, kFarAway), std::clamp(r.Y, -kFarAway, kFarAway),
        std::clamp(r.Width, 0, kFarAway), std::clamp(r.Height, 0, kFarAway) };
}

gfx::Rect Inflated(gfx::Rect r, int margin)
{
    return { r.X - margin, r.Y - margin, r.Width + 2 * margin, r.Height + 2 * margin };
}

bool ContainsRect(gfx::Rect outer, gfx::Rect inner)
{
    return inner.IsEmpty()
        || (inner.Left() >= outer.Left() && inner.Top() >= outer.Top() && inner.Right() <= outer.Right()
            && inner.Bottom() <= outer.Bottom());
}

std::chrono::nanoseconds MonotonicTime()
{
    timespec now {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
}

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
    Atom NetWmWindowTypeNotification = None;
    Atom MotifWmHints = None;
    Atom NetSupported = None;
    Atom NetSupportingWmCheck = None;
    Atom NetRequestFrameExtents = None;
    Atom NetFrameExtents = None;
    Atom NetActiveWindow = None;
    Atom NetWmUserTime = None;
    Atom CompositorSelection = None;
    Atom AtSpiBus = None;

    void Load(Display* display, int screen)
    {
        const std::string compositor = "_NET_WM_CM_S" + std::to_string(screen);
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
            { "_NET_WM_WINDOW_TYPE_NOTIFICATION", &NetWmWindowTypeNotification },
            { "_MOTIF_WM_HINTS", &MotifWmHints },
            { "_NET_SUPPORTED", &NetSupported },
            { "_NET_SUPPORTING_WM_CHECK", &NetSupportingWmCheck },
            { "_NET_REQUEST_FRAME_EXTENTS", &NetRequestFrameExtents },
            { "_NET_FRAME_EXTENTS", &NetFrameExtents },
            { "_NET_ACTIVE_WINDOW", &NetActiveWindow },
            { "_NET_WM_USER_TIME", &NetWmUserTime },
            { compositor.c_str(), &CompositorSelection },
            { "AT_SPI_BUS", &AtSpiBus },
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

// Reads a format-32 property as longs (Xlib's representation); empty when the
// window or the property is missing or has another type.
std::vector<long> ReadLongs(Display* display, ::Window window, Atom property, Atom type, long maxItems)
{
    Atom actualType = None;
    int actualFormat = 0;
    unsigned long items = 0;
    unsigned long remaining = 0;
    unsigned char* data = nullptr;
    XErrorTrap trap(display);
    const int status = XGetWindowProperty(
        display, window, property, 0, maxItems, False, type, &actualType, &actualFormat, &items, &remaining, &data);
    std::vector<long> values;
    if (status == Success && data && actualType == type && actualFormat == 32) {
        const long* longs = reinterpret_cast<const long*>(data);
        values.assign(longs, longs + items);
    }
    if (data)
        XFree(data);
    if (trap.Failed())
        values.clear();
    return values;
}

enum class OverlayMode {
    Compositor,
    Software,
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
    gfx::Bitmap Presented; // frames: what was last presented, the background of overlays above

    // Overlays.
    OverlayMode Mode = OverlayMode::Software;
    bool WantVisible = false;
    bool HasContent = false;
    gfx::Rect Area; // on the screen, as asked for
    gfx::Rect Shown; // the part of Area on the screen: the X window's geometry
    gfx::Bitmap Content;
    std::uint8_t Alpha = 0;
    gfx::Rect Captured; // software blending: the part of the screen grabbed before mapping
    gfx::Bitmap Background; // ... its pixels
    std::vector<NativeId> Live; // ... per pixel, the frame of ours that showed there (its pixels stay live)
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
    void UpdateAccessible(const AccessibleNode& node) override { FAccessibility->Update(node); }
    void RemoveAccessible(AccessibleId id) override { FAccessibility->Remove(id); }

private:
    NativeId OpenFrame(const WindowSpec& spec);
    NativeId OpenOverlay(const WindowSpec& spec);
    NativeId Register(std::unique_ptr<WindowRecord> record);
    void Release(WindowRecord& record);
    WindowRecord* Find(NativeId window) const;
    WindowRecord* FindByHandle(::Window handle) const;

    void SetTitleProperties(::Window handle, std::string_view title);
    void SetSizeHints(const WindowRecord& record, gfx::Point frameOrigin);
    void SetNetWmProperties(::Window handle, Atom windowType);
    bool HasWindowManager() const;
    bool WindowManagerSupports(Atom feature) const;
    x11::FrameExtents RequestFrameExtents(::Window handle);
    x11::FrameExtents ReadFrameExtents(::Window handle) const;
    void UpdateFrameBounds(WindowRecord& record);
    void UpdateWmState(WindowRecord& record);

    OverlayMode ChooseOverlayMode() const;
    void MapOverlay(WindowRecord& overlay);
    void RenderOverlay(WindowRecord& overlay);
    void GrabBackground(const WindowRecord& overlay, gfx::Rect area, gfx::Bitmap& pixels, std::vector<NativeId>& live);
    void EnsureBackground(WindowRecord& overlay);
    // The frame last looked up while blending, as most pixels in a row share it.
    struct FrameCache {
        NativeId Id = kNoWindow;
        const WindowRecord* Frame = nullptr;
    };
    gfx::Color BackgroundAt(const WindowRecord& overlay, int x, int y) const;
    gfx::Color BackgroundAt(const WindowRecord& overlay, int x, int y, FrameCache& cache) const;
    NativeId LiveFrameAt(const WindowRecord& overlay, int x, int y) const;
    XImageBuffer& ImageOf(WindowRecord& record, int width, int height);
    SharedMemory SharedMemoryChoice() const;

    void Translate(XEvent& event);
    void TranslateKey(XKeyEvent& event, const WindowRecord& record);
    bool IsAutoRepeatRelease(const XKeyEvent& event);
    void Push(NativeEvent event) { FQueue.push_back(event); }
    std::optional<NativeEvent> Pop();
    bool DrainConnection();

    X11Options FOptions;
    Display* FDisplay = nullptr;
    int FScreen = 0;
    ::Window FRoot = None;
    Visual* FVisual = nullptr;
    int FDepth = 0;
    Visual* FArgbVisual = nullptr;
    bool FHaveXFixes = false;
    bool FHaveShape = false;
    bool FDetectableRepeat = false;
    mutable bool FSharedMemoryWorks = true;
    int FWakeFd = -1;
    Atoms FAtoms;
    std::string FInstanceName;
    NativeId FNextId = 1;
    std::unordered_map<NativeId, std::unique_ptr<WindowRecord>> FWindows;
    std::unordered_map<::Window, NativeId> FByHandle;
    std::deque<NativeEvent> FQueue;
    std::unordered_set<unsigned> FKeysDown; // keycodes pressed, to mark auto-repeats
    std::unordered_set<unsigned> FSwallowedKeys; // keycodes whose press became a close request
    std::unique_ptr<x11::AccessibilityLink> FAccessibility;
};

// ---- Start and end ---------------------------------------------------------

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

    int eventBase = 0;
    int errorBase = 0;
    if (XFixesQueryExtension(FDisplay, &eventBase, &errorBase)) {
        int major = 2;
        int minor = 0;
        FHaveXFixes = XFixesQueryVersion(FDisplay, &major, &minor) && major >= 2;
    }
    FHaveShape = XShapeQueryExtension(FDisplay, &eventBase, &errorBase);

    Bool supported = False;
    FDetectableRepeat = XkbSetDetectableAutoRepeat(FDisplay, True, &supported) && supported;

    FAtoms.Load(FDisplay, FScreen);
    FInstanceName = ExecutableName();
    FWakeFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (FWakeFd < 0) {
        XCloseDisplay(FDisplay);
        throw BackendError(std::string("cannot create the wake-up descriptor: ") + std::strerror(errno));
    }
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
    close(FWakeFd);
}

// ---- Windows ---------------------------------------------------------------

NativeId X11Backend::OpenWindow(const WindowSpec& spec)
{
    return spec.Kind == WindowKind::Overlay ? OpenOverlay(spec) : OpenFrame(spec);
}

NativeId X11Backend::Register(std::unique_ptr<WindowRecord> record)
{
    const NativeId id = FNextId++;
    record->Id = id;
    FByHandle[record->Handle] = id;
    FWindows[id] = std::move(record);
    return id;
}

NativeId X11Backend::OpenFrame(const WindowSpec& spec)
{
    auto record = std::make_unique<WindowRecord>();
    record->Kind = WindowKind::Frame;
    record->Resizable = spec.Resizable;
    record->WindowVisual = FVisual;
    record->Depth = FDepth;
    const gfx::Rect requested = ProtocolGeometry(spec.Bounds);
    const int width = requested.Width;
    const int height = requested.Height;

    // No background: the server then leaves exposed parts alone instead of
    // clearing them, and the next present covers them without a flash.
    XSetWindowAttributes attributes {};
    attributes.background_pixmap = None;
    attributes.bit_gravity = NorthWestGravity;
    attributes.event_mask = kFrameEventMask;
    record->Handle = XCreateWindow(FDisplay, FRoot, requested.X, requested.Y, unsigned(width), unsigned(height), 0,
        CopyFromParent, InputOutput, CopyFromParent, CWBackPixmap | CWBitGravity | CWEventMask, &attributes);

    XWMHints* wmHints = XAllocWMHints();
    wmHints->flags = InputHint | StateHint;
    wmHints->input = True;
    wmHints->initial_state = NormalState;
    XClassHint* classHint = XAllocClassHint();
    std::string instance = FInstanceName;
    std::string className = spec.ClassName.empty() ? FInstanceName : spec.ClassName;
    classHint->res_name = instance.data();
    classHint->res_class = className.data();
    // Also names the machine and the locale; the titles follow in both encodings.
    XSetWMProperties(FDisplay, record->Handle, nullptr, nullptr, nullptr, 0, nullptr, wmHints, classHint);
    XFree(wmHints);
    XFree(classHint);
    SetTitleProperties(record->Handle, spec.Title);

    const auto motif = x11::MotifHints(spec.Resizable, spec.Minimizable, spec.Maximizable);
    XChangeProperty(FDisplay, record->Handle, FAtoms.MotifWmHints, FAtoms.MotifWmHints, 32, PropModeReplace,
        reinterpret_cast<const unsigned char*>(motif.data()), int(motif.size()));
    Atom protocols[] = { FAtoms.WmDeleteWindow, FAtoms.NetWmPing };
    XSetWMProtocols(FDisplay, record->Handle, protocols, int(std::size(protocols)));
    SetNetWmProperties(record->Handle, FAtoms.NetWmWindowTypeNormal);
    if (spec.Icon) {
        const std::vector<long> icon = x11::IconProperty(*spec.Icon);
        if (!icon.empty()) {
            XChangeProperty(FDisplay, record->Handle, FAtoms.NetWmIcon, XA_CARDINAL, 32, PropModeReplace,
                reinterpret_cast<const unsigned char*>(icon.data()), int(icon.size()));
        }
    }

    // Window managers place a frame by its outer corner. Knowing the frame's
    // size before mapping lets us put the client area, or the whole frame,
    // exactly where it belongs.
    record->Extents = RequestFrameExtents(record->Handle);
    const gfx::Size clientSize { width, height };
    const gfx::Point frameOrigin = spec.CenterFrame
        ? x11::CenteredFrameOrigin(ScreenSize(), clientSize, record->Extents)
        : gfx::Point { requested.X - record->Extents.Left, requested.Y - record->Extents.Top };
    record->Bounds = { frameOrigin.X + record->Extents.Left, frameOrigin.Y + record->Extents.Top, width, height };
    SetSizeHints(*record, frameOrigin);
    XMoveWindow(FDisplay, record->Handle, frameOrigin.X, frameOrigin.Y);

    XGCValues values {};
    values.graphics_exposures = False;
    record->Gc = XCreateGC(FDisplay, record->Handle, GCGraphicsExposures, &values);
    return Register(std::move(record));
}

NativeId X11Backend::OpenOverlay(const WindowSpec& spec)
{
    auto record = std::make_unique<WindowRecord>();
    record->Kind = WindowKind::Overlay;
    record->Mode = ChooseOverlayMode();
    record->Area = Sane(spec.Bounds);
    const bool argb = record->Mode == OverlayMode::Compositor;
    record->WindowVisual = argb ? FArgbVisual : FVisual;
    record->Depth = argb ? 32 : FDepth;

    // Override-redirect: no window manager frames, focuses or lists it, and it
    // sits at exact screen coordinates.
    XSetWindowAttributes attributes {};
    attributes.override_redirect = True;
    attributes.border_pixel = 0;
    attributes.event_mask = kOverlayEventMask;
    unsigned long mask = CWOverrideRedirect | CWBorderPixel | CWEventMask;
    if (argb) {
        // Fully transparent until the first present reaches the compositor.
        record->OwnColormap = XCreateColormap(FDisplay, FRoot, FArgbVisual, AllocNone);
        attributes.colormap = record->OwnColormap;
        attributes.background_pixel = 0;
        mask |= CWColormap | CWBackPixel;
    } else {
        // Without a background the screen keeps what it showed until our
        // blended pixels arrive.
        attributes.background_pixmap = None;
        mask |= CWBackPixmap;
    }
    // Its place and size come with the first present.
    record->Handle = XCreateWindow(
        FDisplay, FRoot, 0, 0, 1, 1, 0, record->Depth, InputOutput, record->WindowVisual, mask, &attributes);

    // An empty input shape lets every pointer event through to whatever lies
    // beneath, and mapping the window then causes no crossing events.
    if (FHaveXFixes) {
        const XserverRegion empty = XFixesCreateRegion(FDisplay, nullptr, 0);
        XFixesSetWindowShapeRegion(FDisplay, record->Handle, ShapeInput, 0, 0, empty);
        XFixesDestroyRegion(FDisplay, empty);
    } else if (FHaveShape) {
        XShapeCombineRectangles(FDisplay, record->Handle, ShapeInput, 0, 0, nullptr, 0, ShapeSet, Unsorted);
    }

    XWMHints* wmHints = XAllocWMHints();
    wmHints->flags = InputHint;
    wmHints->input = False;
    XSetWMHints(FDisplay, record->Handle, wmHints);
    XFree(wmHints);
    XClassHint* classHint = XAllocClassHint();
    std::string instance = FInstanceName;
    std::string className = spec.ClassName.empty() ? FInstanceName : spec.ClassName;
    classHint->res_name = instance.data();
    classHint->res_class = className.data();
    XSetClassHint(FDisplay, record->Handle, classHint);
    XFree(classHint);
    SetTitleProperties(record->Handle, spec.Title);
    SetNetWmProperties(record->Handle, FAtoms.NetWmWindowTypeNotification);
    if (const WindowRecord* owner = Find(spec.Owner); owner && owner->Kind == WindowKind::Frame && owner->Alive)
        XSetTransientForHint(FDisplay, record->Handle, owner->Handle);

    XGCValues values {};
    values.graphics_exposures = False;
    record->Gc = XCreateGC(FDisplay, record->Handle, GCGraphicsExposures, &values);
    return Register(std::move(record));
}

void X11Backend::Release(WindowRecord& record)
{
    record.Image.reset();
    if (record.Gc)
        XFreeGC(FDisplay, record.Gc);
    if (record.Alive)
        XDestroyWindow(FDisplay, record.Handle);
    if (record.OwnColormap != None)
        XFreeColormap(FDisplay, record.OwnColormap);
    FByHandle.erase(record.Handle);
}

void X11Backend::CloseWindow(NativeId window)
{
    const auto it = FWindows.find(window);
    if (it == FWindows.end())
        return;
    Release(*it->second);
    FWindows.erase(it);
    std::erase_if(FQueue, [window](const NativeEvent& event) { return event.Window == window; });
    XFlush(FDisplay);
}

WindowRecord* X11Backend::Find(NativeId window) const
{
    const auto it = FWindows.find(window);
    return it == FWindows.end() ? nullptr : it->second.get();
}

WindowRecord* X11Backend::FindByHandle(::Window handle) const
{
    const auto it = FByHandle.find(handle);
    return it == FByHandle.end() ? nullptr : Find(it->second);
}

void X11Backend::SetTitleProperties(::Window handle, std::string_view title)
{
    const std::string latin1 = x11::Latin1FromCp1252(title);
    const std::string utf8 = x11::Utf8FromCp1252(title);
    for (const Atom property : { XA_WM_NAME, XA_WM_ICON_NAME }) {
        XChangeProperty(FDisplay, handle, property, XA_STRING, 8, PropModeReplace,
            reinterpret_cast<const unsigned char*>(latin1.data()), int(latin1.size()));
    }
    for (const Atom property : { FAtoms.NetWmName, FAtoms.NetWmIconName }) {
        XChangeProperty(FDisplay, handle, property, FAtoms.Utf8String, 8, PropModeReplace,
            reinterpret_cast<const unsigned char*>(utf8.data()), int(utf8.size()));
    }
}

void X11Backend::SetSizeHints(const WindowRecord& record, gfx::Point frameOrigin)
{
    XSizeHints* hints = XAllocSizeHints();
    hints->flags = PSize | USPosition | PWinGravity;
    hints->x = frameOrigin.X;
    hints->y = frameOrigin.Y;
    hints->width = record.Bounds.Width;
    hints->height = record.Bounds.Height;
    hints->win_gravity = NorthWestGravity;
    if (!record.Resizable) {
        // Equal minimum and maximum sizes are how a window says it cannot be resized.
        hints->flags |= PMinSize | PMaxSize;
        hints->min_width = hints->max_width = record.Bounds.Width;
        hints->min_height = hints->max_height = record.Bounds.Height;
    }
    XSetWMNormalHints(FDisplay, record.Handle, hints);
    XFree(hints);
}

void X11Backend::SetNetWmProperties(::Window handle, Atom windowType)
{
    const long pid = long(getpid());
    XChangeProperty(FDisplay, handle, FAtoms.NetWmPid, XA_CARDINAL, 32, PropModeReplace,
        reinterpret_cast<const unsigned char*>(&pid), 1);
    const long type = long(windowType);
    XChangeProperty(FDisplay, handle, FAtoms.NetWmWindowType, XA_ATOM, 32, PropModeReplace,
        reinterpret_cast<const unsigned char*>(&type), 1);
}

bool X11Backend::HasWindowManager() const
{
    // A running EWMH window manager names a window of its own on the root,
    // which names itself too; a stale entry from a dead one does not.
    const std::vector<long> check = ReadLongs(FDisplay, FRoot, FAtoms.NetSupportingWmCheck, XA_WINDOW, 1);
    if (check.empty())
        return false;
    const std::vector<long> self = ReadLongs(FDisplay, ::Window(check[0]), FAtoms.NetSupportingWmCheck, XA_WINDOW, 1);
    return !self.empty() && self[0] == check[0];
}

bool X11Backend::WindowManagerSupports(Atom feature) const
{
    if (!HasWindowManager())
        return false;
    constexpr long kMaxSupported = 1024;
    const std::vector<long> supported = ReadLongs(FDisplay, FRoot, FAtoms.NetSupported, XA_ATOM, kMaxSupported);
    return std::find(supported.begin(), supported.end(), long(feature)) != supported.end();
}

x11::FrameExtents X11Backend::ReadFrameExtents(::Window handle) const
{
    const std::vector<long> values = ReadLongs(FDisplay, handle, FAtoms.NetFrameExtents, XA_CARDINAL, 4);
    if (values.size() != 4)
        return {};
    const auto sane = [](long v) { return int(std::clamp(v, 0L, 1000L)); };
    return { sane(values[0]), sane(values[1]), sane(values[2]), sane(values[3]) };
}

x11::FrameExtents X11Backend::RequestFrameExtents(::Window handle)
{
    if (!WindowManagerSupports(FAtoms.NetRequestFrameExtents))
        return {};
    XEvent request {};
    request.xclient.type = ClientMessage;
    request.xclient.window = handle;
    request.xclient.message_type = FAtoms.NetRequestFrameExtents;
    request.xclient.format = 32;
    XSendEvent(FDisplay, FRoot, False, kRootMessageMask, &request);
    XFlush(FDisplay);

    // Wait for the answer alone; every other event stays queued in order.
    struct Match {
        ::Window Handle;
        Atom Property;
    } match { handle, FAtoms.NetFrameExtents };
    const auto isAnswer = [](Display*, XEvent* event, XPointer argument) -> Bool {
        const auto* m = reinterpret_cast<const Match*>(argument);
        return event->type == PropertyNotify && event->xproperty.window == m->Handle
            && event->xproperty.atom == m->Property;
    };
    const Milliseconds deadline = Now() + kFrameExtentsWait;
    XEvent answer {};
    while (!XCheckIfEvent(FDisplay, &answer, isAnswer, reinterpret_cast<XPointer>(&match))) {
        const Milliseconds left = deadline - Now();
        if (left.count() <= 0)
            break;
        pollfd fd { ConnectionNumber(FDisplay), POLLIN, 0 };
        poll(&fd, 1, int(left.count()));
    }
    return ReadFrameExtents(handle);
}

void X11Backend::UpdateFrameBounds(WindowRecord& record)
{
    // While a window manager adopts a new window it moves it through places
    // it will not keep; the truth counts from the moment it is mapped.
    if (!record.Alive || !record.Mapped)
        return;
    // The window manager reparents the client into its frame, so the event's
    // coordinates are relative to that frame; ask the server for the real ones.
    XErrorTrap trap(FDisplay);
    int x = 0;
    int y = 0;
    ::Window child = None;
    XWindowAttributes attributes {};
    const bool ok = XTranslateCoordinates(FDisplay, record.Handle, FRoot, 0, 0, &x, &y, &child)
        && XGetWindowAttributes(FDisplay, record.Handle, &attributes);
    if (!ok || trap.Failed())
        return;
    const gfx::Rect bounds { x, y, attributes.width, attributes.height };
    if (bounds == record.Bounds)
        return;
    record.Bounds = bounds;
    NativeEvent moved;
    moved.Type = NativeEvent::Kind::Moved;
    moved.Window = record.Id;
    moved.Area = bounds;
    Push(moved);
}

void X11Backend::UpdateWmState(WindowRecord& record)
{
    const std::vector<long> state = ReadLongs(FDisplay, record.Handle, FAtoms.WmState, FAtoms.WmState, 2);
    if (state.empty())
        return;
    const bool iconic = state[0] == kWmStateIconic;
    if (iconic == record.Minimized || (!iconic && state[0] != kWmStateNormal))
        return;
    record.Minimized = iconic;
    NativeEvent event;
    event.Type = iconic ? NativeEvent::Kind::Minimized : NativeEvent::Kind::Restored;
    event.Window = record.Id;
    Push(event);
}

void X11Backend::SetBounds(NativeId window, gfx::Rect clientArea)
{
    WindowRecord* record = Find(window);
    if (!record || !record->Alive)
        return;
    if (record->Kind == WindowKind::Overlay) {
        // An overlay shows its content wherever it is; moving one is presenting it anew.
        if (record->HasContent) {
            const gfx::Bitmap content = record->Content;
            PresentOverlay(window, clientArea, content, record->Alpha);
        } else {
            record->Area = Sane(clientArea);
        }
        return;
    }
    const gfx::Rect bounds = ProtocolGeometry(clientArea);
    const int width = bounds.Width;
    const int height = bounds.Height;
    record->Bounds = bounds;
    const gfx::Point frameOrigin { bounds.X - record->Extents.Left, bounds.Y - record->Extents.Top };
    // A fixed-size window's hints must follow first, or the window manager
    // refuses the new size.
    SetSizeHints(*record, frameOrigin);
    XMoveResizeWindow(FDisplay, record->Handle, frameOrigin.X, frameOrigin.Y, unsigned(width), unsigned(height));
}

gfx::Rect X11Backend::Bounds(NativeId window) const
{
    const WindowRecord* record = Find(window);
    if (!record)
        return {};
    return record->Kind == WindowKind::Overlay ? record->Area : record->Bounds;
}

void X11Backend::SetTitle(NativeId window, std::string_view title)
{
    WindowRecord* record = Find(window);
    if (record && record->Alive)
        SetTitleProperties(record->Handle, title);
}

void X11Backend::Show(NativeId window, bool activate)
{
    WindowRecord* record = Find(window);
    if (!record || !record->Alive)
        return;
    if (record->Kind == WindowKind::Overlay) {
        // Overlays never take the focus; one shows nothing until it has content.
        record->WantVisible = true;
        if (record->HasContent && !record->Mapped)
            MapOverlay(*record);
        return;
    }
    if (record->Mapped && !record->Minimized) {
        if (activate)
            Activate(window);
        return;
    }
    // A user time of zero asks the window manager not to focus the window
    // when it appears.
    if (activate) {
        XDeleteProperty(FDisplay, record->Handle, FAtoms.NetWmUserTime);
    } else {
        const long never = 0;
        XChangeProperty(FDisplay, record->Handle, FAtoms.NetWmUserTime, XA_CARDINAL, 32, PropModeReplace,
            reinterpret_cast<const unsigned char*>(&never), 1);
    }
    record->ActivateOnMap = activate;
    XMapRaised(FDisplay, record->Handle);
    XFlush(FDisplay);
}

void X11Backend::Hide(NativeId window)
{
    WindowRecord* record = Find(window);
    if (!record || !record->Alive)
        return;
    if (record->Kind == WindowKind::Overlay) {
        record->WantVisible = false;
        if (record->Mapped)
            XUnmapWindow(FDisplay, record->Handle);
        record->Mapped = false;
        record->Captured = {};
        XFlush(FDisplay);
        return;
    }
    XWithdrawWindow(FDisplay, record->Handle, FScreen);
    XFlush(FDisplay);
    if (record->PointerInside) {
        record->PointerInside = false;
        NativeEvent leave;
        leave.Type = NativeEvent::Kind::PointerLeave;
        leave.Window = window;
        Push(leave);
    }
}

void X11Backend::Activate(NativeId window)
{
    WindowRecord* record = Find(window);
    if (!record || !record->Alive || record->Kind != WindowKind::Frame)
        return;
    if (HasWindowManager()) {
        XEvent request {};
        request.xclient.type = ClientMessage;
        request.xclient.window = record->Handle;
        request.xclient.message_type = FAtoms.NetActiveWindow;
        request.xclient.format = 32;
        request.xclient.data.l[0] = kActivationFromApplication;
        request.xclient.data.l[1] = CurrentTime;
        XSendEvent(FDisplay, FRoot, False, kRootMessageMask, &request);
    } else if (record->Mapped) {
        XRaiseWindow(FDisplay, record->Handle);
        XSetInputFocus(FDisplay, record->Handle, RevertToParent, CurrentTime);
    } else {
        record->ActivateOnMap = true;
    }
    XFlush(FDisplay);
}

gfx::Size X11Backend::ScreenSize() const
{
    return { DisplayWidth(FDisplay, FScreen), DisplayHeight(FDisplay, FScreen) };
}

gfx::Point X11Backend::PointerPosition() const
{
    ::Window root = None;
    ::Window child = None;
    int rootX = 0;
    int rootY = 0;
    int x = 0;
    int y = 0;
    unsigned state = 0;
    XQueryPointer(FDisplay, FRoot, &root, &child, &rootX, &rootY, &x, &y, &state);
    return { rootX, rootY };
}

// ---- Pixels ----------------------------------------------------------------

SharedMemory X11Backend::SharedMemoryChoice() const
{
    return FOptions.Pixels == X11Options::Transfer::Automatic && FSharedMemoryWorks ? SharedMemory::Try
                                                                                    : SharedMemory::Avoid;
}

XImageBuffer& X11Backend::ImageOf(WindowRecord& record, int width, int height)
{
    if (!record.Image || record.Image->Width() < width || record.Image->Height() < height) {
        const SharedMemory choice = SharedMemoryChoice();
        record.Image.reset();
        record.Image = std::make_unique<XImageBuffer>(FDisplay, record.WindowVisual, record.Depth,
            RoundUp(std::max(width, 1), kImageGranule), RoundUp(std::max(height, 1), kImageGranule), choice);
        // One refusal is enough to know: remote displays and separate IPC
        // namespaces never attach, and each try costs a round trip.
        if (choice == SharedMemory::Try && !record.Image->UsesSharedMemory())
            FSharedMemoryWorks = false;
    }
    return *record.Image;
}

void X11Backend::Present(NativeId window, const gfx::Bitmap& image, gfx::Rect dirty)
{
    WindowRecord* record = Find(window);
    if (!record || !record->Alive || record->Kind != WindowKind::Frame)
        return;
    const gfx::Rect area = gfx::Intersect(Sane(dirty), image.Bounds());
    if (area.IsEmpty())
        return;
    if (record->Presented.Dimensions() != image.Dimensions())
        record->Presented.Resize(image.Width(), image.Height());
    XImageBuffer& buffer = ImageOf(*record, image.Width(), image.Height());
    const int bytes = buffer.Format().BytesPerPixel();
    for (int y = area.Top(); y < area.Bottom(); ++y) {
        const auto source = image.Row(y).subspan(std::size_t(area.X), std::size_t(area.Width));
        std::copy(source.begin(), source.end(), record->Presented.Row(y).begin() + area.X);
        x11::WriteRow(source,
            buffer.WritableRow(y).subspan(
                std::size_t(area.X) * std::size_t(bytes), std::size_t(area.Width) * std::size_t(bytes)),
            buffer.Format());
    }
    buffer.Put(record->Handle, record->Gc, area);
    FAccessibility->FramePresented();
}

OverlayMode X11Backend::ChooseOverlayMode() const
{
    bool compositor = false;
    bool running = false;
    switch (FOptions.Overlays) {
    case X11Options::OverlayBlend::Automatic:
        running = XGetSelectionOwner(FDisplay, FAtoms.CompositorSelection) != None;
        compositor = running && FArgbVisual;
        break;
    case X11Options::OverlayBlend::Compositor:
        compositor = FArgbVisual != nullptr;
        break;
    case X11Options::OverlayBlend::Software:
        break;
    }
    // Said once per process and mode: which path is taken explains what users see.
    static bool toldCompositor = false;
    static bool toldSoftware = false;
    bool& told = compositor ? toldCompositor : toldSoftware;
    if (!told) {
        told = true;
        if (compositor)
            std::fprintf(stderr, "nimbo: overlays use the compositor\n");
        else
            std::fprintf(stderr, "nimbo: overlays use software blending%s\n",
                FOptions.Overlays == X11Options::OverlayBlend::Automatic && !running ? " (no compositor)" : "");
    }
    return compositor ? OverlayMode::Compositor : OverlayMode::Software;
}

NativeId X11Backend::LiveFrameAt(const WindowRecord& overlay, int x, int y) const
{
    if (!overlay.Captured.Contains({ x, y }))
        return kNoWindow;
    const std::size_t index = std::size_t(y - overlay.Captured.Y) * std::size_t(overlay.Captured.Width)
        + std::size_t(x - overlay.Captured.X);
    return overlay.Live[index];
}

gfx::Color X11Backend::BackgroundAt(const WindowRecord& overlay, int x, int y) const
{
    FrameCache cache;
    return BackgroundAt(overlay, x, y, cache);
}

gfx::Color X11Backend::BackgroundAt(const WindowRecord& overlay, int x, int y, FrameCache& cache) const
{
    if (!overlay.Captured.Contains({ x, y }))
        return gfx::MakeColor(0, 0, 0);
    const NativeId live = LiveFrameAt(overlay, x, y);
    if (live != cache.Id) {
        cache.Id = live;
        cache.Frame = Find(live);
    }
    if (const WindowRecord* frame = cache.Frame;
        frame && frame->Alive && frame->Mapped && !frame->Minimized && frame->Bounds.Contains({ x, y })) {
        const gfx::Point local { x - frame->Bounds.X, y - frame->Bounds.Y };
        if (frame->Presented.Bounds().Contains(local))
            return frame->Presented.Pixel(local.X, local.Y);
    }
    return overlay.Background.Pixel(x - overlay.Captured.X, y - overlay.Captured.Y);
}

void X11Backend::GrabBackground(
    const WindowRecord& overlay, gfx::Rect area, gfx::Bitmap& pixels, std::vector<NativeId>& live)
{
    pixels.Reset(area.Width, area.Height, gfx::MakeColor(0, 0, 0));
    live.assign(std::size_t(area.Width) * std::size_t(area.Height), kNoWindow);
    if (area.IsEmpty())
        return;
    XImageBuffer grab(FDisplay, FVisual, FDepth, area.Width, area.Height, SharedMemoryChoice());
    if (!grab.Get(FRoot, area.Origin()))
        return;
    for (int y = 0; y < area.Height; ++y)
        x11::ReadRow(grab.Row(y), pixels.Row(y), grab.Format());

    const auto at = [&](int x, int y) -> std::size_t {
        return std::size_t(y - area.Y) * std::size_t(area.Width) + std::size_t(x - area.X);
    };
    // Where a frame of ours showed exactly what we last presented, it is on
    // top there, and its later presents stay visible beneath the overlay.
    for (const auto& [id, frame] : FWindows) {
        if (frame->Kind != WindowKind::Frame || !frame->Alive || !frame->Mapped || frame->Minimized)
            continue;
        const gfx::Rect shown = gfx::Intersect(area,
            { frame->Bounds.X, frame->Bounds.Y, std::min(frame->Bounds.Width, frame->Presented.Width()),
                std::min(frame->Bounds.Height, frame->Presented.Height()) });
        for (int y = shown.Top(); y < shown.Bottom(); ++y) {
            for (int x = shown.Left(); x < shown.Right(); ++x) {
                const gfx::Color grabbed = pixels.Pixel(x - area.X, y - area.Y);
                const gfx::Color mine = frame->Presented.Pixel(x - frame->Bounds.X, y - frame->Bounds.Y);
                if (((grabbed ^ mine) & 0xFFFFFF) == 0)
                    live[at(x, y)] = id;
            }
        }
    }
    // Our other overlays are in the grab; what lies beneath them is in theirs.
    for (const auto& [id, other] : FWindows) {
        if (other.get() == &overlay || other->Kind != WindowKind::Overlay || !other->Mapped
            || other->Mode != OverlayMode::Software)
            continue;
        const gfx::Rect covered = gfx::Intersect(area, other->Shown);
        for (int y = covered.Top(); y < covered.Bottom(); ++y) {
            for (int x = covered.Left(); x < covered.Right(); ++x) {
                pixels.SetPixel(x - area.X, y - area.Y, BackgroundAt(*other, x, y));
                live[at(x, y)] = LiveFrameAt(*other, x, y);
            }
        }
    }
}

void X11Backend::EnsureBackground(WindowRecord& overlay)
{
    const gfx::Rect screen = ScreenRect();
    const gfx::Rect needed = overlay.Shown;
    if (!overlay.Mapped) {
        // Before mapping, grab generously: a pulse grows from where it starts,
        // and grabbing again later is harder (see below).
        const int margin = std::max(needed.Width, needed.Height);
        overlay.Captured = gfx::Intersect(Inflated(needed, margin), screen);
        GrabBackground(overlay, overlay.Captured, overlay.Background, overlay.Live);
        return;
    }
    if (ContainsRect(overlay.Captured, needed))
        return;
    // The overlay grew beyond its grab. It still lies inside the old grab, so
    // a new grab of the union is right everywhere outside the old part, and
    // the old part keeps what was grabbed before the overlay covered it.
    const gfx::Rect wider = gfx::Intersect(gfx::Union(overlay.Captured, Inflated(needed, 1)), screen);
    gfx::Bitmap pixels;
    std::vector<NativeId> live;
    GrabBackground(overlay, wider, pixels, live);
    const gfx::Rect old = overlay.Captured;
    for (int y = old.Top(); y < old.Bottom(); ++y) {
        for (int x = old.Left(); x < old.Right(); ++x) {
            pixels.SetPixel(x - wider.X, y - wider.Y, overlay.Background.Pixel(x - old.X, y - old.Y));
            live[std::size_t(y - wider.Y) * std::size_t(wider.Width) + std::size_t(x - wider.X)]
                = LiveFrameAt(overlay, x, y);
        }
    }
    overlay.Captured = wider;
    overlay.Background = std::move(pixels);
    overlay.Live = std::move(live);
}

void X11Backend::RenderOverlay(WindowRecord& overlay)
{
    const gfx::Rect shown = overlay.Shown;
    // Where the shown part starts in the content: more than 0 when the area
    // begins off the screen.
    const gfx::Point offset { shown.X - overlay.Area.X, shown.Y - overlay.Area.Y };
    XImageBuffer& buffer = ImageOf(overlay, shown.Width, shown.Height);
    // Under the content: the screen as it was before the overlay covered it
    // when we blend ourselves, and transparent black for the compositor, so
    // that the same blend gives it the premultiplied pixels it expects.
    gfx::Bitmap composed(shown.Width, shown.Height, 0);
    if (overlay.Mode == OverlayMode::Software) {
        FrameCache cache;
        for (int y = 0; y < shown.Height; ++y) {
            auto row = composed.Row(y);
            for (int x = 0; x < shown.Width; ++x)
                row[std::size_t(x)] = BackgroundAt(overlay, shown.X + x, shown.Y + y, cache);
        }
    }
    x11::ComposeOverlay(composed, overlay.Content, offset, overlay.Alpha);
    for (int y = 0; y < shown.Height; ++y)
        x11::WriteRow(composed.Row(y), buffer.WritableRow(y), buffer.Format());
}

void X11Backend::MapOverlay(WindowRecord& overlay)
{
    if (overlay.Mode == OverlayMode::Software)
        EnsureBackground(overlay);
    RenderOverlay(overlay);
    const gfx::Rect shown = overlay.Shown;
    XMoveResizeWindow(FDisplay, overlay.Handle, shown.X, shown.Y, unsigned(shown.Width), unsigned(shown.Height));
    XMapRaised(FDisplay, overlay.Handle);
    overlay.Mapped = true;
    overlay.Image->Put(overlay.Handle, overlay.Gc, { 0, 0, shown.Width, shown.Height });
    XFlush(FDisplay);
}

void X11Backend::PresentOverlay(NativeId window, gfx::Rect screenArea, const gfx::Bitmap& content, std::uint8_t alpha)
{
    WindowRecord* record = Find(window);
    if (!record || !record->Alive || record->Kind != WindowKind::Overlay)
        return;
    record->Area = Sane(screenArea);
    // Only the part on the screen gets a window: the rest could never be
    // seen, and the window's size stays within reason whatever is asked.
    const gfx::Rect shown = gfx::Intersect(record->Area, ScreenRect());
    if (shown.IsEmpty()) {
        // Nothing to show: an X window cannot be empty, so it goes away until
        // the next present that reaches the screen.
        if (record->Mapped)
            XUnmapWindow(FDisplay, record->Handle);
        record->Mapped = false;
        record->HasContent = false;
        record->Captured = {};
        return;
    }
    record->Shown = shown;
    record->Content = content;
    record->Alpha = alpha;
    record->HasContent = true;
    if (!record->WantVisible)
        return;
    if (!record->Mapped) {
        MapOverlay(*record);
        return;
    }
    if (record->Mode == OverlayMode::Software)
        EnsureBackground(*record);
    RenderOverlay(*record);
    // Move, resize and raise in one request: it stays above windows that
    // were raised since the last update.
    XWindowChanges changes {};
    changes.x = shown.X;
    changes.y = shown.Y;
    changes.width = shown.Width;
    changes.height = shown.Height;
    changes.stack_mode = Above;
    XConfigureWindow(FDisplay, record->Handle, CWX | CWY | CWWidth | CWHeight | CWStackMode, &changes);
    record->Image->Put(record->Handle, record->Gc, { 0, 0, shown.Width, shown.Height });
}

// ---- Events ----------------------------------------------------------------

std::optional<NativeEvent> X11Backend::Pop()
{
    if (FQueue.empty())
        return std::nullopt;
    const NativeEvent event = FQueue.front();
    FQueue.pop_front();
    return event;
}

bool X11Backend::DrainConnection()
{
    // XPending flushes and reads whatever the server has already sent,
    // without waiting; Xlib may also hold events read while it waited for a
    // reply, which poll() could not see.
    while (FQueue.empty() && XPending(FDisplay) > 0) {
        XEvent event {};
        XNextEvent(FDisplay, &event);
        Translate(event);
    }
    return !FQueue.empty();
}

std::optional<NativeEvent> X11Backend::PollEvent()
{
    DrainConnection();
    return Pop();
}

std::optional<NativeEvent> X11Backend::WaitEvent(std::optional<Milliseconds> timeout)
{
    const std::chrono::nanoseconds begun = MonotonicTime();
    for (;;) {
        if (DrainConnection())
            return Pop();
        XFlush(FDisplay);
        int wait = -1;
        if (timeout) {
            const std::chrono::nanoseconds left = *timeout - (MonotonicTime() - begun);
            if (left.count() <= 0)
                return std::nullopt;
            // Rounded up, so 0.4 ms left is a short sleep and not a busy loop.
            wait = int(std::chrono::ceil<Milliseconds>(left).count());
        }
        pollfd fds[3]
            = { { ConnectionNumber(FDisplay), POLLIN, 0 }, { FWakeFd, POLLIN, 0 }, FAccessibility->BeforeWait(wait) };
        const int ready = poll(fds, 3, wait);
        if (ready < 0 && errno != EINTR)
            throw BackendError(std::string("waiting for X events failed: ") + std::strerror(errno));
        FAccessibility->AfterWait(fds[2]);
        if (!FQueue.empty())
            return Pop();
        if (ready > 0 && (fds[1].revents & POLLIN)) {
            std::uint64_t count = 0;
            while (read(FWakeFd, &count, sizeof count) > 0) { }
            if (DrainConnection())
                return Pop();
            return std::nullopt;
        }
        if (ready > 0 && (fds[0].revents & (POLLERR | POLLHUP))) {
            // Let Xlib find the broken connection and report it.
            XSync(FDisplay, False);
        }
    }
}

void X11Backend::Wake()
{
    const std::uint64_t one = 1;
    // Never blocks; a full counter already means "wake up".
    [[maybe_unused]] const ssize_t written = write(FWakeFd, &one, sizeof one);
}

Milliseconds X11Backend::Now() const
{
    return std::chrono::duration_cast<Milliseconds>(MonotonicTime());
}

bool X11Backend::IsAutoRepeatRelease(const XKeyEvent& event)
{
    // Without detectable auto-repeat the server sends a release and a press
    // with the same time for every repeat.
    if (FDetectableRepeat || XEventsQueued(FDisplay, QueuedAfterReading) == 0)
        return false;
    XEvent next {};
    XPeekEvent(FDisplay, &next);
    return next.type == KeyPress && next.xkey.keycode == event.keycode && next.xkey.time == event.time
        && next.xkey.window == event.window;
}

void X11Backend::TranslateKey(XKeyEvent& event, const WindowRecord& record)
{
    // The unshifted symbol names the key itself, as a virtual-key code does;
    // only the keypad depends on NumLock.
    KeySym keysym = XLookupKeysym(&event, 0);
    if (x11::IsKeypadKeysym(std::uint32_t(keysym)) && (event.state & Mod2Mask)) {
        const KeySym numeric = XLookupKeysym(&event, 1);
        if (x11::IsKeypadKeysym(std::uint32_t(numeric)))
            keysym = numeric;
    }
    const x11::KeyTranslation key = x11::TranslateKey(std::uint32_t(keysym), event.state);
    const unsigned code = event.keycode;
    NativeEvent native;
    native.Window = record.Id;
    native.Position = { event.x, event.y };
    native.ScreenPosition = { event.x_root, event.y_root };
    native.Modifiers = key.Modifiers;
    native.VirtualKey = key.VirtualKey;

    if (event.type == KeyPress) {
        if (FSwallowedKeys.contains(code))
            return;
        // Without a window manager Alt+F4 reaches us; it means "close" here
        // as it does under any window manager.
        if (keysym == XK_F4 && (key.Modifiers & modifier::Alt)) {
            FSwallowedKeys.insert(code);
            native.Type = NativeEvent::Kind::CloseRequest;
            native.VirtualKey = 0;
            Push(native);
            return;
        }
        if (key.VirtualKey == 0)
            return;
        native.Type = NativeEvent::Kind::KeyDown;
        native.Repeat = !FKeysDown.insert(code).second;
        Push(native);
        return;
    }
    if (IsAutoRepeatRelease(event))
        return;
    if (FSwallowedKeys.erase(code))
        return;
    FKeysDown.erase(code);
    if (key.VirtualKey == 0)
        return;
    native.Type = NativeEvent::Kind::KeyUp;
    Push(native);
}

void X11Backend::Translate(XEvent& event)
{
    if (event.type == MappingNotify) {
        XRefreshKeyboardMapping(&event.xmapping);
        return;
    }
    WindowRecord* record = FindByHandle(event.xany.window);
    if (!record)
        return; // not ours, or a window already closed
    NativeEvent native;
    native.Window = record->Id;

    if (record->Kind == WindowKind::Overlay) {
        switch (event.type) {
        case Expose:
            if (event.xexpose.count == 0 && record->Mapped && record->Image)
                record->Image->Put(record->Handle, record->Gc, { 0, 0, record->Shown.Width, record->Shown.Height });
            return;
        case DestroyNotify:
            if (event.xdestroywindow.window != record->Handle)
                return;
            record->Alive = false;
            record->Mapped = false;
            native.Type = NativeEvent::Kind::Destroyed;
            Push(native);
            return;
        default:
            return;
        }
    }

    switch (event.type) {
    case KeyPress:
    case KeyRelease:
        TranslateKey(event.xkey, *record);
        return;
    case ButtonPress:
    case ButtonRelease:
        if (event.xbutton.button < kFirstPointerButton || event.xbutton.button > kLastPointerButton)
            return;
        native.Type = event.type == ButtonPress ? NativeEvent::Kind::ButtonDown : NativeEvent::Kind::ButtonUp;
        native.Button = int(event.xbutton.button);
        native.Position = { event.xbutton.x, event.xbutton.y };
        native.ScreenPosition = { event.xbutton.x_root, event.xbutton.y_root };
        native.Modifiers = x11::ModifiersFromState(event.xbutton.state);
        Push(native);
        return;
    case MotionNotify:
        native.Type = NativeEvent::Kind::PointerMove;
        native.Position = { event.xmotion.x, event.xmotion.y };
        native.ScreenPosition = { event.xmotion.x_root, event.xmotion.y_root };
        native.Modifiers = x11::ModifiersFromState(event.xmotion.state);
        Push(native);
        return;
    case EnterNotify:
        if (!x11::IsPointerCrossing(event.xcrossing.detail))
            return;
        // The pointer can arrive without moving (a window above went away),
        // so the arrival itself counts as a move.
        record->PointerInside = true;
        native.Type = NativeEvent::Kind::PointerMove;
        native.Position = { event.xcrossing.x, event.xcrossing.y };
        native.ScreenPosition = { event.xcrossing.x_root, event.xcrossing.y_root };
        native.Modifiers = x11::ModifiersFromState(event.xcrossing.state);
        Push(native);
        return;
    case LeaveNotify:
        // A drag that ends outside gives two leaves (when the pointer goes
        // and when the button's grab ends); the window hears about it once.
        if (!x11::IsPointerCrossing(event.xcrossing.detail) || !record->PointerInside)
            return;
        record->PointerInside = false;
        native.Type = NativeEvent::Kind::PointerLeave;
        native.Position = { event.xcrossing.x, event.xcrossing.y };
        native.ScreenPosition = { event.xcrossing.x_root, event.xcrossing.y_root };
        Push(native);
        return;
    case FocusIn:
    case FocusOut: {
        if (!x11::IsFocusChange(event.xfocus.mode, event.xfocus.detail))
            return;
        const bool focused = event.type == FocusIn;
        if (focused == record->Focused)
            return;
        record->Focused = focused;
        // Keys released while another window had the focus never reach us.
        if (!focused)
            FKeysDown.clear();
        native.Type = focused ? kFocusInEvent : kFocusOutEvent;
        Push(native);
        return;
    }
    case Expose: {
        const gfx::Rect part { event.xexpose.x, event.xexpose.y, event.xexpose.width, event.xexpose.height };
        record->PendingExpose = gfx::Union(record->PendingExpose, part);
        if (event.xexpose.count > 0)
            return;
        native.Type = kExposeEvent;
        native.Area = record->PendingExpose;
        record->PendingExpose = {};
        Push(native);
        return;
    }
    case ConfigureNotify:
        if (event.xconfigure.window == record->Handle)
            UpdateFrameBounds(*record);
        return;
    case ReparentNotify:
        if (event.xreparent.window == record->Handle)
            UpdateFrameBounds(*record);
        return;
    case MapNotify:
        if (event.xmap.window != record->Handle)
            return;
        record->Mapped = true;
        UpdateFrameBounds(*record);
        // With no window manager nobody gives a new window the focus, and
        // keys would go to whatever lies under the pointer.
        if (record->ActivateOnMap && !HasWindowManager()) {
            XSetInputFocus(FDisplay, record->Handle, RevertToParent, CurrentTime);
        }
        record->ActivateOnMap = false;
        return;
    case UnmapNotify:
        if (event.xunmap.window == record->Handle)
            record->Mapped = false;
        return;
    case PropertyNotify:
        if (event.xproperty.atom == FAtoms.WmState)
            UpdateWmState(*record);
        else if (event.xproperty.atom == FAtoms.NetFrameExtents)
            record->Extents = ReadFrameExtents(record->Handle);
        return;
    case DestroyNotify:
        if (event.xdestroywindow.window != record->Handle)
            return;
        // Destroyed from outside: no request may name it any more.
        record->Alive = false;
        record->Mapped = false;
        native.Type = NativeEvent::Kind::Destroyed;
        Push(native);
        return;
    case ClientMessage:
        if (event.xclient.message_type != FAtoms.WmProtocols)
            return;
        if (Atom(event.xclient.data.l[0]) == FAtoms.WmDeleteWindow) {
            native.Type = NativeEvent::Kind::CloseRequest;
            Push(native);
        } else if (Atom(event.xclient.data.l[0]) == FAtoms.NetWmPing) {
            // Answer the window manager's "are you alive?" unchanged but for
            // the window, so it never offers to kill us.
            XEvent reply = event;
            reply.xclient.window = FRoot;
            XSendEvent(FDisplay, FRoot, False, kRootMessageMask, &reply);
        }
        return;
    default:
        return;
    }
}

} // namespace

std::unique_ptr<Backend> CreateX11Backend()
{
    return CreateX11Backend(X11Options {});
}

std::unique_ptr<Backend> CreateX11Backend(const X11Options& options)
{
    return std::make_unique<X11Backend>(options);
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
