// SPDX-License-Identifier: MIT

#pragma once

// Private to the X11 backend: software blending of overlays where no
// compositor runs. Before an overlay is mapped the screen beneath it is
// grabbed (generously: a pulse grows from where it starts); where a frame of
// ours showed, its later presents stay visible beneath the overlay. What
// lies beneath is kept from one update to the next, and read again only
// where a frame beneath presented, moved or went away.

#include "platform/backend/x11/Connection.h"
#include "platform/backend/x11/ImageBuffer.h"
#include "platform/backend/x11/Windows.h"

#include <span>

namespace backend::x11 {

class OverlayCompositor {
public:
    OverlayCompositor(Connection& connection, const WindowTable& windows, SharedMemorySupport& sharedMemory);

    // Makes the grab hold the overlay's shown part (grabbing, or grabbing
    // more, as needed); grabs use shared memory as choice says.
    void EnsureBackground(OverlayRecord& overlay, SharedMemory choice);
    // What lies beneath the shown part, into overlay.Composed (shown's size).
    void ComposeBeneath(OverlayRecord& overlay);
    // After a new grab, or once the overlay shows nothing: nothing of what
    // lies beneath is known.
    static void Forget(SoftwareLayer& layer);

private:
    void Grab(const OverlayRecord& overlay, gfx::Rect area, gfx::Bitmap& pixels, std::vector<NativeId>& live,
        SharedMemory choice);
    FrameStamp StampOf(NativeId frame) const;
    void UpdateBeneath(SoftwareLayer& layer, gfx::Rect area);
    // What lies under a software overlay along part of a screen row, from x
    // on: where a frame of ours showed, what it presents now, else the grab.
    void BackgroundRow(const SoftwareLayer& layer, int x, int y, std::span<gfx::Color> pixels) const;
    static NativeId LiveFrameAt(const SoftwareLayer& layer, int x, int y);
    static void ReadPresented(const FrameRecord& frame, gfx::Point from, std::span<gfx::Color> pixels);

    Connection& FConnection;
    const WindowTable& FWindows;
    SharedMemorySupport& FSharedMemory;
};

} // namespace backend::x11
