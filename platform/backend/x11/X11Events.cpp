// SPDX-License-Identifier: MIT

#include "platform/backend/x11/X11BackendInternal.h"

#include "platform/backend/atspi/Service.h"
#include "platform/backend/keys/KeyTable.h"

#include <poll.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

// The event loop, and turning X events into the backend's events in one
// place. A wait flushes once, polls the connection, the wake-up descriptor
// and the accessibility bus once, and reads the connection once; a look
// without waiting does the same with a poll that does not wait.

namespace backend::x11 {

namespace {

constexpr unsigned kFirstPointerButton = 1;
constexpr unsigned kLastPointerButton = 3; // 4 to 7 are the wheel

constexpr unsigned kMod2Mask = XCB_MOD_MASK_2; // NumLock

// How many looks for events without a wait, after a wait, go without a poll
// of the socket and the accessibility bus. One turn of a message loop looks a
// dozen times between two waits, and the wait that ends the turn polls first.
// A program that never waits polls on every look, so its input is never held
// back; one that runs a long loop of looks after a wait is held back for
// these few looks at most.
constexpr int kLooksSkippedAfterWait = 15;

bool TestKey(const std::uint64_t (&set)[4], std::uint8_t code)
{
    return (set[code >> 6] >> (code & 63)) & 1;
}

// Sets the key's bit; whether it was set before.
bool SetKey(std::uint64_t (&set)[4], std::uint8_t code)
{
    const bool was = TestKey(set, code);
    set[code >> 6] |= std::uint64_t(1) << (code & 63);
    return was;
}

// Clears the key's bit; whether it was set.
bool ClearKey(std::uint64_t (&set)[4], std::uint8_t code)
{
    const bool was = TestKey(set, code);
    set[code >> 6] &= ~(std::uint64_t(1) << (code & 63));
    return was;
}

std::chrono::nanoseconds MonotonicTime()
{
    timespec now {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
}

[[noreturn]] void ThrowWaitFailed(int error)
{
    throw BackendError(std::string("waiting for X events failed: ") + std::strerror(error));
}

// The window an event is about, as the backend looks its record up; 0 for
// events it does not translate.
xcb_window_t WindowOf(const xcb_generic_event_t& event)
{
    switch (event.response_type & 0x7F) {
    case XCB_KEY_PRESS:
    case XCB_KEY_RELEASE:
    case XCB_BUTTON_PRESS:
    case XCB_BUTTON_RELEASE:
    case XCB_MOTION_NOTIFY:
        return reinterpret_cast<const xcb_key_press_event_t&>(event).event;
    case XCB_ENTER_NOTIFY:
    case XCB_LEAVE_NOTIFY:
        return reinterpret_cast<const xcb_enter_notify_event_t&>(event).event;
    case XCB_FOCUS_IN:
    case XCB_FOCUS_OUT:
        return reinterpret_cast<const xcb_focus_in_event_t&>(event).event;
    case XCB_EXPOSE:
        return reinterpret_cast<const xcb_expose_event_t&>(event).window;
    case XCB_CONFIGURE_NOTIFY:
        return reinterpret_cast<const xcb_configure_notify_event_t&>(event).event;
    case XCB_REPARENT_NOTIFY:
        return reinterpret_cast<const xcb_reparent_notify_event_t&>(event).event;
    case XCB_MAP_NOTIFY:
        return reinterpret_cast<const xcb_map_notify_event_t&>(event).event;
    case XCB_UNMAP_NOTIFY:
        return reinterpret_cast<const xcb_unmap_notify_event_t&>(event).event;
    case XCB_DESTROY_NOTIFY:
        return reinterpret_cast<const xcb_destroy_notify_event_t&>(event).event;
    case XCB_PROPERTY_NOTIFY:
        return reinterpret_cast<const xcb_property_notify_event_t&>(event).window;
    case XCB_CLIENT_MESSAGE:
        return reinterpret_cast<const xcb_client_message_event_t&>(event).window;
    default:
        return 0;
    }
}

} // namespace

bool X11Backend::Drain()
{
    while (FQueue.Empty()) {
        const EventPtr event = FConnection.Next();
        if (!event)
            return false;
        Translate(*event);
    }
    return true;
}

std::optional<NativeEvent> X11Backend::PollEvent()
{
    if (FQueue.Empty() && !Drain() && FLooksToSkip > 0) {
        // A message loop asks many times in the turn a wait began; the
        // socket, read by that wait, is looked at again after a few asks
        // (counted, not timed), and always by the next wait.
        --FLooksToSkip;
        FConnection.Flush();
    } else if (FQueue.Empty() && !Drain()) {
        // One look at the connection and at the accessibility bus: a program
        // that never waits still gets its events and answers assistive
        // technology.
        int wait = 0;
        pollfd fds[2] = { { FConnection.Descriptor(), POLLIN, 0 }, FAccessibility->Prepare(wait, FFramePresented) };
        // What the program drew goes out even if it never waits.
        FConnection.Flush();
        const int ready = poll(fds, 2, 0);
        if (ready > 0 && fds[0].revents != 0) {
            FConnection.Read();
            Drain();
        }
        FAccessibility->Serve(fds[1]);
    }
    if (FQueue.Empty())
        return std::nullopt;
    return FQueue.PopFront();
}

std::optional<NativeEvent> X11Backend::WaitEvent(std::optional<Milliseconds> timeout)
{
    FLooksToSkip = kLooksSkippedAfterWait;
    const std::chrono::nanoseconds begun = MonotonicTime();
    for (;;) {
        // Events can wait where poll() cannot see them: held, or queued in
        // xcb while a reply was awaited.
        if (Drain())
            break;
        int wait = -1;
        if (timeout) {
            const std::chrono::nanoseconds left = *timeout - (MonotonicTime() - begun);
            if (left.count() <= 0) {
                // What the caller drew before a wait that is already over
                // goes out all the same.
                FConnection.Flush();
                return std::nullopt;
            }
            // Rounded up, so 0.4 ms left is a short sleep and not a busy loop.
            wait = int(std::chrono::ceil<Milliseconds>(left).count());
        }
        pollfd fds[3] = { { FConnection.Descriptor(), POLLIN, 0 }, { FWakeFd, POLLIN, 0 },
            FAccessibility->Prepare(wait, FFramePresented) };
        // The one flush before the wait. Writing may have read events too.
        FConnection.Flush();
        if (Drain())
            break;
        const int ready = poll(fds, 3, wait);
        if (ready < 0) {
            if (errno != EINTR) [[unlikely]]
                ThrowWaitFailed(errno);
            continue;
        }
        FAccessibility->Serve(fds[2]);
        // A broken connection counts as readable: the read finds it broken.
        if (ready > 0 && fds[0].revents != 0)
            FConnection.Read();
        if (ready > 0 && (fds[1].revents & POLLIN)) [[unlikely]] {
            TakeWake();
            if (Drain())
                break;
            return std::nullopt;
        }
        if (!FQueue.Empty())
            break;
    }
    return FQueue.PopFront();
}

void X11Backend::TakeWake()
{
    std::uint64_t count = 0;
    while (read(FWakeFd, &count, sizeof count) > 0) { }
    if (FEndSignals->TakeRequest()) {
        NativeEvent end;
        end.Type = NativeEvent::Kind::EndRequest;
        Push(end);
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

bool X11Backend::IsAutoRepeatRelease(const xcb_key_press_event_t& event)
{
    // Without detectable auto-repeat the server sends a release and a press
    // with the same time for every repeat.
    if (FKeyboard.DetectableRepeat())
        return false;
    const xcb_generic_event_t* next = FConnection.Peek(true);
    if (!next || (next->response_type & 0x7F) != XCB_KEY_PRESS)
        return false;
    const auto& press = reinterpret_cast<const xcb_key_press_event_t&>(*next);
    return press.detail == event.detail && press.time == event.time && press.event == event.event;
}

atspi::KeyStroke X11Backend::KeyStrokeOf(const xcb_key_press_event_t& event, bool press)
{
    // The symbol and text with the modifiers applied, as a reader names the key.
    const Keyboard::Typed typed = FKeyboard.Describe(event.detail);
    const keys::KeyText text = keys::DescribeKey(typed.Text, typed.Name);
    atspi::KeyStroke key;
    key.Released = !press;
    key.KeySym = typed.Keysym;
    key.KeyCode = event.detail;
    key.Modifiers = event.state;
    key.Time = event.time;
    key.Text = text.Text;
    key.IsText = text.IsText;
    return key;
}

void X11Backend::TranslateKey(const xcb_key_press_event_t& event, bool press, FrameRecord& frame)
{
    // The unshifted symbol names the key itself, as a virtual-key code does;
    // only the keypad depends on NumLock.
    const std::uint32_t keysym = FKeyboard.UnshiftedKeysym(event.detail, (event.state & kMod2Mask) != 0);
    const KeyTranslation key = x11::TranslateKey(keysym, event.state);
    const std::uint8_t code = event.detail;
    NativeEvent native;
    native.Window = frame.Id;
    native.Position = { event.event_x, event.event_y };
    native.ScreenPosition = { event.root_x, event.root_y };
    native.Modifiers = key.Modifiers;
    native.VirtualKey = key.VirtualKey;

    if (press) {
        // A screen reader's commands are keys: it sees every key first, and
        // one it takes never reaches the program.
        if (FAccessibility->Listening() && FAccessibility->FilterKey(KeyStrokeOf(event, true)))
            return;
        if (TestKey(FSwallowedKeys, code))
            return;
        // Without a window manager Alt+F4 reaches us; it means "close" here
        // as it does under any window manager.
        if (keys::IsF4(keysym) && (key.Modifiers & modifier::Alt)) {
            SetKey(FSwallowedKeys, code);
            native.Type = NativeEvent::Kind::CloseRequest;
            native.VirtualKey = 0;
            Push(native);
            return;
        }
        if (key.VirtualKey == 0)
            return;
        native.Type = NativeEvent::Kind::KeyDown;
        native.Repeat = SetKey(FKeysDown, code);
        Push(native);
        return;
    }
    if (IsAutoRepeatRelease(event))
        return;
    if (FAccessibility->Listening() && FAccessibility->FilterKey(KeyStrokeOf(event, false))) {
        ClearKey(FSwallowedKeys, code);
        ClearKey(FKeysDown, code);
        return;
    }
    if (ClearKey(FSwallowedKeys, code))
        return;
    ClearKey(FKeysDown, code);
    if (key.VirtualKey == 0)
        return;
    native.Type = NativeEvent::Kind::KeyUp;
    Push(native);
}

void X11Backend::Translate(const xcb_generic_event_t& event)
{
    if (FKeyboard.Handle(event))
        return;
    FWindowManager.Note(event);
    switch (FSettings.Handle(event)) {
    case SettingsWatcher::Outcome::NotOurs:
        break;
    case SettingsWatcher::Outcome::Changed: {
        NativeEvent native;
        native.Type = NativeEvent::Kind::SettingsChanged;
        Push(native);
        return;
    }
    case SettingsWatcher::Outcome::Handled:
        return;
    }
    const xcb_window_t handle = WindowOf(event);
    const WindowTable::Entry* entry = handle ? FWindows.FindHandle(handle) : nullptr;
    if (!entry)
        return; // not ours, or a window already closed
    if (entry->Frame) {
        TranslateFrameEvent(event, *entry->Frame);
        return;
    }
    OverlayRecord& overlay = *entry->Overlay;
    switch (event.response_type & 0x7F) {
    case XCB_EXPOSE:
        if (reinterpret_cast<const xcb_expose_event_t&>(event).count == 0 && overlay.Mapped && overlay.Image)
            PutOverlay(overlay);
        return;
    case XCB_DESTROY_NOTIFY: {
        if (reinterpret_cast<const xcb_destroy_notify_event_t&>(event).window != overlay.Handle)
            return;
        overlay.Alive = false;
        overlay.Mapped = false;
        NativeEvent native;
        native.Type = NativeEvent::Kind::Destroyed;
        native.Window = overlay.Id;
        Push(native);
        return;
    }
    default:
        return;
    }
}

void X11Backend::TranslateFrameEvent(const xcb_generic_event_t& event, FrameRecord& frame)
{
    NativeEvent native;
    native.Window = frame.Id;
    switch (event.response_type & 0x7F) {
    case XCB_KEY_PRESS:
    case XCB_KEY_RELEASE:
        TranslateKey(reinterpret_cast<const xcb_key_press_event_t&>(event),
            (event.response_type & 0x7F) == XCB_KEY_PRESS, frame);
        return;
    case XCB_BUTTON_PRESS:
    case XCB_BUTTON_RELEASE: {
        const auto& button = reinterpret_cast<const xcb_button_press_event_t&>(event);
        if (button.detail < kFirstPointerButton || button.detail > kLastPointerButton)
            return;
        NotePointer(button.root_x, button.root_y);
        native.Type = (event.response_type & 0x7F) == XCB_BUTTON_PRESS ? NativeEvent::Kind::ButtonDown
                                                                       : NativeEvent::Kind::ButtonUp;
        native.Button = int(button.detail);
        native.Position = { button.event_x, button.event_y };
        native.ScreenPosition = { button.root_x, button.root_y };
        native.Modifiers = ModifiersFromState(button.state);
        Push(native);
        return;
    }
    case XCB_MOTION_NOTIFY: {
        const auto& motion = reinterpret_cast<const xcb_motion_notify_event_t&>(event);
        NotePointer(motion.root_x, motion.root_y);
        native.Type = NativeEvent::Kind::PointerMove;
        native.Position = { motion.event_x, motion.event_y };
        native.ScreenPosition = { motion.root_x, motion.root_y };
        native.Modifiers = ModifiersFromState(motion.state);
        Push(native);
        return;
    }
    case XCB_ENTER_NOTIFY: {
        const auto& crossing = reinterpret_cast<const xcb_enter_notify_event_t&>(event);
        NotePointer(crossing.root_x, crossing.root_y);
        if (!IsPointerCrossing(crossing.detail))
            return;
        // The pointer can arrive without moving (a window above went away),
        // so the arrival itself counts as a move.
        frame.PointerInside = true;
        native.Type = NativeEvent::Kind::PointerMove;
        native.Position = { crossing.event_x, crossing.event_y };
        native.ScreenPosition = { crossing.root_x, crossing.root_y };
        native.Modifiers = ModifiersFromState(crossing.state);
        Push(native);
        return;
    }
    case XCB_LEAVE_NOTIFY: {
        const auto& crossing = reinterpret_cast<const xcb_leave_notify_event_t&>(event);
        // Any leave, whatever its kind, means moves may no longer reach us.
        FPointerSeen.reset();
        // A drag that ends outside gives two leaves (when the pointer goes
        // and when the button's grab ends); the window hears about it once.
        if (!IsPointerCrossing(crossing.detail) || !frame.PointerInside)
            return;
        frame.PointerInside = false;
        native.Type = NativeEvent::Kind::PointerLeave;
        native.Position = { crossing.event_x, crossing.event_y };
        native.ScreenPosition = { crossing.root_x, crossing.root_y };
        Push(native);
        return;
    }
    case XCB_FOCUS_IN:
    case XCB_FOCUS_OUT: {
        const auto& focus = reinterpret_cast<const xcb_focus_in_event_t&>(event);
        if (!IsFocusChange(focus.mode, focus.detail))
            return;
        const bool focused = (event.response_type & 0x7F) == XCB_FOCUS_IN;
        if (focused == frame.Focused)
            return;
        frame.Focused = focused;
        // Keys released while another window had the focus never reach us.
        if (!focused)
            std::fill(std::begin(FKeysDown), std::end(FKeysDown), 0);
        native.Type = focused ? NativeEvent::Kind::FocusIn : NativeEvent::Kind::FocusOut;
        Push(native);
        return;
    }
    case XCB_EXPOSE: {
        const auto& expose = reinterpret_cast<const xcb_expose_event_t&>(event);
        const gfx::Rect part { expose.x, expose.y, expose.width, expose.height };
        frame.PendingExpose = gfx::Union(frame.PendingExpose, part);
        if (expose.count > 0)
            return;
        native.Type = NativeEvent::Kind::Expose;
        native.Area = frame.PendingExpose;
        frame.PendingExpose = {};
        Push(native);
        return;
    }
    case XCB_CONFIGURE_NOTIFY:
        if (reinterpret_cast<const xcb_configure_notify_event_t&>(event).window == frame.Handle)
            UpdateFrameBounds(frame);
        return;
    case XCB_REPARENT_NOTIFY:
        if (reinterpret_cast<const xcb_reparent_notify_event_t&>(event).window == frame.Handle)
            UpdateFrameBounds(frame);
        return;
    case XCB_MAP_NOTIFY:
        if (reinterpret_cast<const xcb_map_notify_event_t&>(event).window != frame.Handle)
            return;
        frame.Mapped = true;
        UpdateFrameBounds(frame);
        // With no window manager nobody gives a new window the focus, and
        // keys would go to whatever lies under the pointer.
        if (frame.ActivateOnMap && !HasWindowManager())
            xcb_set_input_focus(FConnection.Xcb(), XCB_INPUT_FOCUS_PARENT, frame.Handle, XCB_CURRENT_TIME);
        frame.ActivateOnMap = false;
        return;
    case XCB_UNMAP_NOTIFY:
        if (reinterpret_cast<const xcb_unmap_notify_event_t&>(event).window == frame.Handle) {
            frame.Mapped = false;
            FPointerSeen.reset();
        }
        return;
    case XCB_PROPERTY_NOTIFY: {
        const auto& property = reinterpret_cast<const xcb_property_notify_event_t&>(event);
        if (property.atom == FAtoms.WmState)
            UpdateWmState(frame);
        else if (property.atom == FAtoms.NetFrameExtents)
            frame.Extents = ReadFrameExtents(frame.Handle);
        return;
    }
    case XCB_DESTROY_NOTIFY:
        if (reinterpret_cast<const xcb_destroy_notify_event_t&>(event).window != frame.Handle)
            return;
        // Destroyed from outside: no request may name it any more.
        frame.Alive = false;
        FPointerSeen.reset();
        frame.Mapped = false;
        native.Type = NativeEvent::Kind::Destroyed;
        Push(native);
        return;
    case XCB_CLIENT_MESSAGE: {
        const auto& message = reinterpret_cast<const xcb_client_message_event_t&>(event);
        if (message.type != FAtoms.WmProtocols || message.format != 32)
            return;
        if (message.data.data32[0] == FAtoms.WmDeleteWindow) {
            native.Type = NativeEvent::Kind::CloseRequest;
            Push(native);
        } else if (message.data.data32[0] == FAtoms.NetWmPing) {
            // Answer the window manager's "are you alive?" unchanged but for
            // the window, so it never offers to kill us.
            xcb_client_message_event_t reply = message;
            reply.response_type = XCB_CLIENT_MESSAGE;
            reply.window = FConnection.Root();
            xcb_send_event(FConnection.Xcb(), 0, FConnection.Root(),
                XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                reinterpret_cast<const char*>(&reply));
        }
        return;
    }
    default:
        return;
    }
}

} // namespace backend::x11
