// SPDX-License-Identifier: MIT

// Before any X header: Xlib's macros (Expose, FocusIn) would break it.
#include "platform/backend/Backend.h"

#include "platform/backend/x11/XErrorTrap.h"
#include "platform/backend/x11/XImageBuffer.h"

#include <X11/Xlib-xcb.h>

#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <string>

namespace backend::x11 {

namespace {

constexpr int kScanlinePad = 32;

// A put of fewer bytes than this sends its pixels in the request even from a
// shared image. Copying them costs less than the round trip that writing the
// image again would need while the server may still be reading it, and
// small puts (a fading control, a pulse's tick) come many times a second.
constexpr std::size_t kSmallPutBytes = 64 * 1024;

// The largest put that goes out through xcb; its rows may have to be packed
// into memory kept for that, and this bounds it.
constexpr std::size_t kXcbPutBytes = 16 * 1024;

PixelFormat FormatOf(const XImage& image)
{
    PixelFormat format;
    format.BitsPerPixel = image.bits_per_pixel;
    format.RedMask = std::uint32_t(image.red_mask);
    format.GreenMask = std::uint32_t(image.green_mask);
    format.BlueMask = std::uint32_t(image.blue_mask);
    format.MostSignificantByteFirst = image.byte_order == MSBFirst;
    return format;
}

// Creates the image in a shared segment, or returns null when the server
// cannot use one: a remote display, a separate IPC namespace, no extension.
XImage* CreateSharedImage(Display* display, Visual* visual, int depth, int width, int height, XShmSegmentInfo& segment)
{
    if (!XShmQueryExtension(display))
        return nullptr;
    XImage* image = XShmCreateImage(
        display, visual, unsigned(depth), ZPixmap, nullptr, &segment, unsigned(width), unsigned(height));
    if (!image)
        return nullptr;
    const std::size_t bytes = std::size_t(image->bytes_per_line) * std::size_t(height);
    segment.shmid = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
    if (segment.shmid < 0) {
        XDestroyImage(image);
        return nullptr;
    }
    void* address = shmat(segment.shmid, nullptr, 0);
    if (address == reinterpret_cast<void*>(-1)) {
        shmctl(segment.shmid, IPC_RMID, nullptr);
        XDestroyImage(image);
        return nullptr;
    }
    segment.shmaddr = static_cast<char*>(address);
    segment.readOnly = False;
    image->data = segment.shmaddr;

    XErrorTrap trap(display);
    XShmAttach(display, &segment);
    const bool failed = trap.Failed();
    // Marked for removal at once: the segment then disappears when both sides
    // have detached, even if this process dies.
    shmctl(segment.shmid, IPC_RMID, nullptr);
    if (failed) {
        shmdt(segment.shmaddr);
        image->data = nullptr;
        XDestroyImage(image);
        return nullptr;
    }
    return image;
}

} // namespace

XImageBuffer::XImageBuffer(
    Display* display, Visual* visual, int depth, int width, int height, SharedMemory sharedMemory)
    : FDisplay(display)
    , FConnection(XGetXCBConnection(display))
{
    width = std::max(width, 1);
    height = std::max(height, 1);
    if (sharedMemory == SharedMemory::Try) {
        FImage = CreateSharedImage(display, visual, depth, width, height, FSegment);
        FAttached = FImage != nullptr;
    }
    if (!FImage) {
        FImage = XCreateImage(
            display, visual, unsigned(depth), ZPixmap, 0, nullptr, unsigned(width), unsigned(height), kScanlinePad, 0);
        if (!FImage)
            throw BackendError("cannot create an X image of " + std::to_string(width) + " x " + std::to_string(height));
        FMemory.reset(
            static_cast<std::uint8_t*>(std::calloc(std::size_t(FImage->bytes_per_line), std::size_t(height))));
        if (!FMemory) {
            XDestroyImage(FImage);
            throw std::bad_alloc();
        }
        FImage->data = reinterpret_cast<char*>(FMemory.get());
    }
    FFormat = FormatOf(*FImage);
}

XImageBuffer::~XImageBuffer()
{
    if (FAttached) {
        XShmDetach(FDisplay, &FSegment);
        XSync(FDisplay, False);
        shmdt(FSegment.shmaddr);
    }
    // The pixels belong to the segment or to FMemory, never to Xlib.
    FImage->data = nullptr;
    XDestroyImage(FImage);
}

void XImageBuffer::WaitForServer()
{
    if (!FPutInFlight)
        return;
    // The server reads a shared image after the request has gone out. Once
    // any later reply or event has come back it is done with it; only when
    // none has does a round trip have to prove it.
    if (LastKnownRequestProcessed(FDisplay) < FPutSerial)
        XSync(FDisplay, False);
    FPutInFlight = false;
}

std::span<std::uint8_t> XImageBuffer::WritableRow(int y)
{
    WaitForServer();
    const std::size_t stride = std::size_t(FImage->bytes_per_line);
    return { reinterpret_cast<std::uint8_t*>(FImage->data) + stride * std::size_t(y), stride };
}

std::span<const std::uint8_t> XImageBuffer::Row(int y) const
{
    const std::size_t stride = std::size_t(FImage->bytes_per_line);
    return { reinterpret_cast<const std::uint8_t*>(FImage->data) + stride * std::size_t(y), stride };
}

bool XImageBuffer::SendsInRequest(gfx::Rect area) const
{
    const gfx::Rect visible = gfx::Intersect(area, { 0, 0, Width(), Height() });
    const std::size_t bytes
        = std::size_t(visible.Width) * std::size_t(visible.Height) * std::size_t(FFormat.BytesPerPixel());
    return bytes < kSmallPutBytes;
}

void XImageBuffer::CopyFrom(const XImageBuffer& other)
{
    if (other.FFormat.BitsPerPixel != FFormat.BitsPerPixel)
        return;
    const int rows = std::min(Height(), other.Height());
    const std::size_t bytes = std::size_t(std::min(Width(), other.Width())) * std::size_t(FFormat.BytesPerPixel());
    for (int y = 0; y < rows; ++y)
        std::copy_n(other.Row(y).begin(), bytes, WritableRow(y).begin());
}

void XImageBuffer::Put(Drawable drawable, GC gc, gfx::Rect area)
{
    const gfx::Rect visible = gfx::Intersect(area, { 0, 0, Width(), Height() });
    if (visible.IsEmpty())
        return;
    if (FAttached && !SendsInRequest(visible)) {
        FPutSerial = NextRequest(FDisplay);
        XShmPutImage(FDisplay, drawable, gc, FImage, visible.X, visible.Y, visible.X, visible.Y,
            unsigned(visible.Width), unsigned(visible.Height), False);
        FPutInFlight = true;
    } else if (!PutThroughXcb(drawable, gc, visible)) {
        XPutImage(FDisplay, drawable, gc, FImage, visible.X, visible.Y, visible.X, visible.Y, unsigned(visible.Width),
            unsigned(visible.Height));
    }
}

bool XImageBuffer::PutThroughXcb(Drawable drawable, GC gc, gfx::Rect visible)
{
    // Rows of 32-bit pixels meet every scanline pad the protocol allows, so
    // the area's rows can go out back to back. The image is in the server's
    // byte order already. The context's values were all sent when it was
    // created, and it is never changed, so xcb may name it.
    if (FImage->bits_per_pixel != 32)
        return false;
    const std::size_t rowBytes = std::size_t(visible.Width) * 4;
    const std::size_t bytes = rowBytes * std::size_t(visible.Height);
    if (bytes > kXcbPutBytes)
        return false;
    const std::size_t stride = std::size_t(FImage->bytes_per_line);
    const std::uint8_t* first = Row(visible.Y).data() + std::size_t(visible.X) * 4;
    const std::uint8_t* data = first;
    if (rowBytes != stride) {
        FPacked.resize(bytes);
        for (int row = 0; row < visible.Height; ++row)
            std::memcpy(FPacked.data() + std::size_t(row) * rowBytes, first + std::size_t(row) * stride, rowBytes);
        data = FPacked.data();
    }
    xcb_put_image(FConnection, XCB_IMAGE_FORMAT_Z_PIXMAP, xcb_drawable_t(drawable), xcb_gcontext_t(XGContextFromGC(gc)),
        std::uint16_t(visible.Width), std::uint16_t(visible.Height), std::int16_t(visible.X), std::int16_t(visible.Y),
        0, std::uint8_t(FImage->depth), std::uint32_t(bytes), data);
    return true;
}

bool XImageBuffer::Get(Drawable drawable, gfx::Point origin)
{
    WaitForServer();
    // Both requests have a reply, which a refusal replaces: the trap knows
    // without a sync.
    XErrorTrap trap(FDisplay);
    if (FAttached) {
        if (!XShmGetImage(FDisplay, drawable, FImage, origin.X, origin.Y, AllPlanes))
            return false;
        return !trap.FailedWithoutSync();
    }
    XImage* copy = XGetSubImage(FDisplay, drawable, origin.X, origin.Y, unsigned(Width()), unsigned(Height()),
        AllPlanes, ZPixmap, FImage, 0, 0);
    return copy != nullptr && !trap.FailedWithoutSync();
}

} // namespace backend::x11
