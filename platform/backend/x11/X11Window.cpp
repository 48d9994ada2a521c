// SPDX-License-Identifier: MIT

#include "platform/backend/x11/X11Private.h"

// Frames and overlays as X windows: creating and closing them, the hints
// and properties the window manager reads, their bounds and visibility, and
// presenting a frame's pixels.

namespace backend::x11 {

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
    SetNetWmProperties(record->Handle, spec.Dialog ? FAtoms.NetWmWindowTypeDialog : FAtoms.NetWmWindowTypeNormal);
    SetOwner(record->Handle, spec.Owner);
    if (!spec.Icons.empty())
        SetIconProperty(record->Handle, spec.Icons);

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
    QueryShaping();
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
    SetOwner(record->Handle, spec.Owner);

    XGCValues values {};
    values.graphics_exposures = False;
    record->Gc = XCreateGC(FDisplay, record->Handle, GCGraphicsExposures, &values);
    return Register(std::move(record));
}

void X11Backend::QueryShaping()
{
    // Asked for with the first overlay rather than at the start: only
    // overlays use them, and each query is a round trip or three.
    if (FShapingQueried)
        return;
    FShapingQueried = true;
    int eventBase = 0;
    int errorBase = 0;
    if (XFixesQueryExtension(FDisplay, &eventBase, &errorBase)) {
        int major = 2;
        int minor = 0;
        FHaveXFixes = XFixesQueryVersion(FDisplay, &major, &minor) && major >= 2;
    }
    FHaveShape = XShapeQueryExtension(FDisplay, &eventBase, &errorBase);
}

void X11Backend::Release(WindowRecord& record)
{
    // The pointer may have been over it; the next leave would name a window
    // we no longer know.
    if (record.Kind == WindowKind::Frame)
        FPointerSeen.reset();
    record.Image.reset();
    if (record.Gc)
        XFreeGC(FDisplay, record.Gc);
    if (record.Alive)
        XDestroyWindow(FDisplay, record.Handle);
    if (record.OwnColormap != None)
        XFreeColormap(FDisplay, record.OwnColormap);
    FByHandle.erase(record.Handle);
    if (FLastRecord == &record) {
        FLastHandle = None;
        FLastRecord = nullptr;
    }
}

void X11Backend::CloseWindow(NativeId window)
{
    const auto it = FWindows.find(window);
    if (it == FWindows.end())
        return;
    Release(*it->second);
    FWindows.erase(it);
    FQueue.EraseIf([window](const NativeEvent& event) { return event.Window == window; });
    XFlush(FDisplay);
}

WindowRecord* X11Backend::Find(NativeId window) const
{
    const auto it = FWindows.find(window);
    return it == FWindows.end() ? nullptr : it->second.get();
}

WindowRecord* X11Backend::FindByHandle(::Window handle) const
{
    if (handle == FLastHandle && FLastRecord)
        return FLastRecord;
    const auto it = FByHandle.find(handle);
    WindowRecord* record = it == FByHandle.end() ? nullptr : Find(it->second);
    if (record) {
        FLastHandle = handle;
        FLastRecord = record;
    }
    return record;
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

void X11Backend::SetOwner(::Window handle, NativeId owner)
{
    if (const WindowRecord* frame = Find(owner); frame && frame->Kind == WindowKind::Frame && frame->Alive)
        XSetTransientForHint(FDisplay, handle, frame->Handle);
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

namespace {

// The window named by a format-32 WINDOW property's reply; None without one.
::Window WindowInReply(const xcb_get_property_reply_t* reply)
{
    if (!reply || reply->type != XCB_ATOM_WINDOW || reply->format != 32
        || xcb_get_property_value_length(reply) < int(sizeof(xcb_window_t)))
        return None;
    return ::Window(*static_cast<const xcb_window_t*>(xcb_get_property_value(reply)));
}

// Takes the answer to a _NET_SUPPORTING_WM_CHECK request; an error (a window
// gone) counts as no answer.
::Window TakeCheckWindow(xcb_connection_t* connection, unsigned request)
{
    xcb_generic_error_t* error = nullptr;
    xcb_get_property_reply_t* reply = xcb_get_property_reply(connection, xcb_get_property_cookie_t { request }, &error);
    const ::Window named = WindowInReply(reply);
    free(reply);
    free(error);
    return named;
}

} // namespace

// A running EWMH window manager names a window of its own on the root, which
// names itself too; a stale entry from a dead one does not. The question
// goes out in steps, each answer taken when the start waits for something
// else anyway; later it is asked again at once when needed. The root's
// property changes are selected from the start, so a manager that comes or
// goes is heard of.
void X11Backend::RequestWindowManagerCheck()
{
    FWmRootRequest = xcb_get_property(XGetXCBConnection(FDisplay), 0, xcb_window_t(FRoot),
        xcb_atom_t(FAtoms.NetSupportingWmCheck), XCB_ATOM_WINDOW, 0, 1)
                         .sequence;
}

void X11Backend::ContinueWindowManagerCheck()
{
    if (!FWmRootRequest)
        return;
    xcb_connection_t* connection = XGetXCBConnection(FDisplay);
    FWmCandidate = TakeCheckWindow(connection, *FWmRootRequest);
    FWmRootRequest.reset();
    // Any client can name one of our windows, or the root, as the manager's
    // check window; listening to it as a manager's would take the events
    // that window asked for.
    const xcb_setup_t* setup = xcb_get_setup(connection);
    if (!x11::IsManagerWindow(
            std::uint32_t(FWmCandidate), std::uint32_t(FRoot), setup->resource_id_base, setup->resource_id_mask))
        FWmCandidate = None;
    if (FWmCandidate == None)
        return;
    // Listening to the window before reading it: once the read shows it
    // alive, its destruction (the manager's end) cannot go unheard. The
    // settings manager's window may be the same one, and keeps its events.
    const std::uint32_t mask
        = FWmCandidate == FSettingsOwner ? StructureNotifyMask | PropertyChangeMask : StructureNotifyMask;
    FWmListenRequest
        = xcb_change_window_attributes_checked(connection, xcb_window_t(FWmCandidate), XCB_CW_EVENT_MASK, &mask)
              .sequence;
    FWmSelfRequest = xcb_get_property(
        connection, 0, xcb_window_t(FWmCandidate), xcb_atom_t(FAtoms.NetSupportingWmCheck), XCB_ATOM_WINDOW, 0, 1)
                         .sequence;
}

void X11Backend::FinishWindowManagerCheck()
{
    if (FWmRootRequest)
        ContinueWindowManagerCheck();
    bool running = false;
    if (FWmSelfRequest) {
        xcb_connection_t* connection = XGetXCBConnection(FDisplay);
        running = TakeCheckWindow(connection, *FWmSelfRequest) == FWmCandidate;
        FWmSelfRequest.reset();
        // Taken after the read's answer, which came later: no round trip. A
        // window already gone fails here too, and its error is dropped.
        free(xcb_request_check(connection, xcb_void_cookie_t { *FWmListenRequest }));
        FWmListenRequest.reset();
    }
    FWmCheckWindow = running ? FWmCandidate : None;
    FWmCandidate = None;
    FWindowManager = running;
}

bool X11Backend::HasWindowManager()
{
    if (!FWindowManager) {
        if (!FWmRootRequest && !FWmSelfRequest)
            RequestWindowManagerCheck();
        FinishWindowManagerCheck();
    }
    return *FWindowManager;
}

void X11Backend::NoteWindowManagerEvent(const XEvent& event)
{
    if (event.type == PropertyNotify && event.xproperty.window == FRoot
        && event.xproperty.atom == FAtoms.NetSupportingWmCheck) {
        FWindowManager.reset();
    } else if (event.type == DestroyNotify && FWmCheckWindow != None && event.xdestroywindow.window == FWmCheckWindow) {
        FWmCheckWindow = None;
        FWindowManager.reset();
    }
}

bool X11Backend::WindowManagerSupports(Atom feature)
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

    // Wait for the answer alone; every other event read meanwhile is held
    // back, in order, for the loop.
    const Atom property = FAtoms.NetFrameExtents;
    const auto isAnswer = [handle, property](const XEvent& event) {
        return event.type == PropertyNotify && event.xproperty.window == handle && event.xproperty.atom == property;
    };
    const Milliseconds deadline = Now() + kFrameExtentsWait;
    bool readSocket = false;
    for (;;) {
        XEvent event {};
        while (ReadXEvent(event, readSocket)) {
            FHeld.PushBack(event);
            readSocket = false;
        }
        bool answered = false;
        for (std::size_t i = 0; i < FHeld.Size() && !answered; ++i) {
            if (isAnswer(FHeld[i])) {
                FHeld.EraseAt(i);
                answered = true;
            }
        }
        const Milliseconds left = deadline - Now();
        if (answered || left.count() <= 0)
            break;
        pollfd fd { ConnectionNumber(FDisplay), POLLIN, 0 };
        poll(&fd, 1, int(left.count()));
        readSocket = true;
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
    // Both questions go out together and cost one round trip; a window gone
    // in between answers with an error in place of a reply.
    xcb_connection_t* connection = XGetXCBConnection(FDisplay);
    const xcb_window_t handle = xcb_window_t(record.Handle);
    const auto translateCookie = xcb_translate_coordinates(connection, handle, xcb_window_t(FRoot), 0, 0);
    const auto geometryCookie = xcb_get_geometry(connection, handle);
    xcb_generic_error_t* translateError = nullptr;
    xcb_generic_error_t* geometryError = nullptr;
    xcb_translate_coordinates_reply_t* origin
        = xcb_translate_coordinates_reply(connection, translateCookie, &translateError);
    xcb_get_geometry_reply_t* geometry = xcb_get_geometry_reply(connection, geometryCookie, &geometryError);
    std::optional<gfx::Rect> answer;
    if (origin && origin->same_screen && geometry)
        answer = gfx::Rect { origin->dst_x, origin->dst_y, geometry->width, geometry->height };
    free(origin);
    free(geometry);
    free(translateError);
    free(geometryError);
    if (!answer)
        return;
    const gfx::Rect bounds = *answer;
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

void X11Backend::SetIconProperty(::Window handle, std::span<const gfx::Bitmap> icons)
{
    // A ChangeProperty request takes six units of four bytes before its data.
    constexpr long kChangePropertyHeader = 6;
    long maxRequest = XExtendedMaxRequestSize(FDisplay);
    if (maxRequest == 0)
        maxRequest = XMaxRequestSize(FDisplay);
    const std::vector<long> icon
        = x11::IconProperty(icons, std::size_t(std::max(0L, maxRequest - kChangePropertyHeader)));
    if (icon.empty()) {
        XDeleteProperty(FDisplay, handle, FAtoms.NetWmIcon);
        return;
    }
    XChangeProperty(FDisplay, handle, FAtoms.NetWmIcon, XA_CARDINAL, 32, PropModeReplace,
        reinterpret_cast<const unsigned char*>(icon.data()), int(icon.size()));
}

void X11Backend::SetIcon(NativeId window, std::span<const gfx::Bitmap> icons)
{
    WindowRecord* record = Find(window);
    if (record && record->Alive && record->Kind == WindowKind::Frame)
        SetIconProperty(record->Handle, icons);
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
    FPointerSeen.reset();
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
    if (FPointerSeen)
        return *FPointerSeen;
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

SharedMemory X11Backend::SharedMemoryChoice() const
{
    // The first frame goes out in plain requests: attaching a segment costs
    // the extension's query and a round trip of its own, which would delay
    // the first pixels. Later images try shared memory.
    return FOptions.Pixels == X11Options::Transfer::Automatic && FSharedMemoryWorks && FFramePresented
        ? SharedMemory::Try
        : SharedMemory::Avoid;
}

XImageBuffer& X11Backend::ImageOf(WindowRecord& record, int width, int height, gfx::Rect area)
{
    // An image made in plain memory (the first frame's) moves into shared
    // memory with the first put too large to go in the request; below that
    // a segment would only cost memory. An image that moves or grows keeps
    // the pixels it holds: software overlays read the frame's from it.
    // A frame's image is exactly as wide as the frame: Xlib then sends a put
    // of whole rows straight from it, where any other width makes it copy
    // the pixels into a scratch buffer that it keeps for good (as large as
    // the largest put, a whole frame). Overlays, which grow by a few pixels
    // a tick, get some room instead.
    const bool frame = record.Kind == WindowKind::Frame;
    const int imageWidth = frame ? std::max(width, 1) : RoundUp(std::max(width, 1), kImageGranule);
    const bool grow = !record.Image || (frame ? record.Image->Width() != imageWidth : record.Image->Width() < width)
        || record.Image->Height() < height;
    const bool upgrade = !grow && !record.Image->UsesSharedMemory() && SharedMemoryChoice() == SharedMemory::Try
        && !record.Image->SendsInRequest(area);
    if (grow || upgrade) {
        const SharedMemory choice = SharedMemoryChoice();
        auto image = std::make_unique<XImageBuffer>(FDisplay, record.WindowVisual, record.Depth, imageWidth,
            RoundUp(std::max(height, 1), kImageGranule), choice);
        if (record.Image)
            image->CopyFrom(*record.Image);
        record.Image = std::move(image);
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
    XImageBuffer& buffer = ImageOf(*record, image.Width(), image.Height(), area);
    record->Presented = image.Dimensions();
    ++record->Presents;
    const int bytes = buffer.Format().BytesPerPixel();
    for (int y = area.Top(); y < area.Bottom(); ++y) {
        const auto source = image.Row(y).subspan(std::size_t(area.X), std::size_t(area.Width));
        x11::WriteRow(source,
            buffer.WritableRow(y).subspan(
                std::size_t(area.X) * std::size_t(bytes), std::size_t(area.Width) * std::size_t(bytes)),
            buffer.Format());
    }
    PutImage(*record, area);
    FFramePresented = true;
}

} // namespace backend::x11
