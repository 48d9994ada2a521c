// SPDX-License-Identifier: MIT

#pragma once

// Private to the X11 backend: includes Xlib and MIT-SHM.
#include "platform/backend/x11/Conversion.h"
#include "platform/gfx/Geometry.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <xcb/xcb.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <span>
#include <vector>

namespace backend::x11 {

enum class SharedMemory {
    Try, // use a shared segment when the server can attach it
    Avoid, // always send the pixels in the request
};

// One image of a fixed size in the server's pixel format, from which a window
// is presented or into which the screen is read: in a shared-memory segment
// when the server allows it (it then reads the pixels straight from our
// memory), else in memory of our own that Xlib sends with each request.
class XImageBuffer {
public:
    XImageBuffer(Display* display, Visual* visual, int depth, int width, int height, SharedMemory sharedMemory);
    ~XImageBuffer();
    XImageBuffer(const XImageBuffer&) = delete;
    XImageBuffer& operator=(const XImageBuffer&) = delete;

    int Width() const { return FImage->width; }
    int Height() const { return FImage->height; }
    bool UsesSharedMemory() const { return FAttached; }
    const PixelFormat& Format() const { return FFormat; }

    // The bytes of one row. Waits first until the server has read the
    // previous contents, so a present in flight is never torn.
    [[nodiscard]] std::span<std::uint8_t> WritableRow(int y);
    [[nodiscard]] std::span<const std::uint8_t> Row(int y) const;

    // Copies area (image coordinates = drawable coordinates) to the drawable:
    // from the shared segment when the area is large, else in the request.
    void Put(Drawable drawable, GC gc, gfx::Rect area);
    // Whether a put of the area sends its pixels in the request whatever
    // memory the image is in.
    bool SendsInRequest(gfx::Rect area) const;
    // Copies the pixels of the part both images cover; they must be of one
    // pixel format (made for the same visual and depth).
    void CopyFrom(const XImageBuffer& other);
    // Fills the whole image from the drawable, its top-left at origin; false
    // when the server refused (the area must lie inside the drawable).
    [[nodiscard]] bool Get(Drawable drawable, gfx::Point origin);

private:
    void WaitForServer();
    // Sends a small area's pixels in one request straight through xcb, which
    // costs far less than Xlib's put; false when the format or the size
    // does not allow it.
    bool PutThroughXcb(Drawable drawable, GC gc, gfx::Rect visible);

    Display* FDisplay;
    xcb_connection_t* FConnection;
    std::vector<std::uint8_t> FPacked; // a put's rows back to back, when they are not so in the image
    XImage* FImage = nullptr;
    XShmSegmentInfo FSegment {};
    bool FAttached = false;
    bool FPutInFlight = false;
    unsigned long FPutSerial = 0;
    // Plain memory comes from calloc: a large block is then fresh pages that
    // the kernel has already cleared, where a vector would clear them again.
    struct FreeMemory {
        void operator()(std::uint8_t* memory) const { std::free(memory); }
    };
    std::unique_ptr<std::uint8_t, FreeMemory> FMemory;
    PixelFormat FFormat;
};

} // namespace backend::x11
