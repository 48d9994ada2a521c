// SPDX-License-Identifier: MIT

#pragma once

#include "platform/backend/Accessibility.h"
#include "platform/gfx/Bitmap.h"
#include "platform/gfx/Geometry.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

namespace backend {

using NativeId = std::uint32_t;
inline constexpr NativeId kNoWindow = 0;
using Milliseconds = std::chrono::milliseconds;

// Raised when the outside world fails us: no display, a lost connection.
class BackendError : public std::runtime_error {
public:
    explicit BackendError(const std::string& what)
        : std::runtime_error(what)
    {
    }
};

enum class WindowKind {
    Frame, // an ordinary top-level window, decorated and managed
    Overlay, // topmost, undecorated, click-through, never focused, no taskbar entry, one constant alpha
};

struct WindowSpec {
    WindowKind Kind = WindowKind::Frame;
    std::string Title; // 8-bit text, code page 1252
    std::string ClassName; // the window class name; X11 uses it for WM_CLASS
    gfx::Rect Bounds; // the client area in screen coordinates
    bool Resizable = true;
    bool Minimizable = true;
    bool Maximizable = true;
    bool CenterFrame = false; // place the whole frame, decorations included, in the middle of the screen
    // The icon at each size it has, one image a size, smallest first;
    // copied during OpenWindow.
    std::span<const gfx::Bitmap> Icons;
    // The frame this window belongs to: an overlay shows over it, and a frame
    // stays above it and is not listed as a window of its own.
    NativeId Owner = kNoWindow;
    // A frame that is a dialog (a message box, a dialog form) rather than a
    // window of the program's own; the window manager may frame and place it
    // as one.
    bool Dialog = false;
};

namespace modifier {
inline constexpr unsigned Shift = 1;
inline constexpr unsigned Control = 2;
inline constexpr unsigned Alt = 4;
} // namespace modifier

// What the desktop around the program asks of it. A backend that cannot
// read the desktop's choices gives these defaults.
struct DesktopSettings {
    static constexpr int kDefaultDotsPerInch = 96;
    int DotsPerInch = kDefaultDotsPerInch; // of the screen, for fonts and layout
    bool Animations = true; // false: the user asked for reduced motion
    std::optional<unsigned> DoubleClickTime; // milliseconds; empty: the platform's default
    std::optional<int> DoubleClickDistance; // pixels either way; empty: the platform's default

    bool operator==(const DesktopSettings&) const = default;
};

struct NativeEvent {
    enum class Kind {
        PointerMove, // Position is client-relative to Window (may lie outside it during a drag)
        ButtonDown, // Button: 1 left, 2 middle, 3 right
        ButtonUp,
        PointerLeave, // the pointer left Window (idempotent; also when leaving the screen)
        KeyDown, // VirtualKey holds a Windows virtual-key code; Repeat for auto-repeat
        KeyUp,
        FocusIn, // Window became the active, focused frame
        FocusOut,
        CloseRequest, // the user asked to close Window (close button, window menu, Alt+F4)
        Expose, // Area of Window must be presented again
        Moved, // Window's client area now lies at Area (screen coordinates)
        Minimized,
        Restored,
        Destroyed, // Window was destroyed from outside; send nothing more for it
        SettingsChanged, // the desktop's settings may have changed; Settings() has them (no Window)
        AccessibilityStarted, // assistive technology listens: describe every object (UpdateAccessible)
        AccessibilityStopped, // nobody listens any more: describe nothing until started again
        AccessibleAction, // carry out the action of Object (a request from assistive technology)
        AccessibleFocus, // give Object the keyboard focus (likewise)
        // The session or the terminal asks the whole program to end (SIGTERM,
        // SIGINT, SIGHUP); no Window. Every window is closed as its close
        // button would close it.
        EndRequest,
    };

    Kind Type = Kind::PointerMove;
    NativeId Window = kNoWindow;
    gfx::Point Position; // client coordinates
    gfx::Point ScreenPosition; // screen coordinates
    int Button = 0;
    std::uint16_t VirtualKey = 0;
    bool Repeat = false;
    unsigned Modifiers = 0;
    gfx::Rect Area;
    AccessibleId Object = kApplication;
};

// The one seam to the outside world: native top-level windows, their pixels,
// input and time. Child windows, focus, capture, the message queue and timers
// live above it, so the same code runs on every backend.
class Backend {
public:
    virtual ~Backend() = default;

    virtual NativeId OpenWindow(const WindowSpec& spec) = 0;
    virtual void CloseWindow(NativeId window) = 0;
    virtual void SetBounds(NativeId window, gfx::Rect clientArea) = 0;
    virtual gfx::Rect Bounds(NativeId window) const = 0; // client area in screen coordinates
    virtual void SetTitle(NativeId window, std::string_view title) = 0;
    // Replaces an open frame's icon: one image a size, smallest first, as
    // WindowSpec::Icons; none takes the icon away.
    virtual void SetIcon(NativeId window, std::span<const gfx::Bitmap> icons) = 0;
    virtual void Show(NativeId window, bool activate) = 0;
    virtual void Hide(NativeId window) = 0;
    virtual void Activate(NativeId window) = 0;

    // Copies the dirty part of a frame's client-area image to the screen.
    virtual void Present(NativeId window, const gfx::Bitmap& image, gfx::Rect dirty) = 0;
    // Moves, resizes and fills an overlay in one step: content covers the whole
    // area, blended over what lies beneath with one constant alpha.
    virtual void PresentOverlay(NativeId window, gfx::Rect screenArea, const gfx::Bitmap& content, std::uint8_t alpha)
        = 0;

    virtual gfx::Size ScreenSize() const = 0;
    virtual gfx::Point PointerPosition() const = 0;
    // The desktop's settings as last read; a change is announced by a
    // SettingsChanged event.
    virtual DesktopSettings Settings() const { return {}; }

    // Waits at most timeout (forever when empty) for the next event; returns
    // nothing on time-out or after Wake.
    virtual std::optional<NativeEvent> WaitEvent(std::optional<Milliseconds> timeout) = 0;
    // Returns the next event only if one is already waiting.
    virtual std::optional<NativeEvent> PollEvent() = 0;
    virtual void Wake() = 0;
    // A monotonic clock.
    virtual Milliseconds Now() const = 0;

    // Assistive technology. Between AccessibilityStarted and
    // AccessibilityStopped the window layer describes every object here and
    // again whenever one changes, parents before children; a backend with
    // nobody to tell ignores it.
    virtual void UpdateAccessible(const AccessibleNode&) { }
    // The object and everything below it are gone.
    virtual void RemoveAccessible(AccessibleId) { }
};

} // namespace backend
