// SPDX-License-Identifier: MIT

#pragma once

#include "platform/backend/Backend.h"
#include "platform/gfx/Bitmap.h"
#include "platform/gfx/Geometry.h"
#include "platform/window/Handle.h"
#include "platform/window/Message.h"
#include "platform/window/Window.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <unordered_map>

namespace wnd {

class WindowTable;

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

// The painting of a desktop's windows: what each window has yet to paint,
// the back buffer of each frame with the part of it not yet on the screen,
// and the content of each layered window. It reads the window table and
// presents through the backend, but sends no message: WM_PAINT is the
// desktop's to hand out.
class Painter {
public:
    Painter(const WindowTable& table, backend::Backend& backend);
    Painter(const Painter&) = delete;
    Painter& operator=(const Painter&) = delete;

    // Update areas, in client coordinates.
    void Invalidate(const Window& window, std::optional<gfx::Rect> area, bool erase);
    // Invalidates what the window covers of its parent.
    void InvalidateInParent(const Window& window, gfx::Rect clientRect);
    void Validate(const Window& window, std::optional<gfx::Rect> area);
    gfx::Rect UpdateRect(Handle window) const; // empty when valid
    // Takes the update area and validates the window, as BeginPaint does.
    UpdateArea TakeUpdate(Handle window);
    // The window that is due a WM_PAINT the filter lets through: parents
    // before their children, top-levels from the bottom up.
    Handle NextToPaint(const MessageFilter& filter) const;

    // Frames: top-levels drawn into a back buffer.
    void AddFrame(Handle window, gfx::Size size);
    // Fits the frame's back buffer to the window's new size, keeping what
    // it can, and has all of the window painted again.
    void FrameResized(const Window& window);
    std::optional<Surface> SurfaceOf(const Window& window) const;
    // What a DC on the window calls for each area it writes (target coordinates).
    std::function<void(gfx::Rect)> DrawnNotifier(Handle window);
    void PresentPending();
    // Has what the backend lost of a frame on the screen presented again, with
    // the next present of what was painted.
    void Expose(const Window& window, gfx::Rect area);

    // Layered top-levels show content handed over whole, never a back buffer.
    void SetLayer(Handle window, const gfx::Bitmap& content, std::uint8_t alpha);
    bool HasLayer(Handle window) const;
    void PresentLayer(const Window& window);
    // Presents the content at the window's new place, if it still fits the window.
    void LayerMoved(const Window& window);

    // Forgets the window's update area, back buffer and content.
    void WindowDestroyed(Handle window);

private:
    struct Frame {
        gfx::Bitmap BackBuffer;
        gfx::Rect Dirty; // back-buffer area not yet presented
    };
    struct Layer {
        gfx::Bitmap Content;
        std::uint8_t Alpha = 255;
    };

    void NoteDrawn(Handle window, gfx::Rect area);

    const WindowTable& FTable;
    backend::Backend& FBackend;
    std::unordered_map<Handle, UpdateArea> FUpdates; // the windows with a non-empty update area
    std::unordered_map<Handle, Frame> FFrames;
    std::unordered_map<Handle, Layer> FLayers; // only after a layered update
};

} // namespace wnd
