// Backend events turned into messages, and the state they drive: pointer,
// buttons and capture, keys, focus and activation, pointer-leave tracking.

#include "platform/window/Desktop.h"

#include "platform/backend/Keys.h"
#include "platform/window/Error.h"
#include "platform/window/Messages.h"
#include "platform/window/Styles.h"

#include <algorithm>

namespace wnd {

namespace {

constexpr unsigned kLeftButton = 1;
constexpr unsigned kMiddleButton = 2;
constexpr unsigned kRightButton = 4;

std::intptr_t PackPoint(gfx::Point point)
{
    return std::intptr_t(std::uint32_t(std::uint16_t(point.X)) | (std::uint32_t(std::uint16_t(point.Y)) << 16));
}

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

// Key-message lParam: repeat count 1, bit 29 Alt held (system keys), bit 30
// the key was down before, bit 31 the key is going up.
std::intptr_t KeyParameter(bool altHeld, bool wasDown, bool goingUp)
{
    std::uint32_t value = 1;
    if (altHeld)
        value |= 1u << 29;
    if (wasDown)
        value |= 1u << 30;
    if (goingUp)
        value |= 1u << 31;
    return std::intptr_t(value);
}

} // namespace

void Desktop::Translate(const backend::NativeEvent& event)
{
    using Kind = backend::NativeEvent::Kind;
    switch (event.Type) {
    case Kind::PointerMove:
        TranslatePointer(event);
        return;
    case Kind::ButtonDown:
    case Kind::ButtonUp:
        TranslateButton(event);
        return;
    case Kind::PointerLeave:
        if (const Handle top = WindowOfNative(event.Window);
            top != Handle::None && FHover != Handle::None && Root(FHover) == top)
            UpdateHover(Handle::None);
        return;
    case Kind::KeyDown:
    case Kind::KeyUp:
        TranslateKey(event);
        return;
    case Kind::FocusIn:
    case Kind::FocusOut:
        TranslateFocus(event);
        return;
    case Kind::CloseRequest:
        // A disabled window (one under a modal box) cannot be closed by the user.
        if (const Handle top = WindowOfNative(event.Window); top != Handle::None && IsEnabled(top))
            QueueInput(top, msg::Close, 0, 0);
        return;
    case Kind::Expose:
        if (const Window* top = Find(WindowOfNative(event.Window));
            top && top->Top->NativeShown && !(top->ExStyle & ex_style::Layered)) {
            const gfx::Rect area = gfx::Intersect(event.Area, top->Top->BackBuffer.Bounds());
            if (!area.IsEmpty())
                FBackend.Present(top->Top->Native, top->Top->BackBuffer, area);
        }
        return;
    case Kind::Moved:
        TranslateMoved(event);
        return;
    case Kind::Minimized:
        if (Window* top = Find(WindowOfNative(event.Window)); top && !top->Top->Minimized) {
            const Handle handle = top->Self;
            top->Top->Minimized = true;
            if (FActive == handle) {
                FActive = Handle::None;
                Send(handle, msg::Activate, activation::Inactive | (1u << 16), 0);
                DropFocus(Handle::None);
            }
            if (Find(handle))
                Send(handle, msg::Size, size_kind::Minimized, 0);
        }
        return;
    case Kind::Restored:
        if (Window* top = Find(WindowOfNative(event.Window)); top && top->Top->Minimized) {
            top->Top->Minimized = false;
            Send(top->Self, msg::Size, size_kind::Restored, PackPoint({ top->Bounds.Width, top->Bounds.Height }));
        }
        return;
    case Kind::Destroyed:
        if (Window* top = Find(WindowOfNative(event.Window))) {
            top->Top->ClosedOutside = true;
            top->Top->NativeShown = false;
            DestroyWindow(top->Self);
        }
        return;
    case Kind::AccessibilityStarted:
    case Kind::AccessibilityStopped:
    case Kind::AccessibleAction:
    case Kind::AccessibleFocus:
        TranslateAccessible(event);
        return;
    }
}

void Desktop::QueueInput(Handle window, std::uint32_t id, std::uintptr_t wParam, std::intptr_t lParam)
{
    // Pointer moves coalesce, as on Windows: a program that falls behind sees
    // the latest position, not a backlog.
    const std::uint8_t modifiers = std::uint8_t((FKeysDown[backend::key::Shift] ? 1 : 0)
        | (FKeysDown[backend::key::Control] ? 2 : 0) | (FKeysDown[backend::key::Menu] ? 4 : 0));
    if (id == msg::MouseMove && !FInput.empty() && FInput.back().Id == msg::MouseMove
        && FInput.back().Window == window) {
        FInput.back() = Message { window, id, wParam, lParam, Now(), FCursor, modifiers, true };
        return;
    }
    FInput.push_back(Message { window, id, wParam, lParam, Now(), FCursor, modifiers, true });
}

std::uintptr_t Desktop::MouseFlags() const
{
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

void Desktop::SetModifiers(unsigned modifiers)
{
    FKeysDown[backend::key::Shift] = (modifiers & backend::modifier::Shift) != 0;
    FKeysDown[backend::key::Control] = (modifiers & backend::modifier::Control) != 0;
    FKeysDown[backend::key::Menu] = (modifiers & backend::modifier::Alt) != 0;
}

void Desktop::PointerAt(Handle topLevel, gfx::Point client, bool inside)
{
    const Window* top = Find(topLevel);
    const bool usable
        = top && (top->Style & style::Visible) && !top->Top->Minimized && !(top->ExStyle & ex_style::Layered);
    UpdateHover(usable && inside ? HitTest(topLevel, client) : Handle::None);
}

void Desktop::UpdateHover(Handle hover)
{
    if (hover == FHover)
        return;
    FHover = hover;
    // One leave per request: the tracked window hears once that the pointer
    // is no longer over it, whether it went to a sibling, a child, the parent
    // or off every window of the program.
    if (FTracked != Handle::None && FTracked != hover) {
        const Handle left = FTracked;
        FTracked = Handle::None;
        Post(left, msg::MouseLeave, 0, 0);
    }
}

void Desktop::TranslatePointer(const backend::NativeEvent& event)
{
    const Handle topLevel = WindowOfNative(event.Window);
    if (topLevel == Handle::None)
        return;
    const Window* top = Find(topLevel);
    FCursor = event.ScreenPosition;
    SetModifiers(event.Modifiers);
    const bool inside = gfx::Rect { 0, 0, top->Bounds.Width, top->Bounds.Height }.Contains(event.Position);
    PointerAt(topLevel, event.Position, inside);

    const Handle held = FCapture != Handle::None ? FCapture : FGrab;
    const Handle target = held != Handle::None ? held : FHover;
    const Window* record = Find(target);
    if (!record)
        return;
    if (held == Handle::None && !AncestorsEnabled(*record))
        return;
    const auto client = ScreenToClient(target, FCursor);
    QueueInput(target, msg::MouseMove, MouseFlags(), PackPoint(*client));
}

void Desktop::TranslateButton(const backend::NativeEvent& event)
{
    const unsigned bit = ButtonBit(event.Button);
    const Handle topLevel = WindowOfNative(event.Window);
    if (bit == 0 || topLevel == Handle::None)
        return;
    const bool down = event.Type == backend::NativeEvent::Kind::ButtonDown;
    const Window* top = Find(topLevel);
    FCursor = event.ScreenPosition;
    SetModifiers(event.Modifiers);
    const bool inside = gfx::Rect { 0, 0, top->Bounds.Width, top->Bounds.Height }.Contains(event.Position);
    PointerAt(topLevel, event.Position, inside);

    if (down)
        FButtons |= bit;
    else
        FButtons &= ~bit;
    const Handle held = FCapture != Handle::None ? FCapture : FGrab;
    const Handle target = held != Handle::None ? held : FHover;
    if (!down && FButtons == 0)
        FGrab = Handle::None;
    const Window* record = Find(target);
    if (!record)
        return;
    if (held == Handle::None && !AncestorsEnabled(*record))
        return; // a disabled window swallows the press

    if (down) {
        const Handle root = Root(target);
        if (const Window* rootRecord = Find(root); rootRecord && FActive != root && CanActivate(*rootRecord))
            ActivateFrom(root, activation::ClickActive, true);
        if (!Find(target))
            return;
        // The press holds the pointer for this window until every button is
        // up, so the release reaches it even outside.
        if (FGrab == Handle::None)
            FGrab = target;
    }
    const auto client = ScreenToClient(target, FCursor);
    QueueInput(target, ButtonMessage(bit, down), MouseFlags(), PackPoint(*client));
}

void Desktop::TranslateKey(const backend::NativeEvent& event)
{
    if (event.VirtualKey == 0 || event.VirtualKey > 0xFF)
        return;
    const std::uint16_t virtualKey = event.VirtualKey;
    const bool down = event.Type == backend::NativeEvent::Kind::KeyDown;
    SetModifiers(event.Modifiers);
    const bool wasDown = FKeysDown[virtualKey] || (down && event.Repeat);
    if (down) {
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

    const bool altHeld = FKeysDown[backend::key::Menu] || virtualKey == backend::key::Menu;
    const bool system = (altHeld && !FKeysDown[backend::key::Control]) || virtualKey == backend::key::F10;
    Handle target = FFocus;
    bool asSystem = system;
    if (target == Handle::None) {
        // With no focus, keys go to the active window as system keys.
        target = FActive;
        asSystem = true;
    }
    const Window* record = Find(target);
    if (!record || !AncestorsEnabled(*record))
        return;
    const std::uint32_t id
        = down ? (asSystem ? msg::SystemKeyDown : msg::KeyDown) : (asSystem ? msg::SystemKeyUp : msg::KeyUp);
    QueueInput(target, id, virtualKey, KeyParameter(altHeld, down ? wasDown : true, !down));
}

void Desktop::TranslateFocus(const backend::NativeEvent& event)
{
    const Handle topLevel = WindowOfNative(event.Window);
    const Window* top = Find(topLevel);
    if (!top)
        return;
    if (event.Type == backend::NativeEvent::Kind::FocusOut) {
        if (FActive != topLevel)
            return;
        FActive = Handle::None;
        Send(topLevel, msg::Activate, activation::Inactive, 0);
        DropFocus(Handle::None);
        return;
    }
    Handle wanted = topLevel;
    if (top->Style & style::Disabled) {
        // A window under a modal box hands the activation on to the box.
        wanted = Handle::None;
        for (auto it = FTopLevels.rbegin(); it != FTopLevels.rend(); ++it) {
            const Window* owned = Find(*it);
            if (owned && owned->Owner == topLevel && (owned->Style & style::Visible) && CanActivate(*owned)) {
                wanted = *it;
                break;
            }
        }
        if (wanted == Handle::None)
            return;
    }
    if (FActive != wanted && CanActivate(*Find(wanted)))
        ActivateFrom(wanted, activation::Active, wanted != topLevel);
}

void Desktop::TranslateMoved(const backend::NativeEvent& event)
{
    Window* top = Find(WindowOfNative(event.Window));
    if (!top)
        return;
    const Handle handle = top->Self;
    const gfx::Rect old = top->Bounds;
    const gfx::Rect area = event.Area;
    const bool moved = area.Origin() != old.Origin();
    const bool resized = area.Width != old.Width || area.Height != old.Height;
    if (!moved && !resized)
        return;
    top->Bounds.X = area.X;
    top->Bounds.Y = area.Y;
    if (resized && !(top->ExStyle & ex_style::Layered) && area.Width >= 0 && area.Height >= 0
        && area.Width <= gfx::Bitmap::kMaxDimension && area.Height <= gfx::Bitmap::kMaxDimension) {
        top->Bounds.Width = area.Width;
        top->Bounds.Height = area.Height;
        top->Top->BackBuffer.Resize(area.Width, area.Height, 0xFFFFFFFF);
        top->Top->Dirty = gfx::Intersect(top->Top->Dirty, top->Top->BackBuffer.Bounds());
        Invalidate(handle, std::nullopt, true);
    }
    if (moved)
        Send(handle, msg::Move, 0, PackPoint(area.Origin()));
    if (resized && Find(handle))
        Send(handle, msg::Size, size_kind::Restored, PackPoint({ area.Width, area.Height }));
}

// ---------------------------------------------------------------- focus and activation

bool Desktop::CanActivate(const Window& window) const
{
    if (!window.IsTopLevel())
        return false;
    // Overlays and tool windows are never activated; neither is a window
    // that asked not to be, nor one that is disabled (under a modal box).
    if (window.ExStyle & (ex_style::Layered | ex_style::ToolWindow | ex_style::NoActivate))
        return false;
    return !(window.Style & style::Disabled);
}

std::optional<Handle> Desktop::Activate(Handle window)
{
    if (window == Handle::None) {
        const Handle previous = FActive;
        if (previous != Handle::None) {
            FActive = Handle::None;
            Send(previous, msg::Activate, activation::Inactive, 0);
            DropFocus(Handle::None);
        }
        return previous;
    }
    const Window* record = Require(window);
    if (!record)
        return std::nullopt;
    const Handle root = Root(window);
    const Window* rootRecord = Find(root);
    if (!rootRecord || !CanActivate(*rootRecord)) {
        Fail(error::InvalidParameter, "this window cannot be activated");
        return std::nullopt;
    }
    return ActivateFrom(root, activation::Active, true);
}

Handle Desktop::ActivateFrom(Handle root, std::uintptr_t how, bool tellBackend)
{
    const Handle previous = FActive;
    if (previous == root)
        return previous;
    FActive = root;
    RaiseTopLevel(root);
    if (Find(previous)) {
        const Window* old = Find(previous);
        Send(previous, msg::Activate, activation::Inactive | (old->Top->Minimized ? (1u << 16) : 0),
            std::intptr_t(root));
    }
    if (FActive != root || !Find(root))
        return previous;
    if (tellBackend) {
        const Window* record = Find(root);
        if (record->Top->NativeShown)
            FBackend.Activate(record->Top->Native);
    }
    const Window* record = Find(root);
    Send(root, msg::Activate, how | (record->Top->Minimized ? (1u << 16) : 0), std::intptr_t(previous));
    // The focus never stays in a window that is no longer active.
    if (FActive == root && FFocus != Handle::None && Root(FFocus) != root)
        DropFocus(Handle::None);
    return previous;
}

void Desktop::ActivateNext(Handle leaving)
{
    const Window* record = Find(leaving);
    if (record) {
        if (const Window* owner = Find(record->Owner);
            owner && (owner->Style & style::Visible) && !owner->Destroying && CanActivate(*owner)) {
            ActivateFrom(owner->Self, activation::Active, true);
            return;
        }
    }
    for (auto it = FTopLevels.rbegin(); it != FTopLevels.rend(); ++it) {
        const Window* candidate = Find(*it);
        if (*it != leaving && candidate && (candidate->Style & style::Visible) && !candidate->Destroying
            && !candidate->Top->Minimized && CanActivate(*candidate)) {
            ActivateFrom(*it, activation::Active, true);
            return;
        }
    }
}

void Desktop::DropFocus(Handle newFocus)
{
    const Handle old = FFocus;
    if (old == Handle::None)
        return;
    FFocus = Handle::None;
    if (Find(old))
        Send(old, msg::KillFocus, std::uintptr_t(newFocus), 0);
}

std::optional<Handle> Desktop::SetFocus(Handle window)
{
    const Handle previous = FFocus;
    if (window == Handle::None) {
        DropFocus(Handle::None);
        return previous;
    }
    const Window* record = Require(window);
    if (!record)
        return std::nullopt;
    const Handle root = Root(window);
    const Window* rootRecord = Find(root);
    if (!rootRecord || !CanActivate(*rootRecord)) {
        Fail(error::InvalidParameter, "this window cannot take the focus");
        return std::nullopt;
    }
    if (FFocus == window)
        return previous;
    // Focus lives in the active window only: focusing a window of another
    // top-level activates that one first.
    if (FActive != root) {
        ActivateFrom(root, activation::Active, true);
        if (!Find(window))
            return previous;
        if (FFocus == window)
            return previous;
    }
    const Handle old = FFocus;
    FFocus = window;
    if (Find(old))
        Send(old, msg::KillFocus, std::uintptr_t(window), 0);
    if (FFocus == window && Find(window))
        Send(window, msg::SetFocus, std::uintptr_t(old), 0);
    return previous;
}

// ---------------------------------------------------------------- capture, keys, tracking

Handle Desktop::SetCapture(Handle window)
{
    const Handle previous = FCapture;
    if (!Require(window))
        return Handle::None;
    if (previous == window)
        return previous;
    FCapture = window;
    if (Find(previous))
        Send(previous, msg::CaptureChanged, 0, std::intptr_t(window));
    return previous;
}

bool Desktop::ReleaseCapture()
{
    const Handle previous = FCapture;
    if (previous == Handle::None)
        return true;
    FCapture = Handle::None;
    if (Find(previous))
        Send(previous, msg::CaptureChanged, 0, 0);
    return true;
}

std::int16_t Desktop::KeyState(int virtualKey) const
{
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

std::int16_t Desktop::AsyncKeyState(int virtualKey) const
{
    if (virtualKey <= 0 || virtualKey > 0xFF)
        return 0;
    bool down = FKeysDown[std::size_t(virtualKey)];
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
    std::uint16_t state = down ? 0x8000 : 0;
    if (FKeysToggled[std::size_t(virtualKey)])
        state |= 1;
    return std::int16_t(state);
}

bool Desktop::TrackLeave(Handle window)
{
    if (!Require(window))
        return false;
    if (FHover != window) {
        // Asked while the pointer is elsewhere: the leave is due at once.
        if (FTracked == window)
            FTracked = Handle::None;
        return Post(window, msg::MouseLeave, 0, 0);
    }
    FTracked = window;
    return true;
}

bool Desktop::CancelTrackLeave(Handle window)
{
    if (!Require(window))
        return false;
    if (FTracked == window)
        FTracked = Handle::None;
    return true;
}

} // namespace wnd
