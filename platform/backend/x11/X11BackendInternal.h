// SPDX-License-Identifier: MIT

#pragma once

// Internal to the X11 backend: the backend itself, which composes its parts.
// Each part keeps its own state and is read without the others:
//   Connection          the connection and the source of events (xcb alone)
//   Windows             frame and overlay records and the table that finds them
//   WindowManagerProbe  whether a window manager runs, and what it supports
//   SettingsWatcher     XSETTINGS, then Xft.dpi from RESOURCE_MANAGER
//   Keyboard            XKB through xkbcommon
//   OverlayCompositor   software blending of overlays without a compositor
//   AccessibilityLink   the accessibility bridge (backend-neutral)
// The backend's own files are the start and the end (X11Backend.cpp), the
// event loop and the translation of events (X11Events.cpp), frames
// (X11Frames.cpp) and overlays (X11Overlays.cpp).

#include "common/RingQueue.h"
#include "platform/backend/link/AccessibilityLink.h"
#include "platform/backend/signals/EndSignals.h"
#include "platform/backend/x11/Atoms.h"
#include "platform/backend/x11/Connection.h"
#include "platform/backend/x11/ImageBuffer.h"
#include "platform/backend/x11/Keyboard.h"
#include "platform/backend/x11/OverlayCompositor.h"
#include "platform/backend/x11/SettingsWatcher.h"
#include "platform/backend/x11/WindowManagerProbe.h"
#include "platform/backend/x11/Windows.h"
#include "platform/backend/x11/X11Backend.h"

#include <xcb/xcb.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace backend::atspi {
struct KeyStroke;
}

namespace backend::x11 {

class X11Backend final : public Backend {
public:
    explicit X11Backend(const X11Options& options);
    ~X11Backend() override;
    X11Backend(const X11Backend&) = delete;
    X11Backend& operator=(const X11Backend&) = delete;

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
    gfx::Size ScreenSize() const override { return FConnection.ScreenSize(); }
    gfx::Point PointerPosition() const override;
    std::optional<NativeEvent> WaitEvent(std::optional<Milliseconds> timeout) override;
    std::optional<NativeEvent> PollEvent() override;
    void Wake() override;
    Milliseconds Now() const override;
    DesktopSettings Settings() const override { return FSettings.Current(); }
    void RoundTrip() { FConnection.RoundTrip(); }
    void UpdateAccessible(const AccessibleNode& node) override { FAccessibility->Update(node); }
    void RemoveAccessible(AccessibleId id) override { FAccessibility->Remove(id); }

private:
    // Frames (X11Frames.cpp).
    NativeId OpenFrame(const WindowSpec& spec);
    void SetTitleProperties(xcb_window_t handle, std::string_view title);
    // _NET_WM_ICON from the images, or none when no image fits a request.
    void SetIconProperty(xcb_window_t handle, std::span<const gfx::Bitmap> icons);
    void SetClassHint(xcb_window_t handle, const std::string& className);
    void SetSizeHints(const FrameRecord& frame, gfx::Point frameOrigin);
    void SetNetWmProperties(xcb_window_t handle, xcb_atom_t windowType);
    void SetOwner(xcb_window_t handle, NativeId owner);
    FrameExtents RequestFrameExtents(xcb_window_t handle);
    FrameExtents ReadFrameExtents(xcb_window_t handle);
    void UpdateFrameBounds(FrameRecord& frame);
    void UpdateWmState(FrameRecord& frame);
    bool HasWindowManager() { return FWindowManager.Running(FSettings.Owner()); }
    void PresentImage(FrameRecord& frame, gfx::Rect area);

    // Overlays (X11Overlays.cpp).
    NativeId OpenOverlay(const WindowSpec& spec);
    void QueryShaping();
    OverlayMode ChooseOverlayMode() const;
    void MapOverlay(OverlayRecord& overlay);
    void ConfigureOverlay(const OverlayRecord& overlay, gfx::Rect shown);
    void RenderOverlay(OverlayRecord& overlay);
    void PutOverlay(OverlayRecord& overlay);
    void UnmapOverlay(OverlayRecord& overlay);

    // Images of either kind.
    SharedMemory SharedMemoryChoice() const;
    ImageBuffer& ImageOf(std::unique_ptr<ImageBuffer>& image, const VisualChoice& visual, bool frame, int width,
        int height, gfx::Rect area);

    // Events (X11Events.cpp).
    void Translate(const xcb_generic_event_t& event);
    void TranslateFrameEvent(const xcb_generic_event_t& event, FrameRecord& frame);
    void TranslateKey(const xcb_key_press_event_t& event, bool press, FrameRecord& frame);
    atspi::KeyStroke KeyStrokeOf(const xcb_key_press_event_t& event, bool press);
    bool IsAutoRepeatRelease(const xcb_key_press_event_t& event);
    void Push(const NativeEvent& event) { FQueue.PushBack(event); }
    void NotePointer(int rootX, int rootY) { FPointerSeen = gfx::Point { rootX, rootY }; }
    // Translates the events the connection holds or has queued, until one
    // of ours is queued or none is left.
    bool Drain();
    void TakeWake();

    X11Options FOptions;
    Connection FConnection;
    Atoms FAtoms;
    SettingsWatcher FSettings;
    WindowManagerProbe FWindowManager;
    Keyboard FKeyboard;
    WindowTable FWindows;
    SharedMemorySupport FSharedMemory;
    OverlayCompositor FCompositor;
    std::string FInstanceName;
    bool FShapingQueried = false; // whether the two below have been asked for
    bool FHaveXFixes = false;
    bool FHaveShape = false;
    mutable bool FSharedMemoryWorks = true;
    bool FFramePresented = false; // shared memory and the accessibility bridge wait for the first frame
    int FLooksToSkip = 0; // looks without a wait that do not poll (X11Events.cpp)
    int FWakeFd = -1;
    // Writes to FWakeFd when a signal asks the program to end.
    std::optional<EndSignals> FEndSignals;
    ring::Queue<NativeEvent> FQueue;
    // Where the pointer was at the last event that carried it, while the
    // pointer is over one of our windows (or held there by a button's grab):
    // every move then reaches us as an event, so the server need not be
    // asked. Empty once the pointer left, when only the server can tell.
    std::optional<gfx::Point> FPointerSeen;
    // Keycodes pressed (to mark auto-repeats) and those whose press became
    // a close request: a bit each, no allocation per key.
    std::uint64_t FKeysDown[4] = {};
    std::uint64_t FSwallowedKeys[4] = {};
    std::optional<unsigned> FBusRequest; // the root's AT_SPI_BUS, read when the bridge starts
    std::unique_ptr<AccessibilityLink> FAccessibility;
};

} // namespace backend::x11
