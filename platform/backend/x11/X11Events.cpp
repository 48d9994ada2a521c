// SPDX-License-Identifier: MIT

#include "platform/backend/x11/X11Private.h"

// Events: waiting on the connection, and turning X events into the
// backend's events in one place.

namespace backend::x11 {

namespace {

// Out of line: a wait reads the clock in several places, and one copy of
// this code costs fewer memory lines than one at each.
std::chrono::nanoseconds MonotonicTime()
{
    timespec now {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
}

} // namespace

std::optional<NativeEvent> X11Backend::Pop()
{
    if (FQueue.Empty())
        return std::nullopt;
    return FQueue.PopFront();
}

bool X11Backend::ReadXEvent(XEvent& event, bool readSocket)
{
    for (;;) {
        // One read takes in everything that has arrived; what it brought is
        // then taken from xcb's queue without another system call.
        xcb_generic_event_t* wire
            = readSocket ? xcb_poll_for_event(FConnection) : xcb_poll_for_queued_event(FConnection);
        if (readSocket) {
            // xcb reads when it holds no event, and then takes in all there
            // was: the socket counts as looked at either way.
            FSocketEmptyAt = MonotonicTime();
            if (!wire && xcb_connection_has_error(FConnection)) [[unlikely]]
                ReportBrokenConnection();
            readSocket = false;
        }
        if (!wire)
            return false;
        const bool translatable = WireToEvent(FDisplay, *wire, event);
        free(wire);
        if (translatable)
            return true;
    }
}

bool X11Backend::DrainConnection(bool socketReadable)
{
    // Xlib does not read events: xcb keeps them, those read while a reply
    // was awaited among them, where poll() cannot see them but this can.
    XEvent event;
    while (FQueue.Empty()) {
        if (!FHeld.Empty()) {
            event = FHeld.PopFront();
        } else if (!ReadXEvent(event, socketReadable)) {
            return false;
        }
        socketReadable = false;
        Translate(event);
    }
    return true;
}

void X11Backend::Flush()
{
    FFlushNeeded = false;
    // Xlib keeps its requests in a buffer of its own until it flushes; what
    // went out through xcb directly is flushed by xcb. Most waits follow no
    // request at all and cost no system call here.
    const unsigned long next = NextRequest(FDisplay);
    if (next == FRequestAtFlush) {
        xcb_flush(FConnection);
        return;
    }
    // With xcb owning the events, Xlib keeps a note of each request it
    // sends until one of its own waits for a reply takes in the answers;
    // an animation sends many requests and waits for none. A sync now and
    // then (one round trip in a thousand requests) keeps the notes few.
    if (next - FRequestAtSync > kUnansweredRequests) {
        XSync(FDisplay, False);
        FRequestAtSync = NextRequest(FDisplay);
    } else {
        XFlush(FDisplay);
    }
    FRequestAtFlush = NextRequest(FDisplay);
}

bool X11Backend::SocketReadable()
{
    // A loop asks for events many times between two waits; the socket,
    // found empty a moment ago, is looked at again only once a little time
    // has passed (the wait itself always looks).
    const std::chrono::nanoseconds now = MonotonicTime();
    if (now - FSocketEmptyAt < kSocketRecheck)
        return false;
    pollfd fd { ConnectionNumber(FDisplay), POLLIN, 0 };
    // A broken connection counts as readable: reading it lets Xlib report it.
    if (poll(&fd, 1, 0) > 0 && fd.revents != 0)
        return true;
    FSocketEmptyAt = now;
    return false;
}

std::optional<NativeEvent> X11Backend::PollEvent()
{
    if (FQueue.Empty() && !DrainConnection(false) && SocketReadable())
        DrainConnection(true);
    // Assistive technology is answered by a program that never waits too.
    FAccessibility->Poll(FFramePresented);
    // A program may look for events for a long while without waiting (a
    // busy loop that handles its messages); what it drew goes out anyway.
    if (FFlushNeeded || NextRequest(FDisplay) != FRequestAtFlush)
        Flush();
    return Pop();
}

std::optional<NativeEvent> X11Backend::WaitEvent(std::optional<Milliseconds> timeout)
{
    // Every way out with an event leaves the loop and takes it at its one
    // end, and what a wait rarely meets (an error, a wake-up, a broken
    // connection) is handled out of line: a wake-up runs all of this
    // function, so the less of it there is, the fewer memory lines it costs.
    const std::chrono::nanoseconds begun = MonotonicTime();
    bool readable = false;
    for (;;) {
        // Here only what a sleep found readable is read; the queues are
        // looked at once before each sleep, below, after the flush.
        if (readable && DrainConnection(true))
            break;
        readable = false;
        int wait = -1;
        if (timeout) {
            const std::chrono::nanoseconds left = *timeout - (MonotonicTime() - begun);
            if (left.count() <= 0) {
                // What the caller drew before a wait that is already over
                // goes out all the same, and an event that waits is taken.
                Flush();
                if (DrainConnection(false))
                    break;
                return std::nullopt;
            }
            // Rounded up, so 0.4 ms left is a short sleep and not a busy loop.
            wait = int(std::chrono::ceil<Milliseconds>(left).count());
        }
        pollfd fds[3] = { { ConnectionNumber(FDisplay), POLLIN, 0 }, { FWakeFd, POLLIN, 0 },
            FAccessibility->BeforeWait(wait, FFramePresented) };
        // Events can wait in xcb's queue, where poll() cannot see them: those
        // read while xcb wrote (it reads whatever has come in then), while a
        // reply was awaited, or as the bridge started.
        Flush();
        if (DrainConnection(false))
            break;
        const int ready = poll(fds, 3, wait);
        if (ready < 0 && errno != EINTR) [[unlikely]]
            ThrowWaitFailed(errno);
        FAccessibility->AfterWait(fds[2]);
        if (!FQueue.Empty())
            break;
        readable = ready > 0 && (fds[0].revents & POLLIN);
        // A wait that ended without data on the connection (a timer is due,
        // or we were woken) has just looked: the loop that follows need not.
        if (!readable)
            FSocketEmptyAt = MonotonicTime();
        if (ready > 0 && (fds[1].revents & POLLIN)) [[unlikely]] {
            if (TakeWake(readable))
                break;
            return std::nullopt;
        }
        if (ready > 0 && (fds[0].revents & (POLLERR | POLLHUP))) [[unlikely]]
            ReportBrokenConnection();
    }
    return FQueue.PopFront();
}

void X11Backend::ThrowWaitFailed(int error)
{
    throw BackendError(std::string("waiting for X events failed: ") + std::strerror(error));
}

bool X11Backend::TakeWake(bool socketReadable)
{
    std::uint64_t count = 0;
    while (read(FWakeFd, &count, sizeof count) > 0) { }
    if (FEndSignals->TakeRequest()) {
        NativeEvent end;
        end.Type = NativeEvent::Kind::EndRequest;
        Push(end);
    }
    return DrainConnection(socketReadable);
}

void X11Backend::ReportBrokenConnection()
{
    // Let Xlib find the broken connection and report it.
    XSync(FDisplay, False);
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
    if (FDetectableRepeat)
        return false;
    if (FHeld.Empty()) {
        XEvent read {};
        if (!ReadXEvent(read, true))
            return false;
        FHeld.PushBack(read);
    }
    const XEvent& next = FHeld.Front();
    return next.type == KeyPress && next.xkey.keycode == event.keycode && next.xkey.time == event.time
        && next.xkey.window == event.window;
}

atspi::KeyStroke X11Backend::KeyStrokeOf(XKeyEvent& event)
{
    // The symbol and text with the modifiers applied, as a reader names the key.
    char typed[16] = {};
    KeySym keysym = NoSymbol;
    const int length = XLookupString(&event, typed, sizeof typed - 1, &keysym, nullptr);
    const char* name = keysym == NoSymbol ? nullptr : XKeysymToString(keysym);
    const x11::KeyText text
        = x11::DescribeKey(std::string_view(typed, std::size_t(std::max(length, 0))), name ? name : "");
    atspi::KeyStroke key;
    key.Released = event.type == KeyRelease;
    key.KeySym = std::uint32_t(keysym);
    key.KeyCode = event.keycode;
    key.Modifiers = event.state;
    key.Time = std::uint32_t(event.time);
    key.Text = text.Text;
    key.IsText = text.IsText;
    return key;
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
        // A screen reader's commands are keys: it sees every key first, and
        // one it takes never reaches the program.
        if (FAccessibility->Listening() && FAccessibility->FilterKey(KeyStrokeOf(event)))
            return;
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
    if (FAccessibility->Listening() && FAccessibility->FilterKey(KeyStrokeOf(event))) {
        FSwallowedKeys.erase(code);
        FKeysDown.erase(code);
        return;
    }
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
    NoteWindowManagerEvent(event);
    if (TranslateSettingsEvent(event))
        return;
    WindowRecord* record = FindByHandle(event.xany.window);
    if (!record)
        return; // not ours, or a window already closed
    NativeEvent native;
    native.Window = record->Id;

    if (record->Kind == WindowKind::Overlay) {
        switch (event.type) {
        case Expose:
            if (event.xexpose.count == 0 && record->Mapped && record->Image)
                PutImage(*record, { 0, 0, record->Shown.Width, record->Shown.Height });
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
        NotePointer(event.xbutton.x_root, event.xbutton.y_root);
        native.Type = event.type == ButtonPress ? NativeEvent::Kind::ButtonDown : NativeEvent::Kind::ButtonUp;
        native.Button = int(event.xbutton.button);
        native.Position = { event.xbutton.x, event.xbutton.y };
        native.ScreenPosition = { event.xbutton.x_root, event.xbutton.y_root };
        native.Modifiers = x11::ModifiersFromState(event.xbutton.state);
        Push(native);
        return;
    case MotionNotify:
        NotePointer(event.xmotion.x_root, event.xmotion.y_root);
        native.Type = NativeEvent::Kind::PointerMove;
        native.Position = { event.xmotion.x, event.xmotion.y };
        native.ScreenPosition = { event.xmotion.x_root, event.xmotion.y_root };
        native.Modifiers = x11::ModifiersFromState(event.xmotion.state);
        Push(native);
        return;
    case EnterNotify:
        NotePointer(event.xcrossing.x_root, event.xcrossing.y_root);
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
        // Any leave, whatever its kind, means moves may no longer reach us.
        FPointerSeen.reset();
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
        if (event.xunmap.window == record->Handle) {
            record->Mapped = false;
            FPointerSeen.reset();
        }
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
        FPointerSeen.reset();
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

} // namespace backend::x11
