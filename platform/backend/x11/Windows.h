// SPDX-License-Identifier: MIT

#pragma once

// Private to the X11 backend: what it knows about each of its windows, a
// frame and an overlay each a record of its own, and the table that finds
// them. Records live from OpenWindow to CloseWindow, also after the server
// destroyed the window.
//
// Per event the table is looked up by the X window: its entries are one
// small array of (window, record) pairs, and the last one found is tried
// first, since nearly every event is for the one frame under the pointer.

#include "platform/backend/Backend.h"
#include "platform/backend/x11/Conversion.h"
#include "platform/backend/x11/ImageBuffer.h"

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

namespace backend::x11 {

// The X protocol carries positions as 16-bit signed and sizes as 16-bit
// unsigned numbers, and a window is at least one pixel wide and high.
inline constexpr int kMaxWindowSide = 32767;
inline constexpr int kMinPosition = -32768;
inline constexpr int kMaxPosition = 32767;

inline gfx::Rect ProtocolGeometry(gfx::Rect r)
{
    return { std::clamp(r.X, kMinPosition, kMaxPosition), std::clamp(r.Y, kMinPosition, kMaxPosition),
        std::clamp(r.Width, 1, kMaxWindowSide), std::clamp(r.Height, 1, kMaxWindowSide) };
}

// Rectangles from callers are brought into a range where no edge
// computation can overflow; anything beyond it is far off every screen.
inline constexpr int kFarAway = 1 << 24;

inline gfx::Rect Sane(gfx::Rect r)
{
    return { std::clamp(r.X, -kFarAway, kFarAway), std::clamp(r.Y, -kFarAway, kFarAway),
        std::clamp(r.Width, 0, kFarAway), std::clamp(r.Height, 0, kFarAway) };
}

// A frame: an ordinary top-level window, decorated and managed.
struct FrameRecord {
    NativeId Id = kNoWindow;
    xcb_window_t Handle = 0;
    xcb_gcontext_t Gc = 0;
    std::unique_ptr<ImageBuffer> Image;
    gfx::Rect Bounds; // the client area on the screen
    bool Alive = true; // false once the server destroyed the window
    bool Mapped = false;
    bool Resizable = true;
    bool ActivateOnMap = false;
    bool Minimized = false;
    bool PointerInside = false;
    bool Focused = false;
    FrameExtents Extents;
    gfx::Rect PendingExpose; // exposed parts collected until the last of a series
    // The size of the image last presented. Its pixels stay in Image (which
    // may be larger), where software overlays above read their background.
    gfx::Size Presented;
    std::uint64_t Presents = 0; // how many presents wrote into Image
};

enum class OverlayMode {
    Compositor,
    Software,
};

// What the pixels a frame shows on the screen depend on: where it shows
// them, in which image, and how often it has presented into that image.
struct FrameStamp {
    NativeId Id = kNoWindow;
    gfx::Rect OnScreen;
    const ImageBuffer* Image = nullptr;
    std::uint64_t Presents = 0;
    friend bool operator==(const FrameStamp&, const FrameStamp&) = default;
};

// What software blending keeps under one overlay (OverlayCompositor).
struct SoftwareLayer {
    gfx::Rect Captured; // the part of the screen grabbed before mapping
    gfx::Bitmap Background; // ... its pixels
    std::vector<NativeId> Live; // ... per pixel, the frame of ours that showed there (its pixels stay live)
    // What lies beneath the overlay now, over all of Captured, kept from one
    // update to the next: valid within BeneathValid while every frame in
    // BeneathOf is as its stamp says.
    gfx::Bitmap Beneath;
    gfx::Rect BeneathValid;
    std::vector<FrameStamp> BeneathOf;
};

// An overlay: topmost, undecorated, click-through, never focused.
struct OverlayRecord {
    NativeId Id = kNoWindow;
    xcb_window_t Handle = 0;
    xcb_gcontext_t Gc = 0;
    xcb_colormap_t Colormap = 0; // its own, for the ARGB visual
    std::unique_ptr<ImageBuffer> Image;
    OverlayMode Mode = OverlayMode::Software;
    bool Alive = true;
    bool Mapped = false;
    bool WantVisible = false;
    bool HasContent = false;
    gfx::Rect Area; // on the screen, as asked for
    gfx::Rect Shown; // the part of Area on the screen: the X window's geometry
    gfx::Bitmap Content; // opaque: only its colours are laid over what lies beneath
    std::uint8_t Alpha = 0;
    SoftwareLayer Layer;
    gfx::Bitmap Composed; // an update's pixels before they take the server's format
};

class WindowTable {
public:
    struct Entry {
        xcb_window_t Handle = 0;
        NativeId Id = kNoWindow;
        FrameRecord* Frame = nullptr; // one of the two
        OverlayRecord* Overlay = nullptr;
    };

    NativeId Add(std::unique_ptr<FrameRecord> frame);
    NativeId Add(std::unique_ptr<OverlayRecord> overlay);
    // Forgets the window; its record goes with it.
    void Remove(NativeId id);

    const Entry* Find(NativeId id) const;
    FrameRecord* Frame(NativeId id) const;
    OverlayRecord* Overlay(NativeId id) const;
    // The entry of an X window of ours; null for any other.
    const Entry* FindHandle(xcb_window_t handle) const
    {
        if (FLast < FEntries.size() && FEntries[FLast].Handle == handle)
            return &FEntries[FLast];
        for (std::size_t i = 0; i < FEntries.size(); ++i) {
            if (FEntries[i].Handle == handle) {
                FLast = i;
                return &FEntries[i];
            }
        }
        return nullptr;
    }
    const std::vector<Entry>& Entries() const { return FEntries; }
    const std::vector<std::unique_ptr<FrameRecord>>& Frames() const { return FFrames; }
    const std::vector<std::unique_ptr<OverlayRecord>>& Overlays() const { return FOverlays; }

private:
    NativeId FNextId = 1;
    std::vector<Entry> FEntries;
    mutable std::size_t FLast = 0;
    std::vector<std::unique_ptr<FrameRecord>> FFrames;
    std::vector<std::unique_ptr<OverlayRecord>> FOverlays;
};

// Where on the screen a frame shows pixels it has presented; empty when it
// shows none (hidden, minimised, nothing presented yet).
gfx::Rect PresentedOnScreen(const FrameRecord& frame);

} // namespace backend::x11
