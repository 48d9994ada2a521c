// SPDX-License-Identifier: MIT

#pragma once

// Private to the X11 backend: one image in the server's pixel format, from
// which a window is presented or into which the screen is read. In a
// MIT-SHM segment when the server can attach one (it then reads the pixels
// straight from our memory), else in memory of our own whose pixels go out
// inside the requests.

#include "platform/backend/x11/Connection.h"
#include "platform/gfx/Geometry.h"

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

// Whether the server can attach our segments at all: asked once, with the
// first image that tries.
class SharedMemorySupport {
public:
    bool Available(Connection& connection);

private:
    bool FAsked = false;
    bool FAvailable = false;
};

class ImageBuffer {
public:
    ImageBuffer(Connection& connection, const VisualChoice& visual, int width, int height, SharedMemory sharedMemory,
        SharedMemorySupport& support);
    ~ImageBuffer();
    ImageBuffer(const ImageBuffer&) = delete;
    ImageBuffer& operator=(const ImageBuffer&) = delete;

    int Width() const { return FWidth; }
    int Height() const { return FHeight; }
    bool UsesSharedMemory() const { return FSegment != 0; }
    const PixelFormat& Format() const { return FFormat; }

    // The bytes of one row. Waits first until the server has read the
    // previous contents, so a present in flight is never torn.
    [[nodiscard]] std::span<std::uint8_t> WritableRow(int y);
    [[nodiscard]] std::span<const std::uint8_t> Row(int y) const;

    // Copies area (image coordinates = drawable coordinates) to the drawable:
    // from the shared segment when the area is large, else in the request.
    void Put(xcb_drawable_t drawable, xcb_gcontext_t gc, gfx::Rect area);
    // Whether a put of the area sends its pixels in the request whatever
    // memory the image is in.
    bool SendsInRequest(gfx::Rect area) const;
    // Copies the pixels of the part both images cover; they must be of one
    // pixel format.
    void CopyFrom(const ImageBuffer& other);
    // Fills the whole image from the drawable, its top-left at origin; false
    // when the server refused (the area must lie inside the drawable).
    [[nodiscard]] bool Get(xcb_drawable_t drawable, gfx::Point origin);

private:
    void WaitForServer();
    std::uint8_t* Data() const { return FData; }

    Connection& FConnection;
    std::uint8_t FDepth = 0;
    int FWidth = 0;
    int FHeight = 0;
    int FBitsPerPixel = 32;
    int FScanlinePad = 32;
    std::size_t FStride = 0;
    PixelFormat FFormat;
    std::uint8_t* FData = nullptr;
    std::uint32_t FSegment = 0; // the server's name of our shared segment, 0 without one
    bool FPutInFlight = false;
    std::uint32_t FPutSequence = 0;
    std::vector<std::uint8_t> FPacked; // a put's rows back to back, when they are not so in the image
};

} // namespace backend::x11
