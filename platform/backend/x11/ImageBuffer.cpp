// SPDX-License-Identifier: MIT

#include "platform/backend/x11/ImageBuffer.h"

#include "platform/backend/Backend.h"

#include <xcb/shm.h>

#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <string>

namespace backend::x11 {

namespace {

// A put of fewer bytes than this sends its pixels in the request even from a
// shared image. Copying them costs less than the round trip that writing the
// image again would need while the server may still be reading it, and
// small puts (a fading control, a pulse's tick) come many times a second.
constexpr std::size_t kSmallPutBytes = 64 * 1024;

// A PutImage request's fixed part, in bytes.
constexpr std::size_t kPutImageHeader = 24;

} // namespace

bool SharedMemorySupport::Available(Connection& connection)
{
    if (!FAsked) {
        FAsked = true;
        const xcb_query_extension_reply_t* extension = xcb_get_extension_data(connection.Xcb(), &xcb_shm_id);
        FAvailable = extension && extension->present;
    }
    return FAvailable;
}

ImageBuffer::ImageBuffer(Connection& connection, const VisualChoice& visual, int width, int height,
    SharedMemory sharedMemory, SharedMemorySupport& support)
    : FConnection(connection)
    , FDepth(visual.Depth)
    , FWidth(std::max(width, 1))
    , FHeight(std::max(height, 1))
    , FBitsPerPixel(visual.Format.BitsPerPixel)
    , FScanlinePad(visual.ScanlinePad)
    , FFormat(visual.Format)
{
    const std::size_t pad = std::size_t(std::max(FScanlinePad, 8));
    FStride = (std::size_t(FWidth) * std::size_t(FBitsPerPixel) + pad - 1) / pad * pad / 8;
    const std::size_t bytes = FStride * std::size_t(FHeight);
    if (sharedMemory == SharedMemory::Try && support.Available(connection)) {
        const int id = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
        void* address = id >= 0 ? shmat(id, nullptr, 0) : reinterpret_cast<void*>(-1);
        if (address != reinterpret_cast<void*>(-1)) {
            xcb_connection_t* xcb = connection.Xcb();
            const std::uint32_t segment = xcb_generate_id(xcb);
            // A refusal (a remote display, a separate IPC namespace) is an
            // answer here, never an error report.
            ReplyPtr<xcb_generic_error_t> error(
                xcb_request_check(xcb, xcb_shm_attach_checked(xcb, segment, std::uint32_t(id), 0)));
            if (!error) {
                FSegment = segment;
                FData = static_cast<std::uint8_t*>(address);
            } else {
                shmdt(address);
            }
        }
        // Marked for removal at once: the segment then disappears when both
        // sides have detached, even if this process dies.
        if (id >= 0)
            shmctl(id, IPC_RMID, nullptr);
    }
    if (!FData) {
        // Plain memory comes from calloc: a large block is then fresh pages
        // that the kernel has already cleared.
        FData = static_cast<std::uint8_t*>(std::calloc(FStride, std::size_t(FHeight)));
        if (!FData)
            throw std::bad_alloc();
    }
}

ImageBuffer::~ImageBuffer()
{
    if (FSegment) {
        // The server keeps its own mapping until it handles the detach.
        xcb_shm_detach(FConnection.Xcb(), FSegment);
        shmdt(FData);
    } else {
        std::free(FData);
    }
}

void ImageBuffer::WaitForServer()
{
    if (!FPutInFlight)
        return;
    // The server reads a shared image after the request has gone out. Once
    // any later event has come back it is done with it; only when none has
    // does a round trip have to prove it.
    if (!FConnection.Clock().Reached(FPutSequence))
        FConnection.RoundTrip();
    FPutInFlight = false;
}

std::span<std::uint8_t> ImageBuffer::WritableRow(int y)
{
    WaitForServer();
    return { Data() + FStride * std::size_t(y), FStride };
}

std::span<const std::uint8_t> ImageBuffer::Row(int y) const
{
    return { Data() + FStride * std::size_t(y), FStride };
}

bool ImageBuffer::SendsInRequest(gfx::Rect area) const
{
    const gfx::Rect visible = gfx::Intersect(area, { 0, 0, Width(), Height() });
    const std::size_t bytes
        = std::size_t(visible.Width) * std::size_t(visible.Height) * std::size_t(FFormat.BytesPerPixel());
    return bytes < kSmallPutBytes;
}

void ImageBuffer::CopyFrom(const ImageBuffer& other)
{
    if (other.FBitsPerPixel != FBitsPerPixel)
        return;
    const int rows = std::min(Height(), other.Height());
    const std::size_t bytes = std::size_t(std::min(Width(), other.Width())) * std::size_t(FFormat.BytesPerPixel());
    for (int y = 0; y < rows; ++y)
        std::copy_n(other.Row(y).begin(), bytes, WritableRow(y).begin());
}

void ImageBuffer::Put(xcb_drawable_t drawable, xcb_gcontext_t gc, gfx::Rect area)
{
    const gfx::Rect visible = gfx::Intersect(area, { 0, 0, Width(), Height() });
    if (visible.IsEmpty())
        return;
    xcb_connection_t* xcb = FConnection.Xcb();
    if (FSegment && !SendsInRequest(visible)) {
        FPutSequence = xcb_shm_put_image(xcb, drawable, gc, std::uint16_t(FWidth), std::uint16_t(FHeight),
            std::uint16_t(visible.X), std::uint16_t(visible.Y), std::uint16_t(visible.Width),
            std::uint16_t(visible.Height), std::int16_t(visible.X), std::int16_t(visible.Y), FDepth,
            XCB_IMAGE_FORMAT_Z_PIXMAP, 0, FSegment, 0)
                           .sequence;
        FPutInFlight = true;
        return;
    }
    // Whole rows go out straight from the image; a narrower area's rows are
    // packed first, each padded as the server expects.
    const std::size_t pad = std::size_t(std::max(FScanlinePad, 8));
    const std::size_t rowBytes = (std::size_t(visible.Width) * std::size_t(FBitsPerPixel) + pad - 1) / pad * pad / 8;
    const std::size_t firstByte = std::size_t(visible.X) * std::size_t(FBitsPerPixel) / 8;
    const bool whole = visible.X == 0 && rowBytes == FStride;
    const std::size_t room = FConnection.MaxRequestBytes() - kPutImageHeader;
    const int band = int(std::max<std::size_t>(1, room / rowBytes));
    for (int top = visible.Top(); top < visible.Bottom(); top += band) {
        const int rows = std::min(band, visible.Bottom() - top);
        const std::size_t bytes = rowBytes * std::size_t(rows);
        const std::uint8_t* data = Data() + FStride * std::size_t(top);
        if (!whole) {
            FPacked.resize(bytes);
            for (int row = 0; row < rows; ++row) {
                const std::uint8_t* from = Data() + FStride * std::size_t(top + row) + firstByte;
                std::memcpy(
                    FPacked.data() + std::size_t(row) * rowBytes, from, std::min(rowBytes, FStride - firstByte));
            }
            data = FPacked.data();
        }
        xcb_put_image(xcb, XCB_IMAGE_FORMAT_Z_PIXMAP, drawable, gc, std::uint16_t(visible.Width), std::uint16_t(rows),
            std::int16_t(visible.X), std::int16_t(top), 0, FDepth, std::uint32_t(bytes), data);
    }
}

bool ImageBuffer::Get(xcb_drawable_t drawable, gfx::Point origin)
{
    WaitForServer();
    xcb_connection_t* xcb = FConnection.Xcb();
    if (FSegment) {
        ReplyPtr<xcb_shm_get_image_reply_t> reply(xcb_shm_get_image_reply(xcb,
            xcb_shm_get_image(xcb, drawable, std::int16_t(origin.X), std::int16_t(origin.Y), std::uint16_t(FWidth),
                std::uint16_t(FHeight), ~0u, XCB_IMAGE_FORMAT_Z_PIXMAP, FSegment, 0),
            nullptr));
        return reply != nullptr;
    }
    ReplyPtr<xcb_get_image_reply_t> reply(xcb_get_image_reply(xcb,
        xcb_get_image(xcb, XCB_IMAGE_FORMAT_Z_PIXMAP, drawable, std::int16_t(origin.X), std::int16_t(origin.Y),
            std::uint16_t(FWidth), std::uint16_t(FHeight), ~0u),
        nullptr));
    if (!reply)
        return false;
    const std::size_t length = std::size_t(xcb_get_image_data_length(reply.get()));
    std::memcpy(Data(), xcb_get_image_data(reply.get()), std::min(length, FStride * std::size_t(FHeight)));
    return true;
}

} // namespace backend::x11
