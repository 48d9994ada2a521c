// SPDX-License-Identifier: MIT

#pragma once

#include "platform/backend/Backend.h"
#include "platform/gfx/Bitmap.h"
#include "platform/gfx/Geometry.h"
#include "platform/window/Handle.h"
#include "platform/window/Input.h"
#include "platform/window/Message.h"
#include "platform/window/MessageQueue.h"
#include "platform/window/Painter.h"
#include "platform/window/Window.h"
#include "platform/window/WindowTable.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace wnd {

class AccessiblePublisher;

// Whether a desktop at this density asks for a window icon of this side,
// given every side the icon has: desktops draw window icons up to 64 pixels
// at 96 dots per inch (menus, task bars, title bars, switchers) and in
// proportion on denser screens, so every side up to the first that covers
// that is wanted, and none beyond, which would only cost time at start-up.
bool IconSideWanted(int side, std::span<const int> sides, int dotsPerInch);

struct CreateSpec {
    std::string ClassName;
    std::string Title;
    std::uint32_t Style = 0;
    std::uint32_t ExStyle = 0;
    gfx::Rect Bounds; // screen for a top-level, parent's client area for a child
    bool DefaultPosition = false; // a top-level: centred by the backend, frame included
    std::span<const IconImage> Icons; // a top-level's icon at its sizes, copied
    Handle Parent = Handle::None; // parent of a child, owner of a top-level
    std::uintptr_t Id = 0;
    std::uintptr_t Instance = 0;
    std::intptr_t CreationData = 0; // the lParam of the creation messages
};

enum class ShowCommand { Hide, Show, ShowNoActivate, Minimize, Restore };

// The window system of one program, and the one face the layer above sees.
// It owns a part for each job (the window table, the message queue and
// timers, input, painting) and does here what takes more than one of them:
// making, showing, changing and destroying windows, the message loop, the
// routing of backend events, and the default window procedure. It owns no
// backend but works on one that outlives it.
class Desktop {
public:
    using Caller = std::intptr_t (*)(Procedure, Handle, std::uint32_t, std::uintptr_t, std::intptr_t);

    explicit Desktop(backend::Backend& backend, Caller caller = nullptr);
    ~Desktop();
    Desktop(const Desktop&) = delete;
    Desktop& operator=(const Desktop&) = delete;

    backend::Backend& Backend() const { return FBackend; }
    std::uint32_t Now() const;

    // Told of a window as it leaves the table, after WM_NCDESTROY.
    std::function<void(Handle)> OnWindowGone;

    // Classes. Names compare without regard to case, as on Windows.
    std::uint16_t RegisterClass(const WindowClass& windowClass) { return FTable.RegisterClass(windowClass); }
    bool UnregisterClass(std::string_view name) { return FTable.UnregisterClass(name); }
    const WindowClass* FindClass(std::string_view name) const { return FTable.FindClass(name); }
    const WindowClass* FindClassByAtom(std::uint16_t atom) const { return FTable.FindClassByAtom(atom); }
    WindowClass* MutableClassOf(Handle window) { return FTable.MutableClassOf(window); }

    // Windows.
    Handle CreateWindow(const CreateSpec& spec);
    // Destroys every window, with its messages; the desktop's destructor does too.
    void DestroyAll();
    bool DestroyWindow(Handle window);
    bool IsWindow(Handle window) const { return Find(window) != nullptr; }
    const Window* Find(Handle window) const { return FTable.Find(window); }
    Window* Find(Handle window) { return FTable.Find(window); }
    // Every live window, top-levels in z-order (bottom first) each followed by its children.
    std::vector<Handle> Windows() const { return FTable.Windows(); }
    std::vector<Handle> TopLevels() const { return FTable.TopLevels(); }

    std::optional<bool> ShowWindow(Handle window, ShowCommand command); // the former visibility
    bool IsVisible(Handle window) const { return FTable.IsVisible(window); } // the window and all its ancestors
    std::optional<bool> EnableWindow(Handle window, bool enable); // whether it was disabled
    bool IsEnabled(Handle window) const { return FTable.IsEnabled(window); }
    bool SetBounds(Handle window, std::optional<gfx::Point> position, std::optional<gfx::Size> size);
    bool SetStyle(Handle window, std::uint32_t style);
    bool SetExStyle(Handle window, std::uint32_t exStyle);
    std::optional<gfx::Rect> ScreenRect(Handle window) const { return FTable.ScreenRect(window); }
    std::optional<gfx::Point> ClientToScreen(Handle window, gfx::Point point) const
    {
        return FTable.ClientToScreen(window, point);
    }
    std::optional<gfx::Point> ScreenToClient(Handle window, gfx::Point point) const
    {
        return FTable.ScreenToClient(window, point);
    }
    bool SetText(Handle window, std::string_view text);
    Handle Parent(Handle window) const { return FTable.Parent(window); }
    Handle Root(Handle window) const { return FTable.Root(window); }
    bool IsChild(Handle parent, Handle window) const { return FTable.IsChild(parent, window); }
    Handle Related(Handle window, Relation relation) const { return FTable.Related(window, relation); }
    bool SetParent(Handle child, Handle parent);
    // Puts a window above its siblings (a top-level: above the others of its band).
    bool BringToTop(Handle window);
    // A top-level's icon: its images, of which the first of each size is
    // kept (none: no icon). An open window shows it at once.
    bool SetIcon(Handle window, std::span<const IconImage> images);
    Handle WindowFromPoint(gfx::Point screen) const { return FTable.WindowFromPoint(screen); }

    // Messages.
    std::intptr_t Send(Handle window, std::uint32_t id, std::uintptr_t wParam, std::intptr_t lParam);
    std::intptr_t Call(
        Procedure procedure, Handle window, std::uint32_t id, std::uintptr_t wParam, std::intptr_t lParam);
    std::intptr_t DefaultProcedure(Handle window, std::uint32_t id, std::uintptr_t wParam, std::intptr_t lParam);
    bool Post(Handle window, std::uint32_t id, std::uintptr_t wParam, std::intptr_t lParam);
    void PostQuit(int exitCode);
    // Posted messages, then input, then WM_QUIT, then WM_PAINT, then WM_TIMER.
    std::optional<Message> Peek(const MessageFilter& filter, Removal removal);
    // Waits in the backend (never longer than to the next timer) until a message comes.
    Message Get(const MessageFilter& filter);
    void Wait();
    std::intptr_t Dispatch(const Message& message);

    // Timers: window timers by (window, id); a timer of no window gets a new id.
    std::uintptr_t SetTimer(Handle window, std::uintptr_t id, unsigned milliseconds, std::intptr_t callback);
    bool KillTimer(Handle window, std::uintptr_t id);

    // Focus, activation, capture, keys and the pointer.
    std::optional<Handle> SetFocus(Handle window)
    {
        return FInput.SetFocus(window);
    } // the former focus; nothing on failure
    Handle Focus() const { return FInput.Focus(); }
    Handle Active() const { return FInput.Active(); }
    std::optional<Handle> Activate(Handle window) { return FInput.Activate(window); }
    Handle SetCapture(Handle window) { return FInput.SetCapture(window); }
    bool ReleaseCapture() { return FInput.ReleaseCapture(); }
    Handle Capture() const { return FInput.Capture(); }
    // What makes a double click (see Input); the desktop's settings may replace the defaults.
    static constexpr unsigned kDefaultDoubleClickTime = Input::kDefaultDoubleClickTime;
    static constexpr gfx::Size kDefaultDoubleClickSize = Input::kDefaultDoubleClickSize;
    unsigned DoubleClickTime() const { return FInput.DoubleClickTime(); }
    void SetDoubleClickTime(unsigned milliseconds) { FInput.SetDoubleClickTime(milliseconds); }
    gfx::Size DoubleClickSize() const { return FInput.DoubleClickSize(); }
    void SetDoubleClickSize(gfx::Size size) { FInput.SetDoubleClickSize(size); }
    // The desktop's settings (platform/window/Settings.cpp): the double-click
    // limits follow them, and a change reaches every top-level window as
    // SettingChange, a changed density first as DpiChanged.
    const backend::DesktopSettings& Settings() const { return FSettings; }
    void ApplySettings(const backend::DesktopSettings& settings, bool announce);
    // The state as of the input message handled last (Shift, Control and
    // Alt), or as it is now for every other key.
    std::int16_t KeyState(int virtualKey) const { return FInput.KeyState(virtualKey); }
    std::int16_t AsyncKeyState(int virtualKey) const { return FInput.AsyncKeyState(virtualKey); }
    gfx::Point CursorPosition() const { return FInput.CursorPosition(); }
    bool TrackLeave(Handle window) { return FInput.TrackLeave(window); }
    bool CancelTrackLeave(Handle window) { return FInput.CancelTrackLeave(window); }
    Handle Tracked() const { return FInput.Tracked(); }
    Handle Hover() const { return FInput.Hover(); }

    // Painting.
    bool Invalidate(Handle window, std::optional<gfx::Rect> area, bool erase);
    bool Validate(Handle window, std::optional<gfx::Rect> area);
    bool UpdateNow(Handle window);
    std::optional<gfx::Rect> UpdateRect(Handle window) const;
    // Takes the update area and validates the window, as BeginPaint does.
    std::optional<UpdateArea> TakeUpdate(Handle window);
    std::optional<Surface> SurfaceOf(Handle window) const;
    // What a DC on the window calls for each area it writes (target coordinates).
    std::function<void(gfx::Rect)> DrawnNotifier(Handle window) { return FPainter.DrawnNotifier(window); }
    void PresentPending() { FPainter.PresentPending(); }

    // Layered top-levels: position, size and content (size of the content) in one step.
    bool UpdateLayered(
        Handle window, std::optional<gfx::Point> position, const gfx::Bitmap& content, std::uint8_t alpha);

    // Turns one backend event into messages and state; public for tests of the translation.
    void Translate(const backend::NativeEvent& event);
    // Drains every event the backend already holds.
    void PumpBackend();

    backend::NativeId NativeOf(Handle window) const { return FTable.NativeOf(window); }
    Handle WindowOfNative(backend::NativeId native) const { return FTable.WindowOfNative(native); }

    // Assistive technology: a window says that something it tells about
    // itself (msg::GetObject) changed; the backend hears of it when the loop
    // next runs out of messages. Costs nothing while nobody listens.
    void NoteAccessibleChange(Handle window);
    void PublishAccessible();

private:
    Window* Require(Handle window) { return FTable.Require(window); }
    const Window* Require(Handle window) const { return FTable.Require(window); }
    bool CheckStyles(const CreateSpec& spec, const Window* parent);
    void Forget(Handle window);
    void OpenNative(Window& window);
    // Gives an open top-level's backend window its icon at the sizes the
    // present density asks for.
    void ShowIcon(const Window& window);
    void ShowNative(Window& window, bool activate);
    void ShowTopLevel(Handle window, bool activate);
    void HideTopLevel(Handle window);
    void TranslateMoved(const backend::NativeEvent& event);
    void TranslateAccessible(const backend::NativeEvent& event);

    backend::Backend& FBackend;
    Caller FCaller = nullptr;
    WindowTable FTable;
    MessageQueue FQueue;
    Input FInput;
    Painter FPainter;
    backend::DesktopSettings FSettings;
    std::unique_ptr<AccessiblePublisher> FAccessible; // only while assistive technology listens
};

} // namespace wnd
