// SPDX-License-Identifier: MIT

// The desktop's side of messages: sending them to window procedures, the
// default procedure, the loop that takes them (posted, input, quit, paint,
// timer), and the routing of backend events to the parts that turn them
// into messages.

#include "platform/window/Desktop.h"

#include "platform/backend/Keys.h"
#include "platform/window/Messages.h"
#include "platform/window/Styles.h"

#include <algorithm>

namespace wnd {

// Carries messages both ways: from the queue, the painter and the timers out to window procedures,
// and from backend events in to the input, paint and lifetime code that turns them into messages.
// Get repeats Peek until it yields something and sleeps in the backend between tries; Dispatch
// then passes the message to Send, which reaches the window's procedure through Call, with
// DefaultProcedure standing in where a window has none. Handlers run inside Send and may destroy
// the window, so code that goes on after one looks the handle up again instead of trusting its
// record pointer.
std::intptr_t Desktop::Send(Handle window, std::uint32_t id, std::uintptr_t wParam, std::intptr_t lParam)
{
    const Window* record = Require(window);
    if (!record)
        return 0;
    return Call(record->WindowProcedure, window, id, wParam, lParam);
}

// FCaller, when set, makes the call in place of the direct one and is given the procedure as its
// first argument. It is not consulted for a window without a procedure.
std::intptr_t Desktop::Call(
    Procedure procedure, Handle window, std::uint32_t id, std::uintptr_t wParam, std::intptr_t lParam)
{
    if (!procedure)
        return DefaultProcedure(window, id, wParam, lParam);
    if (FCaller)
        return FCaller(procedure, window, id, wParam, lParam);
    return procedure(window, id, wParam, lParam);
}

// ---------------------------------------------------------------- default handling

std::intptr_t Desktop::DefaultProcedure(Handle window, std::uint32_t id, std::uintptr_t wParam, std::intptr_t lParam)
{
    switch (id) {
    // By the Windows convention a zero answer here refuses the new window, so the default has to
    // be nonzero.
    case msg::NonClientCreate:
        return 1;
    case msg::Close:
        DestroyWindow(window);
        return 0;
    case msg::SystemKeyDown:
        // With no focus a plain F4 also arrives as a system key, so bit 29, set while Alt is held,
        // is what tells Alt+F4 apart.
        if (wParam == backend::key::F4 && (lParam & (1 << 29))) { // Alt+F4
            // The key went to the focused window, which may be a child; the command belongs to its
            // top-level window.
            const Handle root = Root(window);
            if (root != Handle::None)
                Send(root, msg::SystemCommand, system_command::Close, 0);
        }
        return 0;
    case msg::SystemCommand:
        // The low four bits are not part of the command: 0xF063 & 0xFFF0 gives 0xF060.
        switch (wParam & 0xFFF0) {
        case system_command::Close:
            // Going through msg::Close lets the window's own procedure answer first; only the
            // default handling of that message destroys the window.
            Send(window, msg::Close, 0, 0);
            break;
        case system_command::Minimize:
            ShowWindow(window, ShowCommand::Minimize);
            break;
        case system_command::Restore:
            ShowWindow(window, ShowCommand::Restore);
            break;
        default:
            break;
        }
        return 0;
    // A window that does not paint must still be marked valid, or Peek would find it dirty again
    // and keep handing out paint messages.
    case msg::Paint:
        Validate(window, std::nullopt);
        return 0;
    case msg::Activate:
        // The low word says how the window is activated, the high word whether it is minimized. A
        // wParam of 0x10001 has high word 1, so a minimized window does not take the focus.
        if ((wParam & 0xFFFF) != activation::Inactive && (wParam >> 16) == 0)
            SetFocus(window);
        return 0;
    // A null pointer sets an empty text.
    case msg::SetText: {
        const char* text = reinterpret_cast<const char*>(lParam);
        return SetText(window, text ? std::string_view(text) : std::string_view()) ? 1 : 0;
    }
    case msg::GetText: {
        const Window* record = Find(window);
        char* buffer = reinterpret_cast<char*>(lParam);
        if (!record || !buffer || wParam == 0)
            return 0;
        // wParam is the buffer's size with the terminator: a text of 10 characters and a wParam of
        // 4 copy min(10, 3) = 3 characters, put the terminator at index 3 and return 3. Zero was
        // refused above because wParam - 1 would wrap around.
        const std::size_t count = std::min<std::size_t>(record->Text.size(), wParam - 1);
        std::copy_n(record->Text.data(), count, buffer);
        buffer[count] = '\0';
        return std::intptr_t(count);
    }
    // The terminator is not counted, so a buffer for GetText needs one more than this.
    case msg::GetTextLength: {
        const Window* record = Find(window);
        return record ? std::intptr_t(record->Text.size()) : 0;
    }
    case msg::MouseActivate:
        return 1; // activate
    case msg::NonClientHitTest:
        return 1; // the client area: we have no other
    case msg::NonClientActivate:
        return 1;
    default:
        return 0;
    }
}

// ---------------------------------------------------------------- the loop

bool Desktop::Post(Handle window, std::uint32_t id, std::uintptr_t wParam, std::intptr_t lParam)
{
    // None is allowed and makes a message for no window: the loop can take it, but Dispatch
    // ignores it.
    if (window != Handle::None && !Require(window))
        return false;
    // Time and pointer position are those of the posting, not of the moment the message is taken.
    FQueue.Post(Message { window, id, wParam, lParam, Now(), CursorPosition() });
    return true;
}

void Desktop::PostQuit(int exitCode)
{
    FQueue.PostQuit(exitCode);
}

std::optional<Message> Desktop::Peek(const MessageFilter& filter, Removal removal)
{
    // Events that have already arrived become messages before the queue is looked at.
    PumpBackend();
    // The order of the steps is the priority: queued messages, then quit, then paint, then timers.
    // A quit thus waits for queued messages that match the filter, and a timer for pending paints.
    if (auto message = FQueue.TakeQueued(filter, removal)) {
        // Only input really taken moves the modifier state that KeyState reports; a look with
        // Removal::Keep leaves it alone.
        if (removal == Removal::Remove && message->IsInput)
            FInput.NoteHandled(*message);
        return message;
    }
    // Like Windows, a pending quit is seen whatever the filter asks for.
    if (auto quit = FQueue.TakeQuit(removal, CursorPosition()))
        return quit;
    // The paint message is made up here from the painter's state and never queued, so the removal
    // mode has no bearing on it.
    if (const Handle dirty = FPainter.NextToPaint(filter); dirty != Handle::None)
        return Message { dirty, msg::Paint, 0, 0, Now(), CursorPosition() };
    if (auto timer = FQueue.TakeTimer(filter, removal, CursorPosition()))
        return timer;
    // Nothing to hand out: whatever was painted goes to the screen now, so the
    // program never idles with pixels that only exist in a back buffer, and
    // assistive technology hears of what changed.
    FPainter.PresentPending();
    PublishAccessible();
    return std::nullopt;
}

Message Desktop::Get(const MessageFilter& filter)
{
    for (;;) {
        if (auto message = Peek(filter, Removal::Remove))
            return *message;
        // Sleeps no longer than until the next timer. No event means the wait ran out, and the
        // next Peek looks for the timer; an event is translated first, so that Peek can find what
        // it produced.
        if (auto event = FBackend.WaitEvent(FQueue.TimeToNextTimer()))
            Translate(*event);
    }
}

// Returns at once when a message is there, and leaves it in place. Otherwise it waits only once,
// so it can return with nothing to take, as when the event produced no message.
void Desktop::Wait()
{
    if (Peek(MessageFilter {}, Removal::Keep))
        return;
    if (auto event = FBackend.WaitEvent(FQueue.TimeToNextTimer()))
        Translate(*event);
}

std::intptr_t Desktop::Dispatch(const Message& message)
{
    if (message.Window == Handle::None)
        return 0;
    // A queued message can outlive its window; it is dropped here before Send is reached.
    if (!Find(message.Window))
        return 0;
    return Send(message.Window, message.Id, message.WParam, message.LParam);
}

std::uintptr_t Desktop::SetTimer(Handle window, std::uintptr_t id, unsigned milliseconds, std::intptr_t callback)
{
    // As in Post, None is accepted and any other handle must name a window.
    if (window != Handle::None && !Require(window))
        return 0;
    return FQueue.SetTimer(window, id, milliseconds, callback);
}

bool Desktop::KillTimer(Handle window, std::uintptr_t id)
{
    if (window != Handle::None && !Require(window))
        return false;
    return FQueue.KillTimer(window, id);
}

// ---------------------------------------------------------------- backend events

void Desktop::Translate(const backend::NativeEvent& event)
{
    using Kind = backend::NativeEvent::Kind;
    switch (event.Type) {
    case Kind::PointerMove:
        FInput.TranslatePointer(event);
        return;
    case Kind::ButtonDown:
    case Kind::ButtonUp:
        FInput.TranslateButton(event);
        return;
    case Kind::PointerLeave:
        FInput.TranslateLeave(event);
        return;
    case Kind::KeyDown:
    case Kind::KeyUp:
        FInput.TranslateKey(event);
        return;
    case Kind::FocusIn:
    case Kind::FocusOut:
        FInput.TranslateFocus(event);
        return;
    case Kind::CloseRequest:
        FInput.TranslateClose(event);
        return;
    case Kind::Expose:
        if (const Window* top = Find(WindowOfNative(event.Window)))
            FPainter.Expose(*top, event.Area);
        return;
    case Kind::Moved:
        TranslateMoved(event);
        return;
    case Kind::Minimized:
        // A repeated event stops at the flag. The handle is copied first because Deactivate sends
        // a message whose handler may destroy the window and its record; 1u << 16 marks the window
        // as minimized in that message.
        if (Window* top = Find(WindowOfNative(event.Window)); top && !top->Top->Minimized) {
            const Handle handle = top->Self;
            top->Top->Minimized = true;
            FInput.Deactivate(handle, activation::Inactive | (1u << 16));
            if (Find(handle))
                Send(handle, msg::Size, size_kind::Minimized, 0);
        }
        return;
    case Kind::Restored:
        // Minimizing left Bounds as they were, so they still give the size to report.
        if (Window* top = Find(WindowOfNative(event.Window)); top && top->Top->Minimized) {
            top->Top->Minimized = false;
            Send(top->Self, msg::Size, size_kind::Restored, msg::PackPoint(top->Bounds.Width, top->Bounds.Height));
        }
        return;
    case Kind::Destroyed:
        if (Window* top = Find(WindowOfNative(event.Window))) {
            // Both flags are set before DestroyWindow so that it finds them when it deals with the
            // native window, which is already gone.
            top->Top->ClosedOutside = true;
            top->Top->NativeShown = false;
            DestroyWindow(top->Self);
        }
        return;
    case Kind::SettingsChanged:
        ApplySettings(FBackend.Settings(), true);
        return;
    case Kind::AccessibilityStarted:
    case Kind::AccessibilityStopped:
    case Kind::AccessibleAction:
    case Kind::AccessibleFocus:
        TranslateAccessible(event);
        return;
    case Kind::EndRequest:
        FInput.TranslateEnd();
        return;
    }
}

void Desktop::PumpBackend()
{
    // Runs until the backend has nothing more, so one call may queue many messages.
    while (auto event = FBackend.PollEvent())
        Translate(*event);
}

void Desktop::TranslateMoved(const backend::NativeEvent& event)
{
    Window* top = Find(WindowOfNative(event.Window));
    if (!top)
        return;
    // Kept apart from the record, which the handler of the Move message below may destroy.
    const Handle handle = top->Self;
    const gfx::Rect old = top->Bounds;
    const gfx::Rect area = event.Area;
    const bool moved = area.Origin() != old.Origin();
    const bool resized = area.Width != old.Width || area.Height != old.Height;
    // An event that repeats the known bounds sends nothing.
    if (!moved && !resized)
        return;
    // Bounds change before any message goes out, so a handler that asks for them sees the new
    // position.
    top->Bounds.X = area.X;
    top->Bounds.Y = area.Y;
    if (resized && !(top->ExStyle & ex_style::Layered) && area.Width >= 0 && area.Height >= 0
        && area.Width <= gfx::Bitmap::kMaxDimension && area.Height <= gfx::Bitmap::kMaxDimension) {
        top->Bounds.Width = area.Width;
        top->Bounds.Height = area.Height;
        FPainter.FrameResized(*top);
    }
    if (moved)
        Send(handle, msg::Move, 0, msg::PackPoint(area.X, area.Y));
    // The Move handler may have destroyed the window.
    if (resized && Find(handle))
        Send(handle, msg::Size, size_kind::Restored, msg::PackPoint(area.Width, area.Height));
}

} // namespace wnd
