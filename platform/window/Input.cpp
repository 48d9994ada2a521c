// SPDX-License-Identifier: MIT

#include "platform/window/Input.h"

#include "platform/backend/Keys.h"
#include "platform/window/Error.h"
#include "platform/window/MessageQueue.h"
#include "platform/window/Messages.h"
#include "platform/window/Styles.h"
#include "platform/window/WindowTable.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

namespace wnd {

namespace {

// Turns backend pointer, key, focus and close events into queued messages and keeps the state they
// depend on: focus, active window, capture, hover, leave tracking, buttons and keys. A pointer
// event first updates cursor, modifiers and hover, then goes to the capture window or, without
// one, to the hovered window. Input passes through the queue, but changes of focus, activation and
// capture are sent at once, and their handlers may call back in, change the same state or destroy
// windows. State is therefore written before such a send, and what is needed afterwards is checked
// again.
constexpr unsigned kLeftButton = 1;
constexpr unsigned kMiddleButton = 2;
constexpr unsigned kRightButton = 4;

// The backend counts left, middle, right as 1, 2, 3. Other buttons give 0, which TranslateButton
// drops.
unsigned ButtonBit(int button)
{
    switch (button) {
    case 1:
        return kLeftButton;
    case 2:
        return kMiddleButton;
    case 3:
        return kRightButton;
    default:
        return 0;
    }
}

// The default case stands for the right button: ButtonBit yields no fourth bit, and 0 is turned
// away before this is called.
std::uint32_t ButtonMessage(unsigned bit, bool down)
{
    switch (bit) {
    case kLeftButton:
        return down ? msg::LeftButtonDown : msg::LeftButtonUp;
    case kMiddleButton:
        return down ? msg::MiddleButtonDown : msg::MiddleButtonUp;
    default:
        return down ? msg::RightButtonDown : msg::RightButtonUp;
    }
}

std::uint32_t DoubleClickMessage(unsigned bit)
{
    switch (bit) {
    case kLeftButton:
        return msg::LeftButtonDoubleClick;
    case kMiddleButton:
        return msg::MiddleButtonDoubleClick;
    default:
        return msg::RightButtonDoubleClick;
    }
}

// Key-message lParam: repeat count 1, bit 29 Alt held (system keys), bit 30
// the key was down before, bit 31 the key is going up.
std::intptr_t KeyParameter(bool altHeld, bool wasDown, bool goingUp)
{
    // A first press with Alt held gives 1 | 1 << 29 = 0x20000001; a release without Alt, which
    // also counts as down before, gives 0xC0000001.
    std::uint32_t value = 1;
    if (altHeld)
        value |= 1u << 29;
    if (wasDown)
        value |= 1u << 30;
    if (goingUp)
        value |= 1u << 31;
    // The value is unsigned until here, so where intptr_t has 64 bits a release stays positive
    // instead of having bit 31 spread upwards.
    return std::intptr_t(value);
}

} // namespace

Input::Input(WindowTable& table, MessageQueue& queue, backend::Backend& backend, Sender send)
    : FTable(table)
    , FQueue(queue)
    , FBackend(backend)
    , FSend(std::move(send))
{
}

// ---------------------------------------------------------------- backend events

void Input::TranslatePointer(const backend::NativeEvent& event)
{
    const Handle topLevel = FTable.WindowOfNative(event.Window);
    if (topLevel == Handle::None)
        return;
    const Window* top = FTable.Find(topLevel);
    // Stored even if no window gets the move, because later messages are stamped with FCursor.
    FCursor = event.ScreenPosition;
    SetModifiers(event.Modifiers);
    const bool inside = gfx::Rect { 0, 0, top->Bounds.Width, top->Bounds.Height }.Contains(event.Position);
    // Must come before the target is chosen, since it refreshes FHover.
    PointerAt(topLevel, event.Position, inside);

    // Nothing holds the pointer but an explicit capture: without one, the
    // window under the pointer gets the move, as on Windows.
    const Handle target = FCapture != Handle::None ? FCapture : FHover;
    const Window* record = FTable.Find(target);
    if (!record)
        return;
    // A capture gets the move whether or not its window is enabled; without one, a disabled window
    // or ancestor swallows it.
    if (FCapture == Handle::None && !FTable.AncestorsEnabled(*record))
        return;
    // Worked out from the screen position, because the target can be a child or, under capture,
    // belong to another top-level window than the event.
    const auto client = FTable.ScreenToClient(target, FCursor);
    QueueInput(target, msg::MouseMove, MouseFlags(), msg::PackPoint(client->X, client->Y));
}

void Input::TranslateButton(const backend::NativeEvent& event)
{
    const unsigned bit = ButtonBit(event.Button);
    const Handle topLevel = FTable.WindowOfNative(event.Window);
    if (bit == 0 || topLevel == Handle::None)
        return;
    const bool down = event.Type == backend::NativeEvent::Kind::ButtonDown;
    const Window* top = FTable.Find(topLevel);
    FCursor = event.ScreenPosition;
    SetModifiers(event.Modifiers);
    const bool inside = gfx::Rect { 0, 0, top->Bounds.Width, top->Bounds.Height }.Contains(event.Position);
    // A button event can come without a move before it, so the hover is brought up to date here
    // too.
    PointerAt(topLevel, event.Position, inside);

    // Changed before MouseFlags is read below: a press message counts its own button as down, a
    // release message does not.
    if (down)
        FButtons |= bit;
    else
        FButtons &= ~bit;
    // As on Windows, a press holds nothing by itself: the window that wants
    // the release wherever the pointer is takes the capture. Without one the
    // button goes to the window under the pointer, or, off every window of
    // the program, nowhere.
    const Handle target = FCapture != Handle::None ? FCapture : FHover;
    const Window* record = FTable.Find(target);
    if (!record)
        return;
    if (FCapture == Handle::None && !FTable.AncestorsEnabled(*record))
        return; // a disabled window swallows the press

    std::uint32_t id = ButtonMessage(bit, down);
    if (down) {
        const Handle root = FTable.Root(target);
        // Activation is sent now while the press is only queued, so the window hears that it is
        // active before it takes the press. A root that cannot be activated still gets the press.
        if (const Window* rootRecord = FTable.Find(root); rootRecord && FActive != root && CanActivate(*rootRecord))
            ActivateFrom(root, activation::ClickActive, true);
        // The handlers run by the activation may have destroyed the target, so the record found
        // above can no longer be used.
        const Window* pressed = FTable.Find(target);
        if (!pressed)
            return;
        // The double-click message replaces the second press. Three quick presses on one spot give
        // a press, a double click and a press.
        if (IsDoubleClick(*pressed, bit)) {
            id = DoubleClickMessage(bit);
            // A double click ends the sequence: the next press starts a new one.
            FLastPress.reset();
        } else {
            FLastPress = PressRecord { target, bit, FQueue.Now(), FCursor };
        }
    }
    const auto client = FTable.ScreenToClient(target, FCursor);
    QueueInput(target, id, MouseFlags(), msg::PackPoint(client->X, client->Y));
}

void Input::TranslateLeave(const backend::NativeEvent& event)
{
    // The hover is cleared only if it lies in the window being left. When the pointer crosses into
    // another window whose move came first, a late leave must not undo the new hover.
    const Handle top = FTable.WindowOfNative(event.Window);
    if (top != Handle::None && FHover != Handle::None && FTable.Root(FHover) == top)
        UpdateHover(Handle::None);
}

void Input::TranslateKey(const backend::NativeEvent& event)
{
    // The code is used as an index into the key tables, so anything past 0xFF is refused.
    if (event.VirtualKey == 0 || event.VirtualKey > 0xFF)
        return;
    const std::uint16_t virtualKey = event.VirtualKey;
    const bool down = event.Type == backend::NativeEvent::Kind::KeyDown;
    SetModifiers(event.Modifiers);
    // Read before the tables change. Repeat covers a key that was already held when its first
    // event got here.
    const bool wasDown = FKeysDown[virtualKey] || (down && event.Repeat);
    if (down) {
        // The toggle flips on the first press only; otherwise holding a key such as Caps Lock
        // would switch it back and forth with each repeat.
        if (!wasDown)
            FKeysToggled[virtualKey] = !FKeysToggled[virtualKey];
        FKeysDown[virtualKey] = true;
    } else {
        FKeysDown[virtualKey] = false;
    }
    // The backend's modifier mask describes the moment before the event; the
    // modifier key itself is down from its own press on.
    if (virtualKey == backend::key::Menu || virtualKey == backend::key::Shift || virtualKey == backend::key::Control)
        FKeysDown[virtualKey] = down;

    // The second test is for the release of Alt itself, whose entry has just been cleared but
    // which still counts as a system key.
    const bool altHeld = FKeysDown[backend::key::Menu] || virtualKey == backend::key::Menu;
    // Control together with Alt gives ordinary keys, as on Windows, where AltGr shows up as that
    // pair. F10 is a system key with or without Alt.
    const bool system = (altHeld && !FKeysDown[backend::key::Control]) || virtualKey == backend::key::F10;
    Handle target = FFocus;
    bool asSystem = system;
    if (target == Handle::None) {
        // With no focus, keys go to the active window as system keys.
        target = FActive;
        asSystem = true;
    }
    const Window* record = FTable.Find(target);
    if (!record || !FTable.AncestorsEnabled(*record))
        return;
    const std::uint32_t id
        = down ? (asSystem ? msg::SystemKeyDown : msg::KeyDown) : (asSystem ? msg::SystemKeyUp : msg::KeyUp);
    // A release reports the key as down before, whatever the table said.
    QueueInput(target, id, virtualKey, KeyParameter(altHeld, down ? wasDown : true, !down));
}

void Input::TranslateFocus(const backend::NativeEvent& event)
{
    const Handle topLevel = FTable.WindowOfNative(event.Window);
    const Window* top = FTable.Find(topLevel);
    if (!top)
        return;
    // Deactivate ignores a window that is not the active one, so a late focus loss does no harm to
    // a newer activation.
    if (event.Type == backend::NativeEvent::Kind::FocusOut) {
        Deactivate(topLevel, activation::Inactive);
        return;
    }
    Handle wanted = topLevel;
    if (top->Style & style::Disabled) {
        // A window under a modal box hands the activation on to the box.
        wanted = Handle::None;
        const std::vector<Handle>& topLevels = FTable.TopLevels();
        // Top-level windows are ordered from back to front, so walking backwards finds the
        // frontmost box the disabled window owns. If there is none, the activation stays as it is.
        for (auto it = topLevels.rbegin(); it != topLevels.rend(); ++it) {
            const Window* owned = FTable.Find(*it);
            if (owned && owned->Owner == topLevel && (owned->Style & style::Visible) && CanActivate(*owned)) {
                wanted = *it;
                break;
            }
        }
        if (wanted == Handle::None)
            return;
    }
    // The backend has already focused the event's own window; it needs telling only when the
    // activation goes to another one.
    if (FActive != wanted && CanActivate(*FTable.Find(wanted)))
        ActivateFrom(wanted, activation::Active, wanted != topLevel);
}

// The close is queued, not sent, so it is handled from the message loop and not in the middle of
// translating an event.
void Input::TranslateClose(const backend::NativeEvent& event)
{
    // A disabled window (one under a modal box) cannot be closed by the user.
    if (const Handle top = FTable.WindowOfNative(event.Window); top != Handle::None && FTable.IsEnabled(top))
        QueueInput(top, msg::Close, 0, 0);
}

void Input::TranslateEnd()
{
    // The program is asked to end: every window the user sees closes as its
    // close button would close it, the frontmost first. A modal box thus
    // ends its loop with its own close, and the frame beneath it, disabled
    // now, gets its close in the outer loop, once the box is gone and the
    // frame enabled again. Overlays are not the user's to close. With
    // nothing to close, the program's loop itself ends.
    bool closing = false;
    const std::vector<Handle>& tops = FTable.TopLevels();
    // Closes are only queued here; no handler runs that could change the list during the walk.
    for (auto top = tops.rbegin(); top != tops.rend(); ++top) {
        const Window* window = FTable.Find(*top);
        if (!window || (window->ExStyle & ex_style::Layered) || !FTable.IsVisible(*top))
            continue;
        QueueInput(*top, msg::Close, 0, 0);
        closing = true;
    }
    if (!closing)
        FQueue.PostQuit(0);
}

void Input::NoteHandled(const Message& message)
{
    // From now on KeyState answers for the moment this message was queued.
    FHandledModifiers = message.Modifiers;
}

// ---------------------------------------------------------------- focus and activation

bool Input::CanActivate(const Window& window)
{
    // A child is never activated itself; ActivatableRoot goes to its top-level window first.
    if (!window.IsTopLevel())
        return false;
    // Overlays and tool windows are never activated; neither is a window
    // that asked not to be, nor one that is disabled (under a modal box).
    if (window.ExStyle & (ex_style::Layered | ex_style::ToolWindow | ex_style::NoActivate))
        return false;
    return !(window.Style & style::Disabled);
}

// Returns the window that had the focus before the call, None if there was none, and nullopt when
// the request is refused. Passing None only takes the focus away.
std::optional<Handle> Input::SetFocus(Handle window)
{
    const Handle previous = FFocus;
    if (window == Handle::None) {
        DropFocus(Handle::None);
        return previous;
    }
    const std::optional<Handle> activatable = ActivatableRoot(window, "this window cannot take the focus");
    if (!activatable)
        return std::nullopt;
    const Handle root = *activatable;
    if (FFocus == window)
        return previous;
    // Focus lives in the active window only: focusing a window of another
    // top-level activates that one first.
    if (FActive != root) {
        ActivateFrom(root, activation::Active, true);
        // Activation runs handlers, and the default answer to Activate is itself a call of
        // SetFocus on the root. The window may therefore be gone by now or, next, already have the
        // focus.
        if (!FTable.Find(window))
            return previous;
        if (FFocus == window)
            return previous;
    }
    // Read again because activation may have moved the focus: if the root took it meanwhile, the
    // root, not previous, must get KillFocus.
    const Handle old = FFocus;
    // Set before KillFocus goes out, so a handler that moves the focus elsewhere is not
    // overwritten afterwards.
    FFocus = window;
    if (FTable.Find(old))
        FSend(old, msg::KillFocus, std::uintptr_t(window), 0);
    // If the KillFocus handler moved the focus or destroyed the window, telling it that it has the
    // focus would be false.
    if (FFocus == window && FTable.Find(window))
        FSend(window, msg::SetFocus, std::uintptr_t(old), 0);
    return previous;
}

std::optional<Handle> Input::Activate(Handle window)
{
    // None deactivates whatever is active and activates nothing in its place.
    if (window == Handle::None) {
        const Handle previous = FActive;
        Deactivate(previous, activation::Inactive);
        return previous;
    }
    const std::optional<Handle> root = ActivatableRoot(window, "this window cannot be activated");
    if (!root)
        return std::nullopt;
    return ActivateFrom(*root, activation::Active, true);
}

void Input::Deactivate(Handle window, std::uintptr_t how)
{
    if (window == Handle::None || FActive != window)
        return;
    // Cleared before the message, so a handler that asks finds no active window.
    FActive = Handle::None;
    FSend(window, msg::Activate, how, 0);
    DropFocus(Handle::None);
}

// ---------------------------------------------------------------- capture, keys, tracking

Handle Input::SetCapture(Handle window)
{
    // None is returned both when nothing held the capture and when the window is refused.
    const Handle previous = FCapture;
    if (!FTable.Require(window))
        return Handle::None;
    if (previous == window)
        return previous;
    // The new holder is in place before the old one is told, and lParam names it.
    FCapture = window;
    if (FTable.Find(previous))
        FSend(previous, msg::CaptureChanged, 0, std::intptr_t(window));
    return previous;
}

// Succeeds even when nothing is captured. Unlike in SetCapture, the old holder gets a zero lParam,
// as no window follows it.
bool Input::ReleaseCapture()
{
    const Handle previous = FCapture;
    if (previous == Handle::None)
        return true;
    FCapture = Handle::None;
    if (FTable.Find(previous))
        FSend(previous, msg::CaptureChanged, 0, 0);
    return true;
}

std::int16_t Input::KeyState(int virtualKey) const
{
    // Shift, Control and Alt come from the last input message taken, not from the present. If
    // Shift was down when a click was queued and is released before the click is taken, this still
    // says down while AsyncKeyState says up. Other keys, and all keys before the first such
    // message, fall through to the present state.
    if (FHandledModifiers) {
        int bit = 0;
        if (virtualKey == backend::key::Shift)
            bit = 1;
        else if (virtualKey == backend::key::Control)
            bit = 2;
        else if (virtualKey == backend::key::Menu)
            bit = 4;
        if (bit != 0)
            return (*FHandledModifiers & bit) ? std::int16_t(0x8000) : std::int16_t(0);
    }
    return AsyncKeyState(virtualKey);
}

std::int16_t Input::AsyncKeyState(int virtualKey) const
{
    if (virtualKey <= 0 || virtualKey > 0xFF)
        return 0;
    bool down = FKeysDown[std::size_t(virtualKey)];
    // Mouse buttons are kept in FButtons, not in the key table. The left and right modifier keys
    // read the one entry kept for both sides, so each reports down when either is held.
    switch (virtualKey) {
    case backend::key::LeftButton:
        down = (FButtons & kLeftButton) != 0;
        break;
    case backend::key::RightButton:
        down = (FButtons & kRightButton) != 0;
        break;
    case backend::key::MiddleButton:
        down = (FButtons & kMiddleButton) != 0;
        break;
    case backend::key::LeftShift:
    case backend::key::RightShift:
        down = FKeysDown[backend::key::Shift];
        break;
    case backend::key::LeftControl:
    case backend::key::RightControl:
        down = FKeysDown[backend::key::Control];
        break;
    case backend::key::LeftMenu:
    case backend::key::RightMenu:
        down = FKeysDown[backend::key::Menu];
        break;
    default:
        break;
    }
    // The high bit means down and the low bit toggled: a key that is held and toggled on gives
    // 0x8001. As a signed 16-bit value, any key that is down is negative.
    std::uint16_t state = down ? 0x8000 : 0;
    if (FKeysToggled[std::size_t(virtualKey)])
        state |= 1;
    return std::int16_t(state);
}

bool Input::TrackLeave(Handle window)
{
    if (!FTable.Require(window))
        return false;
    if (FHover != window) {
        // Asked while the pointer is elsewhere: the leave is due at once.
        if (FTracked == window)
            FTracked = Handle::None;
        return PostLeave(window);
    }
    // One window is tracked at a time; a new request replaces the old one.
    FTracked = window;
    return true;
}

bool Input::CancelTrackLeave(Handle window)
{
    if (!FTable.Require(window))
        return false;
    // A request made by another window stays in force.
    if (FTracked == window)
        FTracked = Handle::None;
    return true;
}

// ---------------------------------------------------------------- windows that go

void Input::WindowDisabled(Handle window)
{
    // The focus may also sit in a descendant, which is cut off along with its disabled ancestor.
    // It is dropped, not passed on.
    if (FFocus != Handle::None && (FFocus == window || FTable.IsChild(window, FFocus)))
        DropFocus(Handle::None);
    // Pointer events skip the enabled test for a capture, so a disabled window would go on
    // receiving them if it kept it.
    if (FCapture != Handle::None && (FCapture == window || FTable.IsChild(window, FCapture)))
        ReleaseCapture();
}

void Input::TopLevelHidden(Handle window)
{
    // Clearing the hover also posts the leave that a tracked window in this tree is waiting for.
    if (FHover != Handle::None && FTable.Root(FHover) == window)
        UpdateHover(Handle::None);
    // Done before the activation moves on, because the next active window may take the focus for
    // itself.
    if (FFocus != Handle::None && FTable.Root(FFocus) == window)
        DropFocus(Handle::None);
    HandOnActivation(window);
}

void Input::TreeDestroying(const std::vector<Handle>& tree)
{
    const auto inTree
        = [&](Handle h) { return h != Handle::None && std::find(tree.begin(), tree.end(), h) != tree.end(); };
    // Capture, hover and tracking are cleared without messages, since the windows that would hear
    // of it are going away. Only the focus and the activation are announced.
    if (inTree(FCapture))
        FCapture = Handle::None;
    if (inTree(FHover))
        FHover = Handle::None;
    if (inTree(FTracked))
        FTracked = Handle::None;
    if (inTree(FFocus))
        DropFocus(Handle::None);
    // The first entry is taken as the top of the tree; if it is not the active window, nothing
    // happens.
    if (!tree.empty())
        HandOnActivation(tree.front());
}

void Input::WindowDestroyed(Handle window)
{
    // Handlers that ran during the destruction may have given the window one of these roles again.
    // This last sweep sends nothing and leaves no stale handle behind.
    for (Handle* state : { &FFocus, &FActive, &FCapture, &FHover, &FTracked }) {
        if (*state == window)
            *state = Handle::None;
    }
    // A press on a window that is gone can no longer start a double click.
    if (FLastPress && FLastPress->Window == window)
        FLastPress.reset();
}

// ---------------------------------------------------------------- helpers

std::optional<Handle> Input::ActivatableRoot(Handle window, const char* refusal) const
{
    if (!FTable.Require(window))
        return std::nullopt;
    const Handle root = FTable.Root(window);
    const Window* rootRecord = FTable.Find(root);
    // The top-level window decides, not the window asked for: a child of a tool window or of a
    // disabled window is refused as well.
    if (!rootRecord || !CanActivate(*rootRecord)) {
        Fail(error::InvalidParameter, refusal);
        return std::nullopt;
    }
    return root;
}

Handle Input::ActivateFrom(Handle root, std::uintptr_t how, bool tellBackend)
{
    const Handle previous = FActive;
    if (previous == root)
        return previous;
    // Set before any message, so a handler that activates the same root again returns at once
    // instead of recursing.
    FActive = root;
    FTable.Raise(root);
    // The high word of wParam carries the minimized flag of the window being told, and lParam
    // names the one taking over.
    if (const Window* old = FTable.Find(previous)) {
        FSend(previous, msg::Activate, activation::Inactive | (old->Top->Minimized ? (1u << 16) : 0),
            std::intptr_t(root));
    }
    // The handler of the old window may have activated another window or destroyed this one; that
    // later change stands.
    if (FActive != root || !FTable.Find(root))
        return previous;
    if (tellBackend) {
        const Window* record = FTable.Find(root);
        // The backend is asked only for a native window that is shown.
        if (record->Top->NativeShown)
            FBackend.Activate(record->Top->Native);
    }
    const Window* record = FTable.Find(root);
    FSend(root, msg::Activate, how | (record->Top->Minimized ? (1u << 16) : 0), std::intptr_t(previous));
    // The focus never stays in a window that is no longer active.
    if (FActive == root && FFocus != Handle::None && FTable.Root(FFocus) != root)
        DropFocus(Handle::None);
    return previous;
}

void Input::ActivateNext(Handle leaving)
{
    const Window* record = FTable.Find(leaving);
    if (record) {
        // The owner comes first, so closing a dialog leads back to the window it belongs to and
        // not merely to the next one in the stacking order.
        if (const Window* owner = FTable.Find(record->Owner);
            owner && (owner->Style & style::Visible) && !owner->Destroying && CanActivate(*owner)) {
            ActivateFrom(owner->Self, activation::Active, true);
            return;
        }
    }
    const std::vector<Handle>& topLevels = FTable.TopLevels();
    // Otherwise the frontmost visible window that is neither minimized nor being destroyed takes
    // over. With no candidate, no window is active.
    for (auto it = topLevels.rbegin(); it != topLevels.rend(); ++it) {
        const Window* candidate = FTable.Find(*it);
        if (*it != leaving && candidate && (candidate->Style & style::Visible) && !candidate->Destroying
            && !candidate->Top->Minimized && CanActivate(*candidate)) {
            ActivateFrom(*it, activation::Active, true);
            return;
        }
    }
}

void Input::HandOnActivation(Handle leaving)
{
    if (FActive != leaving)
        return;
    // With FActive already empty, the ActivateFrom that follows finds no previous window and does
    // not tell the leaving one a second time.
    FActive = Handle::None;
    FSend(leaving, msg::Activate, activation::Inactive, 0);
    ActivateNext(leaving);
}

void Input::DropFocus(Handle newFocus)
{
    const Handle old = FFocus;
    if (old == Handle::None)
        return;
    // Cleared before the send, so a focus set by the KillFocus handler survives.
    FFocus = Handle::None;
    if (FTable.Find(old))
        FSend(old, msg::KillFocus, std::uintptr_t(newFocus), 0);
}

void Input::PointerAt(Handle topLevel, gfx::Point client, bool inside)
{
    const Window* top = FTable.Find(topLevel);
    const bool usable
        = top && (top->Style & style::Visible) && !top->Top->Minimized && !(top->ExStyle & ex_style::Layered);
    // Hidden, minimized and layered windows get no hover, nor does a point outside the window, as
    // when the pointer is dragged beyond the edge.
    UpdateHover(usable && inside ? FTable.HitTest(topLevel, client) : Handle::None);
}

void Input::UpdateHover(Handle hover)
{
    if (hover == FHover)
        return;
    FHover = hover;
    // One leave per request: the tracked window hears once that the pointer
    // is no longer over it, whether it went to a sibling, a child, the parent
    // or off every window of the program.
    if (FTracked != Handle::None && FTracked != hover) {
        const Handle left = FTracked;
        // Cleared before the leave is posted: the request is used up, and the window must call
        // TrackLeave again to hear of the next one.
        FTracked = Handle::None;
        PostLeave(left);
    }
}

bool Input::PostLeave(Handle window)
{
    if (!FTable.Require(window))
        return false;
    // Posted, not sent, so no handler runs in the middle of a hover change.
    FQueue.Post(Message { window, msg::MouseLeave, 0, 0, FQueue.Now(), FCursor });
    return true;
}

void Input::QueueInput(Handle window, std::uint32_t id, std::uintptr_t wParam, std::intptr_t lParam)
{
    // The same bits that KeyState tests: Shift 1, Control 2, Alt 4, so Shift with Alt gives 5.
    // They travel with the message because the keys may have changed by the time it is taken.
    const std::uint8_t modifiers = std::uint8_t((FKeysDown[backend::key::Shift] ? 1 : 0)
        | (FKeysDown[backend::key::Control] ? 2 : 0) | (FKeysDown[backend::key::Menu] ? 4 : 0));
    FQueue.PostInput(Message { window, id, wParam, lParam, FQueue.Now(), FCursor, modifiers, true });
}

bool Input::IsDoubleClick(const Window& window, unsigned button) const
{
    // Windows whose class does not ask for double clicks get plain presses.
    if (!FLastPress || !window.Class || !(window.Class->Style & class_style::DoubleClicks))
        return false;
    const PressRecord& last = *FLastPress;
    // A press exactly FDoubleClickTime after the first still counts.
    if (last.Window != window.Self || last.Button != button || FQueue.Now() - last.Time > FDoubleClickTime)
        return false;
    // Within the rectangle of the double-click size centred on the first press.
    const int dx = FCursor.X - last.Screen.X;
    const int dy = FCursor.Y - last.Screen.Y;
    // Doubling the distance avoids halving an odd size. With a width of 4, a distance of 2 passes
    // (4 <= 4) and one of 3 fails (6 > 4).
    return 2 * std::abs(dx) <= FDoubleClickSize.Width && 2 * std::abs(dy) <= FDoubleClickSize.Height;
}

std::uintptr_t Input::MouseFlags() const
{
    // Built from the state after the current event, which is why callers update FButtons and the
    // modifiers first.
    std::uintptr_t flags = 0;
    if (FButtons & kLeftButton)
        flags |= mouse_flag::Left;
    if (FButtons & kRightButton)
        flags |= mouse_flag::Right;
    if (FButtons & kMiddleButton)
        flags |= mouse_flag::Middle;
    if (FKeysDown[backend::key::Shift])
        flags |= mouse_flag::Shift;
    if (FKeysDown[backend::key::Control])
        flags |= mouse_flag::Control;
    return flags;
}

void Input::SetModifiers(unsigned modifiers)
{
    // Each entry is overwritten, not merged, so a modifier released while another program had the
    // keyboard is put right by the next event.
    FKeysDown[backend::key::Shift] = (modifiers & backend::modifier::Shift) != 0;
    FKeysDown[backend::key::Control] = (modifiers & backend::modifier::Control) != 0;
    FKeysDown[backend::key::Menu] = (modifiers & backend::modifier::Alt) != 0;
}

} // namespace wnd
