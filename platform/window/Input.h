// SPDX-License-Identifier: MIT

#pragma once

#include "platform/backend/Backend.h"
#include "platform/gfx/Geometry.h"
#include "platform/window/Handle.h"
#include "platform/window/Message.h"
#include "platform/window/Window.h"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace wnd {

class MessageQueue;
class WindowTable;

// The user's side of a desktop: backend input turned into queued messages,
// and the state that input moves and programs ask about (the pointer, the
// buttons and keys, focus, activation, capture, pointer-leave tracking and
// double clicks). It reads the window table, queues on the message queue
// and sends what must arrive at once through the sender it is given.
class Input {
public:
    using Sender = std::function<std::intptr_t(Handle, std::uint32_t, std::uintptr_t, std::intptr_t)>;

    // A second press of the same button on the same window of a class that
    // asks for double clicks, within this many milliseconds of the first
    // and within a rectangle of this size centred on it, is a double click.
    static constexpr unsigned kDefaultDoubleClickTime = 500;
    static constexpr gfx::Size kDefaultDoubleClickSize { 4, 4 };

    Input(WindowTable& table, MessageQueue& queue, backend::Backend& backend, Sender send);
    Input(const Input&) = delete;
    Input& operator=(const Input&) = delete;

    // Backend events.
    void TranslatePointer(const backend::NativeEvent& event);
    void TranslateButton(const backend::NativeEvent& event);
    void TranslateLeave(const backend::NativeEvent& event);
    void TranslateKey(const backend::NativeEvent& event);
    void TranslateFocus(const backend::NativeEvent& event);
    void TranslateClose(const backend::NativeEvent& event);
    void TranslateEnd();
    // Told of each input message as the program takes it from the queue.
    void NoteHandled(const Message& message);

    // Focus and activation.
    static bool CanActivate(const Window& window);
    Handle Focus() const { return FFocus; }
    std::optional<Handle> SetFocus(Handle window); // the former focus; nothing on failure
    Handle Active() const { return FActive; }
    std::optional<Handle> Activate(Handle window);
    // Takes the activation from the window, if it has it, telling it with
    // the given WM_ACTIVATE parameter, and drops the focus.
    void Deactivate(Handle window, std::uintptr_t how);

    // Capture, keys and the pointer.
    Handle SetCapture(Handle window);
    bool ReleaseCapture();
    Handle Capture() const { return FCapture; }
    unsigned DoubleClickTime() const { return FDoubleClickTime; }
    void SetDoubleClickTime(unsigned milliseconds) { FDoubleClickTime = milliseconds; }
    gfx::Size DoubleClickSize() const { return FDoubleClickSize; }
    void SetDoubleClickSize(gfx::Size size) { FDoubleClickSize = size; }
    std::int16_t KeyState(int virtualKey) const;
    std::int16_t AsyncKeyState(int virtualKey) const;
    gfx::Point CursorPosition() const { return FCursor; }
    bool TrackLeave(Handle window);
    bool CancelTrackLeave(Handle window);
    Handle Tracked() const { return FTracked; }
    Handle Hover() const { return FHover; }

    // What windows going away, out of sight or out of use take with them.
    void WindowDisabled(Handle window);
    void TopLevelHidden(Handle window);
    // Before WM_DESTROY reaches a tree: nothing in it keeps the capture,
    // the hover, the tracking or the focus, and its root, if active, hands
    // the activation on.
    void TreeDestroying(const std::vector<Handle>& tree);
    void WindowDestroyed(Handle window);

private:
    // The last press that was not the second of a double click.
    struct PressRecord {
        Handle Window = Handle::None;
        unsigned Button = 0;
        std::uint32_t Time = 0;
        gfx::Point Screen;
    };

    // The top-level of a window that may take the activation or the focus;
    // nothing, with the refusal recorded, when it may not.
    std::optional<Handle> ActivatableRoot(Handle window, const char* refusal) const;
    Handle ActivateFrom(Handle root, std::uintptr_t how, bool tellBackend);
    void ActivateNext(Handle leaving);
    void HandOnActivation(Handle leaving);
    void DropFocus(Handle newFocus);
    void PointerAt(Handle topLevel, gfx::Point client, bool inside);
    void UpdateHover(Handle hover);
    bool PostLeave(Handle window);
    void QueueInput(Handle window, std::uint32_t id, std::uintptr_t wParam, std::intptr_t lParam);
    bool IsDoubleClick(const Window& window, unsigned button) const;
    std::uintptr_t MouseFlags() const;
    void SetModifiers(unsigned modifiers);

    WindowTable& FTable;
    MessageQueue& FQueue;
    backend::Backend& FBackend;
    Sender FSend;

    Handle FFocus = Handle::None;
    Handle FActive = Handle::None;
    Handle FCapture = Handle::None;
    Handle FHover = Handle::None; // the window under the pointer
    Handle FTracked = Handle::None;
    gfx::Point FCursor;
    unsigned FButtons = 0; // bit 0 left, 1 middle, 2 right
    std::optional<PressRecord> FLastPress;
    unsigned FDoubleClickTime = kDefaultDoubleClickTime;
    gfx::Size FDoubleClickSize = kDefaultDoubleClickSize;
    std::array<bool, 256> FKeysDown {};
    std::optional<std::uint8_t> FHandledModifiers;
    std::array<bool, 256> FKeysToggled {};
};

} // namespace wnd
