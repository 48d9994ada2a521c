// SPDX-License-Identifier: MIT

#include "platform/backend/x11/X11BackendInternal.h"

#include "platform/backend/x11/Properties.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <clocale>

// Frames as X windows: creating and closing them (overlays too), the hints
// and properties the window manager reads, their bounds and visibility, and
// presenting a frame's pixels.

namespace backend::x11 {

namespace {

// How long a window manager that offers to tell us the size of its frame
// gets to do so before a new window is placed without knowing it. The wait
// ends as soon as the answer comes, which is at once for a manager at work;
// one that is still starting (or a machine under load) can take hundreds of
// milliseconds, and a window placed without the frame sits off centre.
constexpr auto kFrameExtentsWait = std::chrono::milliseconds(1000);

// Images are allocated a little larger than asked, so an overlay that grows
// by a few pixels per tick does not get a new segment every tick.
constexpr int kImageGranule = 32;

constexpr std::uint32_t kFrameEventMask = XCB_EVENT_MASK_EXPOSURE | XCB_EVENT_MASK_KEY_PRESS
    | XCB_EVENT_MASK_KEY_RELEASE | XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_BUTTON_RELEASE
    | XCB_EVENT_MASK_POINTER_MOTION | XCB_EVENT_MASK_ENTER_WINDOW | XCB_EVENT_MASK_LEAVE_WINDOW
    | XCB_EVENT_MASK_FOCUS_CHANGE | XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_PROPERTY_CHANGE;

// ICCCM hint bits.
constexpr std::uint32_t kInputHint = 1;
constexpr std::uint32_t kStateHint = 2;
constexpr std::uint32_t kNormalState = 1;
constexpr std::uint32_t kUSPosition = 1;
constexpr std::uint32_t kPSize = 8;
constexpr std::uint32_t kPMinSize = 16;
constexpr std::uint32_t kPMaxSize = 32;
constexpr std::uint32_t kPWinGravity = 512;
constexpr std::uint32_t kActivationFromApplication = 1;
// Values of the ICCCM WM_STATE property.
constexpr std::uint32_t kWmStateNormal = 1;
constexpr std::uint32_t kWmStateIconic = 3;

int RoundUp(int value, int granule)
{
    return (value + granule - 1) / granule * granule;
}

} // namespace

NativeId X11Backend::OpenWindow(const WindowSpec& spec)
{
    return spec.Kind == WindowKind::Overlay ? OpenOverlay(spec) : OpenFrame(spec);
}

NativeId X11Backend::OpenFrame(const WindowSpec& spec)
{
    xcb_connection_t* xcb = FConnection.Xcb();
    auto frame = std::make_unique<FrameRecord>();
    frame->Resizable = spec.Resizable;
    const gfx::Rect requested = ProtocolGeometry(spec.Bounds);
    const int width = requested.Width;
    const int height = requested.Height;

    // No background: the server then leaves exposed parts alone instead of
    // clearing them, and the next present covers them without a flash.
    frame->Handle = xcb_generate_id(xcb);
    const std::uint32_t values[] = { XCB_BACK_PIXMAP_NONE, XCB_GRAVITY_NORTH_WEST, kFrameEventMask };
    xcb_create_window(xcb, XCB_COPY_FROM_PARENT, frame->Handle, FConnection.Root(), std::int16_t(requested.X),
        std::int16_t(requested.Y), std::uint16_t(width), std::uint16_t(height), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
        XCB_COPY_FROM_PARENT, XCB_CW_BACK_PIXMAP | XCB_CW_BIT_GRAVITY | XCB_CW_EVENT_MASK, values);

    // What Xlib's XSetWMProperties would say: the hints, the class, the
    // machine and the locale; the titles follow in both encodings.
    const std::uint32_t hints[9] = { kInputHint | kStateHint, 1, kNormalState };
    SetProperty32(xcb, frame->Handle, XCB_ATOM_WM_HINTS, XCB_ATOM_WM_HINTS, hints, std::size(hints));
    SetClassHint(frame->Handle, spec.ClassName);
    char host[HOST_NAME_MAX + 1] = {};
    if (gethostname(host, sizeof host - 1) == 0)
        SetProperty8(xcb, frame->Handle, FAtoms.WmClientMachine, XCB_ATOM_STRING, host);
    if (const char* locale = std::setlocale(LC_CTYPE, nullptr))
        SetProperty8(xcb, frame->Handle, FAtoms.WmLocaleName, XCB_ATOM_STRING, locale);
    SetTitleProperties(frame->Handle, spec.Title);

    const auto motif = MotifHints(spec.Resizable, spec.Minimizable, spec.Maximizable);
    std::uint32_t motifValues[5];
    std::transform(motif.begin(), motif.end(), motifValues, [](long v) { return std::uint32_t(v); });
    SetProperty32(xcb, frame->Handle, FAtoms.MotifWmHints, FAtoms.MotifWmHints, motifValues, std::size(motifValues));
    const std::uint32_t protocols[] = { FAtoms.WmDeleteWindow, FAtoms.NetWmPing };
    SetProperty32(xcb, frame->Handle, FAtoms.WmProtocols, XCB_ATOM_ATOM, protocols, std::size(protocols));
    SetNetWmProperties(frame->Handle, spec.Dialog ? FAtoms.NetWmWindowTypeDialog : FAtoms.NetWmWindowTypeNormal);
    SetOwner(frame->Handle, spec.Owner);
    if (!spec.Icons.empty())
        SetIconProperty(frame->Handle, spec.Icons);

    // Window managers place a frame by its outer corner. Knowing the frame's
    // size before mapping lets us put the client area, or the whole frame,
    // exactly where it belongs.
    frame->Extents = RequestFrameExtents(frame->Handle);
    const gfx::Size clientSize { width, height };
    const gfx::Point frameOrigin = spec.CenterFrame
        ? CenteredFrameOrigin(ScreenSize(), clientSize, frame->Extents)
        : gfx::Point { requested.X - frame->Extents.Left, requested.Y - frame->Extents.Top };
    frame->Bounds = { frameOrigin.X + frame->Extents.Left, frameOrigin.Y + frame->Extents.Top, width, height };
    SetSizeHints(*frame, frameOrigin);
    const std::uint32_t origin[] = { std::uint32_t(frameOrigin.X), std::uint32_t(frameOrigin.Y) };
    xcb_configure_window(xcb, frame->Handle, XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y, origin);

    frame->Gc = xcb_generate_id(xcb);
    const std::uint32_t noExposures = 0;
    xcb_create_gc(xcb, frame->Gc, frame->Handle, XCB_GC_GRAPHICS_EXPOSURES, &noExposures);
    return FWindows.Add(std::move(frame));
}

void X11Backend::CloseWindow(NativeId window)
{
    const WindowTable::Entry* entry = FWindows.Find(window);
    if (!entry)
        return;
    xcb_connection_t* xcb = FConnection.Xcb();
    if (FrameRecord* frame = entry->Frame) {
        // The pointer may have been over it; the next leave would name a
        // window we no longer know.
        FPointerSeen.reset();
        frame->Image.reset();
        xcb_free_gc(xcb, frame->Gc);
        if (frame->Alive)
            xcb_destroy_window(xcb, frame->Handle);
    } else if (OverlayRecord* overlay = entry->Overlay) {
        overlay->Image.reset();
        xcb_free_gc(xcb, overlay->Gc);
        if (overlay->Alive)
            xcb_destroy_window(xcb, overlay->Handle);
        if (overlay->Colormap)
            xcb_free_colormap(xcb, overlay->Colormap);
    }
    FWindows.Remove(window);
    FQueue.EraseIf([window](const NativeEvent& event) { return event.Window == window; });
    FConnection.Flush();
}

void X11Backend::SetTitleProperties(xcb_window_t handle, std::string_view title)
{
    xcb_connection_t* xcb = FConnection.Xcb();
    const std::string latin1 = Latin1FromCp1252(title);
    const std::string utf8 = Utf8FromCp1252(title);
    for (const xcb_atom_t property : { XCB_ATOM_WM_NAME, XCB_ATOM_WM_ICON_NAME })
        SetProperty8(xcb, handle, property, XCB_ATOM_STRING, latin1);
    for (const xcb_atom_t property : { FAtoms.NetWmName, FAtoms.NetWmIconName })
        SetProperty8(xcb, handle, property, FAtoms.Utf8String, utf8);
}

void X11Backend::SetClassHint(xcb_window_t handle, const std::string& className)
{
    std::string value = FInstanceName;
    value += '\0';
    value += className.empty() ? FInstanceName : className;
    value += '\0';
    SetProperty8(FConnection.Xcb(), handle, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, value);
}

void X11Backend::SetOwner(xcb_window_t handle, NativeId owner)
{
    if (const FrameRecord* frame = FWindows.Frame(owner); frame && frame->Alive)
        SetProperty32(FConnection.Xcb(), handle, XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW, &frame->Handle, 1);
}

void X11Backend::SetSizeHints(const FrameRecord& frame, gfx::Point frameOrigin)
{
    // flags, x, y, width, height, minimum, maximum, increments, aspects,
    // base size, gravity: 18 values.
    std::uint32_t hints[18] = {};
    hints[0] = kPSize | kUSPosition | kPWinGravity;
    hints[1] = std::uint32_t(frameOrigin.X);
    hints[2] = std::uint32_t(frameOrigin.Y);
    hints[3] = std::uint32_t(frame.Bounds.Width);
    hints[4] = std::uint32_t(frame.Bounds.Height);
    if (!frame.Resizable) {
        // Equal minimum and maximum sizes are how a window says it cannot be resized.
        hints[0] |= kPMinSize | kPMaxSize;
        hints[5] = hints[7] = std::uint32_t(frame.Bounds.Width);
        hints[6] = hints[8] = std::uint32_t(frame.Bounds.Height);
    }
    hints[17] = XCB_GRAVITY_NORTH_WEST;
    SetProperty32(
        FConnection.Xcb(), frame.Handle, XCB_ATOM_WM_NORMAL_HINTS, XCB_ATOM_WM_SIZE_HINTS, hints, std::size(hints));
}

void X11Backend::SetNetWmProperties(xcb_window_t handle, xcb_atom_t windowType)
{
    xcb_connection_t* xcb = FConnection.Xcb();
    const std::uint32_t pid = std::uint32_t(getpid());
    SetProperty32(xcb, handle, FAtoms.NetWmPid, XCB_ATOM_CARDINAL, &pid, 1);
    SetProperty32(xcb, handle, FAtoms.NetWmWindowType, XCB_ATOM_ATOM, &windowType, 1);
}

FrameExtents X11Backend::ReadFrameExtents(xcb_window_t handle)
{
    const auto values
        = ReadProperty<std::uint32_t>(FConnection.Xcb(), handle, FAtoms.NetFrameExtents, XCB_ATOM_CARDINAL, 4);
    if (!values || values->size() != 4)
        return {};
    const auto sane = [](std::uint32_t v) { return int(std::min<std::uint32_t>(v, 1000)); };
    return { sane((*values)[0]), sane((*values)[1]), sane((*values)[2]), sane((*values)[3]) };
}

FrameExtents X11Backend::RequestFrameExtents(xcb_window_t handle)
{
    if (!FWindowManager.Supports(FAtoms.NetRequestFrameExtents, FSettings.Owner()))
        return {};
    SendToRoot(FConnection.Xcb(), FConnection.Root(), handle, FAtoms.NetRequestFrameExtents);
    FConnection.Flush();

    // Wait for the answer alone; every other event read meanwhile is held
    // back, in order, for the loop.
    const auto isAnswer = [&](const xcb_generic_event_t* event) {
        if ((event->response_type & 0x7F) != XCB_PROPERTY_NOTIFY)
            return false;
        const auto* property = reinterpret_cast<const xcb_property_notify_event_t*>(event);
        return property->window == handle && property->atom == FAtoms.NetFrameExtents;
    };
    const Milliseconds deadline = Now() + kFrameExtentsWait;
    for (;;) {
        FConnection.HoldEverythingRead();
        auto& held = FConnection.Held();
        bool answered = false;
        for (std::size_t i = 0; i < held.Size() && !answered; ++i) {
            if (isAnswer(held[i])) {
                std::free(held[i]);
                held.EraseAt(i);
                answered = true;
            }
        }
        const Milliseconds left = deadline - Now();
        if (answered || left.count() <= 0)
            break;
        pollfd fd { FConnection.Descriptor(), POLLIN, 0 };
        if (poll(&fd, 1, int(left.count())) > 0)
            FConnection.Read();
    }
    return ReadFrameExtents(handle);
}

void X11Backend::UpdateFrameBounds(FrameRecord& frame)
{
    // While a window manager adopts a new window it moves it through places
    // it will not keep; the truth counts from the moment it is mapped.
    if (!frame.Alive || !frame.Mapped)
        return;
    // The window manager reparents the client into its frame, so the event's
    // coordinates are relative to that frame; ask the server for the real ones.
    // Both questions go out together and cost one round trip; a window gone
    // in between answers with an error in place of a reply.
    xcb_connection_t* xcb = FConnection.Xcb();
    const auto translateCookie = xcb_translate_coordinates(xcb, frame.Handle, FConnection.Root(), 0, 0);
    const auto geometryCookie = xcb_get_geometry(xcb, frame.Handle);
    xcb_generic_error_t* translateError = nullptr;
    xcb_generic_error_t* geometryError = nullptr;
    ReplyPtr<xcb_translate_coordinates_reply_t> origin(
        xcb_translate_coordinates_reply(xcb, translateCookie, &translateError));
    ReplyPtr<xcb_get_geometry_reply_t> geometry(xcb_get_geometry_reply(xcb, geometryCookie, &geometryError));
    std::free(translateError);
    std::free(geometryError);
    FConnection.Clock().Note(geometryCookie.sequence);
    if (!origin || !origin->same_screen || !geometry)
        return;
    const gfx::Rect bounds { origin->dst_x, origin->dst_y, geometry->width, geometry->height };
    if (bounds == frame.Bounds)
        return;
    frame.Bounds = bounds;
    NativeEvent moved;
    moved.Type = NativeEvent::Kind::Moved;
    moved.Window = frame.Id;
    moved.Area = bounds;
    Push(moved);
}

void X11Backend::UpdateWmState(FrameRecord& frame)
{
    const auto state = ReadProperty<std::uint32_t>(FConnection.Xcb(), frame.Handle, FAtoms.WmState, FAtoms.WmState, 2);
    if (!state || state->empty())
        return;
    const bool iconic = state->front() == kWmStateIconic;
    if (iconic == frame.Minimized || (!iconic && state->front() != kWmStateNormal))
        return;
    frame.Minimized = iconic;
    NativeEvent event;
    event.Type = iconic ? NativeEvent::Kind::Minimized : NativeEvent::Kind::Restored;
    event.Window = frame.Id;
    Push(event);
}

void X11Backend::SetBounds(NativeId window, gfx::Rect clientArea)
{
    if (OverlayRecord* overlay = FWindows.Overlay(window)) {
        if (!overlay->Alive)
            return;
        // An overlay shows its content wherever it is; moving one is presenting it anew.
        if (overlay->HasContent) {
            const gfx::Bitmap content = overlay->Content;
            PresentOverlay(window, clientArea, content, overlay->Alpha);
        } else {
            overlay->Area = Sane(clientArea);
        }
        return;
    }
    FrameRecord* frame = FWindows.Frame(window);
    if (!frame || !frame->Alive)
        return;
    const gfx::Rect bounds = ProtocolGeometry(clientArea);
    frame->Bounds = bounds;
    const gfx::Point frameOrigin { bounds.X - frame->Extents.Left, bounds.Y - frame->Extents.Top };
    // A fixed-size window's hints must follow first, or the window manager
    // refuses the new size.
    SetSizeHints(*frame, frameOrigin);
    const std::uint32_t values[] = { std::uint32_t(frameOrigin.X), std::uint32_t(frameOrigin.Y),
        std::uint32_t(bounds.Width), std::uint32_t(bounds.Height) };
    xcb_configure_window(FConnection.Xcb(), frame->Handle,
        XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, values);
}

gfx::Rect X11Backend::Bounds(NativeId window) const
{
    if (const OverlayRecord* overlay = FWindows.Overlay(window))
        return overlay->Area;
    const FrameRecord* frame = FWindows.Frame(window);
    return frame ? frame->Bounds : gfx::Rect {};
}

void X11Backend::SetIconProperty(xcb_window_t handle, std::span<const gfx::Bitmap> icons)
{
    xcb_connection_t* xcb = FConnection.Xcb();
    // A ChangeProperty request takes six units of four bytes before its data.
    constexpr std::size_t kChangePropertyHeader = 6;
    const std::size_t maxLongs = FConnection.MaxRequestBytes() / 4 - kChangePropertyHeader;
    const std::vector<long> icon = IconProperty(icons, maxLongs);
    // No image that fits takes the old icon away rather than leave a picture
    // the program no longer shows.
    if (icon.empty()) {
        xcb_delete_property(xcb, handle, FAtoms.NetWmIcon);
        return;
    }
    std::vector<std::uint32_t> data(icon.size());
    std::transform(icon.begin(), icon.end(), data.begin(), [](long v) { return std::uint32_t(v); });
    SetProperty32(xcb, handle, FAtoms.NetWmIcon, XCB_ATOM_CARDINAL, data.data(), data.size());
}

void X11Backend::SetIcon(NativeId window, std::span<const gfx::Bitmap> icons)
{
    const FrameRecord* frame = FWindows.Frame(window);
    if (frame && frame->Alive)
        SetIconProperty(frame->Handle, icons);
}

void X11Backend::SetTitle(NativeId window, std::string_view title)
{
    const WindowTable::Entry* entry = FWindows.Find(window);
    if (entry && entry->Frame && entry->Frame->Alive)
        SetTitleProperties(entry->Handle, title);
    else if (entry && entry->Overlay && entry->Overlay->Alive)
        SetTitleProperties(entry->Handle, title);
}

void X11Backend::Show(NativeId window, bool activate)
{
    if (OverlayRecord* overlay = FWindows.Overlay(window)) {
        if (!overlay->Alive)
            return;
        // Overlays never take the focus; one shows nothing until it has content.
        overlay->WantVisible = true;
        if (overlay->HasContent && !overlay->Mapped)
            MapOverlay(*overlay);
        return;
    }
    FrameRecord* frame = FWindows.Frame(window);
    if (!frame || !frame->Alive)
        return;
    if (frame->Mapped && !frame->Minimized) {
        if (activate)
            Activate(window);
        return;
    }
    xcb_connection_t* xcb = FConnection.Xcb();
    // A user time of zero asks the window manager not to focus the window
    // when it appears.
    if (activate) {
        xcb_delete_property(xcb, frame->Handle, FAtoms.NetWmUserTime);
    } else {
        const std::uint32_t never = 0;
        SetProperty32(xcb, frame->Handle, FAtoms.NetWmUserTime, XCB_ATOM_CARDINAL, &never, 1);
    }
    frame->ActivateOnMap = activate;
    const std::uint32_t above = XCB_STACK_MODE_ABOVE;
    xcb_configure_window(xcb, frame->Handle, XCB_CONFIG_WINDOW_STACK_MODE, &above);
    xcb_map_window(xcb, frame->Handle);
    FConnection.Flush();
}

void X11Backend::Hide(NativeId window)
{
    if (OverlayRecord* overlay = FWindows.Overlay(window)) {
        if (!overlay->Alive)
            return;
        overlay->WantVisible = false;
        if (overlay->Mapped)
            xcb_unmap_window(FConnection.Xcb(), overlay->Handle);
        overlay->Mapped = false;
        overlay->Layer.Captured = {};
        FConnection.Flush();
        return;
    }
    FrameRecord* frame = FWindows.Frame(window);
    if (!frame || !frame->Alive)
        return;
    // Withdrawn as the ICCCM says: unmapped, and the window manager told by
    // a synthetic UnmapNotify on the root.
    xcb_connection_t* xcb = FConnection.Xcb();
    xcb_unmap_window(xcb, frame->Handle);
    xcb_unmap_notify_event_t unmap {};
    unmap.response_type = XCB_UNMAP_NOTIFY;
    unmap.event = FConnection.Root();
    unmap.window = frame->Handle;
    xcb_send_event(xcb, 0, FConnection.Root(),
        XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
        reinterpret_cast<const char*>(&unmap));
    FConnection.Flush();
    FPointerSeen.reset();
    if (frame->PointerInside) {
        frame->PointerInside = false;
        NativeEvent leave;
        leave.Type = NativeEvent::Kind::PointerLeave;
        leave.Window = window;
        Push(leave);
    }
}

void X11Backend::Activate(NativeId window)
{
    FrameRecord* frame = FWindows.Frame(window);
    if (!frame || !frame->Alive)
        return;
    xcb_connection_t* xcb = FConnection.Xcb();
    if (HasWindowManager()) {
        SendToRoot(xcb, FConnection.Root(), frame->Handle, FAtoms.NetActiveWindow, kActivationFromApplication,
            XCB_CURRENT_TIME);
    } else if (frame->Mapped) {
        const std::uint32_t above = XCB_STACK_MODE_ABOVE;
        xcb_configure_window(xcb, frame->Handle, XCB_CONFIG_WINDOW_STACK_MODE, &above);
        xcb_set_input_focus(xcb, XCB_INPUT_FOCUS_PARENT, frame->Handle, XCB_CURRENT_TIME);
    } else {
        frame->ActivateOnMap = true;
    }
    FConnection.Flush();
}

gfx::Point X11Backend::PointerPosition() const
{
    if (FPointerSeen)
        return *FPointerSeen;
    xcb_connection_t* xcb = FConnection.Xcb();
    ReplyPtr<xcb_query_pointer_reply_t> reply(
        xcb_query_pointer_reply(xcb, xcb_query_pointer(xcb, FConnection.Root()), nullptr));
    return reply ? gfx::Point { reply->root_x, reply->root_y } : gfx::Point {};
}

SharedMemory X11Backend::SharedMemoryChoice() const
{
    // The first frame goes out in plain requests: attaching a segment costs
    // the extension's query and a round trip of its own, which would delay
    // the first pixels. Later images try shared memory.
    return FOptions.Pixels == X11Options::Transfer::Automatic && FSharedMemoryWorks && FFramePresented
        ? SharedMemory::Try
        : SharedMemory::Avoid;
}

ImageBuffer& X11Backend::ImageOf(
    std::unique_ptr<ImageBuffer>& image, const VisualChoice& visual, bool frame, int width, int height, gfx::Rect area)
{
    // An image made in plain memory (the first frame's) moves into shared
    // memory with the first put too large to go in the request; below that
    // a segment would only cost memory. An image that moves or grows keeps
    // the pixels it holds: software overlays read the frame's from it. A
    // frame's image is exactly as wide as the frame, so a put of whole rows
    // goes out straight from it; overlays, which grow by a few pixels a
    // tick, get some room instead.
    const int imageWidth = frame ? std::max(width, 1) : RoundUp(std::max(width, 1), kImageGranule);
    const bool grow
        = !image || (frame ? image->Width() != imageWidth : image->Width() < width) || image->Height() < height;
    const bool upgrade = !grow && !image->UsesSharedMemory() && SharedMemoryChoice() == SharedMemory::Try
        && !image->SendsInRequest(area);
    if (grow || upgrade) {
        const SharedMemory choice = SharedMemoryChoice();
        auto fresh = std::make_unique<ImageBuffer>(
            FConnection, visual, imageWidth, RoundUp(std::max(height, 1), kImageGranule), choice, FSharedMemory);
        if (image)
            fresh->CopyFrom(*image);
        image = std::move(fresh);
        // One refusal is enough to know: remote displays and separate IPC
        // namespaces never attach, and each try costs a round trip.
        if (choice == SharedMemory::Try && !image->UsesSharedMemory())
            FSharedMemoryWorks = false;
    }
    return *image;
}

void X11Backend::Present(NativeId window, const gfx::Bitmap& image, gfx::Rect dirty)
{
    FrameRecord* frame = FWindows.Frame(window);
    if (!frame || !frame->Alive)
        return;
    const gfx::Rect area = gfx::Intersect(Sane(dirty), image.Bounds());
    if (area.IsEmpty())
        return;
    ImageBuffer& buffer = ImageOf(frame->Image, FConnection.Visual(), true, image.Width(), image.Height(), area);
    frame->Presented = image.Dimensions();
    ++frame->Presents;
    const int bytes = buffer.Format().BytesPerPixel();
    for (int y = area.Top(); y < area.Bottom(); ++y) {
        const auto source = image.Row(y).subspan(std::size_t(area.X), std::size_t(area.Width));
        WriteRow(source,
            buffer.WritableRow(y).subspan(
                std::size_t(area.X) * std::size_t(bytes), std::size_t(area.Width) * std::size_t(bytes)),
            buffer.Format());
    }
    buffer.Put(frame->Handle, frame->Gc, area);
    FFramePresented = true;
}

} // namespace backend::x11
