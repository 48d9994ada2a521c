#pragma once

#include "platform/backend/Backend.h"
#include "platform/gfx/Bitmap.h"
#include "platform/gfx/Geometry.h"
#include "platform/window/Handle.h"
#include "platform/window/Window.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace wnd {

class AccessiblePublisher;

// One message: which window, which number, the two parameters, and when and
// where the pointer was when it was made.
struct Message {
    Handle Window = Handle::None;
    std::uint32_t Id = 0;
    std::uintptr_t WParam = 0;
    std::intptr_t LParam = 0;
    std::uint32_t Time = 0;
    gfx::Point Cursor;
    // For input: which of Shift, Control and Alt were down when it was made
    // (bits 1, 2, 4), so that the key state read while handling it is the
    // state of that moment, not of input still queued behind it.
    std::uint8_t Modifiers = 0;
    bool IsInput = false;
};

// Which messages a Peek or Get looks at: those of one window (or of every
// window, or only those of no window) with numbers in [First, Last] (0, 0:
// every number).
struct MessageFilter {
    enum class Scope { AnyWindow, OneWindow, NoWindow };
    Scope Of = Scope::AnyWindow;
    Handle Window = Handle::None;
    std::uint32_t First = 0;
    std::uint32_t Last = 0;

    bool Matches(Handle window, std::uint32_t id) const;
};

enum class Removal { Keep, Remove };

struct CreateSpec {
    std::string ClassName;
    std::string Title;
    std::uint32_t Style = 0;
    std::uint32_t ExStyle = 0;
    gfx::Rect Bounds; // screen for a top-level, parent's client area for a child
    bool DefaultPosition = false; // a top-level: centred by the backend, frame included
    const gfx::Bitmap* Icon = nullptr; // a top-level's icon, copied
    Handle Parent = Handle::None; // parent of a child, owner of a top-level
    std::uintptr_t Id = 0;
    std::uintptr_t Instance = 0;
    std::intptr_t CreationData = 0; // the lParam of the creation messages
};

enum class ShowCommand { Hide, Show, ShowNoActivate, Minimize, Restore };

enum class Relation { First, Last, Next, Previous, Owner, Child };

// Where a window's pixels go: a back buffer, the window's client origin in
// it, and the part of it the window may draw on.
struct Surface {
    gfx::Bitmap* Target = nullptr;
    gfx::Point Origin;
    gfx::Rect Clip;
};

// What a window was asked to paint: the area (client coordinates) and
// whether its background should be erased first.
struct UpdateArea {
    gfx::Rect Area;
    bool Erase = false;
};

// The window system of one program: the window table and classes, the
// message queue and timers, input turned into messages, focus, activation,
// capture, pointer-leave tracking, painting into per-frame back buffers, and
// layered windows. It owns no backend but works on one that outlives it.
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
    std::uint16_t RegisterClass(const WindowClass& windowClass);
    bool UnregisterClass(std::string_view name);
    const WindowClass* FindClass(std::string_view name) const;
    const WindowClass* FindClassByAtom(std::uint16_t atom) const;
    WindowClass* MutableClassOf(Handle window);

    // Windows.
    Handle CreateWindow(const CreateSpec& spec);
    // Destroys every window, with its messages; the desktop's destructor does too.
    void DestroyAll();
    bool DestroyWindow(Handle window);
    bool IsWindow(Handle window) const { return Find(window) != nullptr; }
    const Window* Find(Handle window) const;
    Window* Find(Handle window);
    // Every live window, top-levels in z-order (bottom first) each followed by its children.
    std::vector<Handle> Windows() const;
    std::vector<Handle> TopLevels() const { return FTopLevels; }

    std::optional<bool> ShowWindow(Handle window, ShowCommand command); // the former visibility
    bool IsVisible(Handle window) const; // the window and all its ancestors
    std::optional<bool> EnableWindow(Handle window, bool enable); // whether it was disabled
    bool IsEnabled(Handle window) const;
    bool SetBounds(Handle window, std::optional<gfx::Point> position, std::optional<gfx::Size> size);
    bool SetStyle(Handle window, std::uint32_t style);
    bool SetExStyle(Handle window, std::uint32_t exStyle);
    std::optional<gfx::Rect> ScreenRect(Handle window) const;
    std::optional<gfx::Point> ClientToScreen(Handle window, gfx::Point point) const;
    std::optional<gfx::Point> ScreenToClient(Handle window, gfx::Point point) const;
    bool SetText(Handle window, std::string_view text);
    Handle Parent(Handle window) const;
    Handle Root(Handle window) const;
    bool IsChild(Handle parent, Handle window) const;
    Handle Related(Handle window, Relation relation) const;
    bool SetParent(Handle child, Handle parent);
    // Puts a window above its siblings (a top-level: above the others of its band).
    bool BringToTop(Handle window);
    bool SetIcon(Handle window, const gfx::Bitmap* icon);
    Handle WindowFromPoint(gfx::Point screen) const;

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
    std::optional<Handle> SetFocus(Handle window); // the former focus; nothing on failure
    Handle Focus() const { return FFocus; }
    Handle Active() const { return FActive; }
    std::optional<Handle> Activate(Handle window);
    Handle SetCapture(Handle window);
    bool ReleaseCapture();
    Handle Capture() const { return FCapture; }
    // The state as of the input message handled last (Shift, Control and
    // Alt), or as it is now for every other key.
    std::int16_t KeyState(int virtualKey) const;
    std::int16_t AsyncKeyState(int virtualKey) const;
    gfx::Point CursorPosition() const { return FCursor; }
    bool TrackLeave(Handle window);
    bool CancelTrackLeave(Handle window);
    Handle Tracked() const { return FTracked; }
    Handle Hover() const { return FHover; }

    // Painting.
    bool Invalidate(Handle window, std::optional<gfx::Rect> area, bool erase);
    bool Validate(Handle window, std::optional<gfx::Rect> area);
    bool UpdateNow(Handle window);
    std::optional<gfx::Rect> UpdateRect(Handle window) const;
    // Takes the update area and validates the window, as BeginPaint does.
    std::optional<UpdateArea> TakeUpdate(Handle window);
    std::optional<Surface> SurfaceOf(Handle window) const;
    // What a DC on the window calls for each area it writes (target coordinates).
    std::function<void(gfx::Rect)> DrawnNotifier(Handle window);
    void PresentPending();

    // Layered top-levels: position, size and content (size of the content) in one step.
    bool UpdateLayered(
        Handle window, std::optional<gfx::Point> position, const gfx::Bitmap& content, std::uint8_t alpha);

    // Turns one backend event into messages and state; public for tests of the translation.
    void Translate(const backend::NativeEvent& event);
    // Drains every event the backend already holds.
    void PumpBackend();

    backend::NativeId NativeOf(Handle window) const;
    Handle WindowOfNative(backend::NativeId native) const;

    // Assistive technology: a window says that something it tells about
    // itself (msg::GetObject) changed; the backend hears of it when the loop
    // next runs out of messages. Costs nothing while nobody listens.
    void NoteAccessibleChange(Handle window);
    void PublishAccessible();

private:
    struct Timer {
        Handle Window = Handle::None;
        std::uintptr_t Id = 0;
        std::chrono::milliseconds Period { 0 };
        std::chrono::milliseconds Next { 0 };
        std::intptr_t Callback = 0;
    };

    Window* Require(Handle window);
    const Window* Require(Handle window) const;
    Handle AllocateSlot(std::unique_ptr<Window> window);
    bool CheckStyles(const CreateSpec& spec, const Window* parent);

    void DestroyTree(Handle window);
    void CollectPreOrder(Handle window, std::vector<Handle>& out) const;
    void Forget(Handle window);

    void OpenNative(Window& window);
    void ShowTopLevel(Handle window, bool activate);
    void HideTopLevel(Handle window);
    Handle ActivateFrom(Handle root, std::uintptr_t how, bool tellBackend);
    void ActivateNext(Handle leaving);
    bool CanActivate(const Window& window) const;
    void RaiseTopLevel(Handle window);

    gfx::Point OriginInRoot(const Window& window) const;
    gfx::Rect RectInRoot(const Window& window) const;
    gfx::Rect VisibleRectInRoot(const Window& window) const;
    bool AncestorsVisible(const Window& window) const;
    bool AncestorsEnabled(const Window& window) const;
    Handle HitTest(Handle topLevel, gfx::Point client) const;
    Handle HitTestScreen(gfx::Point screen) const;
    void InvalidateInParent(const Window& window, gfx::Rect clientRect);
    void NoteDrawn(Handle root, gfx::Rect area);
    Handle FindPaintCandidate(const MessageFilter& filter) const;
    std::optional<Message> TakeTimer(const MessageFilter& filter, Removal removal);
    std::optional<std::chrono::milliseconds> TimeToNextTimer() const;
    void RemoveMessagesOf(Handle window);

    void PointerAt(Handle topLevel, gfx::Point client, bool inside);
    void UpdateHover(Handle hover);
    void QueueInput(Handle window, std::uint32_t id, std::uintptr_t wParam, std::intptr_t lParam);
    void TranslatePointer(const backend::NativeEvent& event);
    void TranslateButton(const backend::NativeEvent& event);
    void TranslateKey(const backend::NativeEvent& event);
    void TranslateFocus(const backend::NativeEvent& event);
    void TranslateMoved(const backend::NativeEvent& event);
    std::uintptr_t MouseFlags() const;
    void SetModifiers(unsigned modifiers);
    void DropFocus(Handle newFocus);
    void TranslateAccessible(const backend::NativeEvent& event);

    backend::Backend& FBackend;
    Caller FCaller = nullptr;

    std::vector<std::unique_ptr<WindowClass>> FClasses;
    std::uint16_t FNextAtom = 0xC000;
    HandleTable<Window, kHandleTag> FWindows;
    std::vector<Handle> FTopLevels; // z-order, bottom first

    std::deque<Message> FPosted;
    std::deque<Message> FInput;
    bool FQuitPending = false;
    int FQuitCode = 0;
    std::vector<Timer> FTimers;
    std::uintptr_t FNextThreadTimer = 1;

    Handle FFocus = Handle::None;
    Handle FActive = Handle::None;
    Handle FCapture = Handle::None;
    Handle FGrab = Handle::None; // the window a button went down on, while any is held
    Handle FHover = Handle::None; // the window under the pointer
    Handle FTracked = Handle::None;
    gfx::Point FCursor;
    unsigned FButtons = 0; // bit 0 left, 1 middle, 2 right
    std::array<bool, 256> FKeysDown {};
    std::optional<std::uint8_t> FHandledModifiers;
    std::array<bool, 256> FKeysToggled {};
    std::unique_ptr<AccessiblePublisher> FAccessible; // only while assistive technology listens
};

} // namespace wnd
