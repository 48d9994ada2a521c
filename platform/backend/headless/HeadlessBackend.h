// SPDX-License-Identifier: MIT

#pragma once

#include "platform/backend/Backend.h"
#include "platform/backend/accessibility/AccessibleTree.h"
#include "platform/gfx/Bitmap.h"
#include "platform/gfx/Color.h"
#include "platform/gfx/Geometry.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace backend {

// A backend with no outside world: an in-memory screen that composes the
// windows by their stacking order, input that tests inject, and a clock that
// only moves when a test advances it. Waiting never sleeps: an empty wait
// with a timeout returns at once (time passes only through Advance), and a
// wait without one, which would never end, throws BackendError instead of
// hanging the test.
class HeadlessBackend final : public Backend {
public:
    static constexpr gfx::Size kDefaultScreenSize { 1024, 768 };
    static constexpr gfx::Color kDesktopColor = gfx::MakeColor(58, 110, 165);
    static constexpr gfx::Color kUnpresentedColor = gfx::MakeColor(0, 0, 0);
    // Empty timed waits in a row after which a waiting loop counts as stuck.
    static constexpr int kStuckWaitLimit = 10000;

    explicit HeadlessBackend(gfx::Size screen = kDefaultScreenSize);

    // What a test can see of a window.
    struct WindowInfo {
        NativeId Id = kNoWindow;
        WindowKind Kind = WindowKind::Frame;
        std::string Title;
        std::string ClassName;
        gfx::Rect Bounds;
        bool Visible = false;
        bool Minimized = false;
        bool Resizable = false;
        bool Minimizable = false;
        bool Maximizable = false;
        bool HasIcon = false;
        std::vector<gfx::Size> IconSizes; // of the icon's images, in the order given
        NativeId Owner = kNoWindow;
        bool Dialog = false;
        std::uint8_t Alpha = 255;
        int PresentCount = 0;
    };

    NativeId OpenWindow(const WindowSpec& spec) override;
    void CloseWindow(NativeId window) override;
    void SetBounds(NativeId window, gfx::Rect clientArea) override;
    gfx::Rect Bounds(NativeId window) const override;
    void SetTitle(NativeId window, std::string_view title) override;
    void SetIcon(NativeId window, std::span<const gfx::Bitmap> icons) override;
    void Show(NativeId window, bool activate) override;
    void Hide(NativeId window) override;
    void Activate(NativeId window) override;
    void Present(NativeId window, const gfx::Bitmap& image, gfx::Rect dirty) override;
    void PresentOverlay(NativeId window, gfx::Rect screenArea, const gfx::Bitmap& content, std::uint8_t alpha) override;
    gfx::Size ScreenSize() const override { return FScreenSize; }
    gfx::Point PointerPosition() const override { return FPointer; }
    DesktopSettings Settings() const override { return FSettings; }
    std::optional<NativeEvent> WaitEvent(std::optional<Milliseconds> timeout) override;
    std::optional<NativeEvent> PollEvent() override;
    void Wake() override { }
    Milliseconds Now() const override { return FNow; }
    void UpdateAccessible(const AccessibleNode& node) override;
    void RemoveAccessible(AccessibleId id) override;

    // Injected input. Positions are screen coordinates.
    void MovePointer(gfx::Point screen);
    void PressButton(int button);
    void ReleaseButton(int button);
    void Click(gfx::Point screen, int button = 1);
    void PressKey(std::uint16_t virtualKey, bool repeat = false);
    void ReleaseKey(std::uint16_t virtualKey);
    void LeaveScreen();
    // What a window manager or the user does to a window.
    void Focus(NativeId window);
    void RequestClose(NativeId window);
    void Minimize(NativeId window);
    void Restore(NativeId window);
    void Expose(NativeId window, gfx::Rect area);
    void MoveFromOutside(NativeId window, gfx::Rect clientArea);
    void DestroyFromOutside(NativeId window);
    // What a session that ends, or Ctrl+C in a terminal, does to a program
    // on a real backend: a request to end it.
    void RequestEnd();
    // What the desktop's settings manager does: new settings, announced by
    // an event as a real desktop announces them.
    void ChangeSettings(const DesktopSettings& settings);

    // Assistive technology, as a screen reader would see the program: the
    // tree the window layer described while accessibility is on, and every
    // event that tree made, oldest first. Requests are refused (false) for
    // objects the tree does not hold or that cannot act or take the focus.
    void StartAccessibility();
    void StopAccessibility();
    const AccessibleTree& Accessible() const { return FAccessible; }
    const std::vector<AccessibleEvent>& AccessibleEvents() const { return FAccessibleEvents; }
    void ClearAccessibleEvents() { FAccessibleEvents.clear(); }
    bool RequestAction(AccessibleId id, int action = 0);
    bool RequestFocus(AccessibleId id);

    // Time.
    void Advance(Milliseconds elapsed);
    // With auto-advance on, an empty timed wait moves the clock to the end of
    // the timeout, so a loop that waits for timers runs on by itself.
    void SetAutoAdvance(bool on) { FAutoAdvance = on; }
    // Called when a wait finds nothing queued, before it gives up: the place
    // to inject input into a nested loop (a modal box) that a test cannot
    // reach otherwise.
    void SetIdleHandler(std::function<void()> handler) { FIdleHandler = std::move(handler); }

    // Queries.
    std::vector<WindowInfo> Windows() const; // stacking order, bottom first
    std::optional<WindowInfo> Window(NativeId window) const;
    // The icon's image of that size, or null.
    const gfx::Bitmap* Icon(NativeId window, gfx::Size size) const;
    // The last image presented to a frame (its client area) or the content of an overlay.
    const gfx::Bitmap* Presented(NativeId window) const;
    int PresentCount(NativeId window) const;
    // The screen as composed now: desktop colour, visible frames in stacking
    // order, then visible overlays blended with their constant alpha. Every
    // pixel is opaque.
    gfx::Bitmap Screen() const;
    NativeId Focused() const { return FFocused; }
    NativeId UnderPointer() const { return FUnderPointer; }
    std::size_t PendingEvents() const { return FEvents.size(); }

private:
    struct NativeWindow {
        WindowInfo Info;
        gfx::Bitmap Image;
        std::vector<gfx::Bitmap> Icons;
    };

    NativeWindow* FindWindow(NativeId window);
    static void TakeIcon(NativeWindow& window, std::span<const gfx::Bitmap> icons);
    const NativeWindow* FindWindow(NativeId window) const;
    NativeId WindowAt(gfx::Point screen) const;
    void Raise(NativeId window);
    void SetFocused(NativeId window);
    void Queue(NativeEvent event);
    NativeEvent PointerEvent(NativeEvent::Kind kind, NativeId window) const;
    unsigned ModifierMask() const;
    void Forget(NativeId window);

    gfx::Size FScreenSize;
    DesktopSettings FSettings;
    std::map<NativeId, NativeWindow> FWindows;
    std::vector<NativeId> FStacking; // bottom first
    NativeId FNextId = 1;
    std::deque<NativeEvent> FEvents;
    Milliseconds FNow { 0 };
    bool FAutoAdvance = false;
    int FEmptyWaits = 0;
    std::function<void()> FIdleHandler;

    gfx::Point FPointer { -1, -1 };
    NativeId FUnderPointer = kNoWindow;
    NativeId FGrab = kNoWindow;
    unsigned FButtons = 0;
    NativeId FFocused = kNoWindow;
    bool FShift = false;
    bool FControl = false;
    bool FAlt = false;

    std::vector<AccessibleEvent> FAccessibleEvents;
    AccessibleTree FAccessible { [this](const AccessibleEvent& event) { FAccessibleEvents.push_back(event); } };
};

std::unique_ptr<Backend> CreateHeadlessBackend();

} // namespace backend
