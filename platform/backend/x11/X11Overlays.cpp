// SPDX-License-Identifier: MIT

#include "platform/backend/x11/X11BackendInternal.h"

#include "platform/backend/x11/Properties.h"

#include <xcb/shape.h>
#include <xcb/xfixes.h>

#include <cstdio>

// Overlays as X windows: which way they are blended, and composing and
// showing their pixels. Blending in software is OverlayCompositor's.

namespace backend::x11 {

namespace {

constexpr std::uint32_t kOverlayEventMask = XCB_EVENT_MASK_EXPOSURE | XCB_EVENT_MASK_STRUCTURE_NOTIFY;

bool DiagnosticsWanted()
{
    const char* value = std::getenv("NIMBO_DEBUG");
    return value && *value && std::string_view(value) != "0";
}

} // namespace

NativeId X11Backend::OpenOverlay(const WindowSpec& spec)
{
    xcb_connection_t* xcb = FConnection.Xcb();
    auto overlay = std::make_unique<OverlayRecord>();
    overlay->Mode = ChooseOverlayMode();
    overlay->Area = Sane(spec.Bounds);
    const bool argb = overlay->Mode == OverlayMode::Compositor;
    const VisualChoice& visual = argb ? *FConnection.ArgbVisual() : FConnection.Visual();

    // Override-redirect: no window manager frames, focuses or lists it, and it
    // sits at exact screen coordinates. Values go in the order of their bits.
    overlay->Handle = xcb_generate_id(xcb);
    if (argb) {
        // Fully transparent until the first present reaches the compositor.
        overlay->Colormap = xcb_generate_id(xcb);
        xcb_create_colormap(xcb, XCB_COLORMAP_ALLOC_NONE, overlay->Colormap, FConnection.Root(), visual.Id);
        const std::uint32_t values[] = { 0, 0, 1, kOverlayEventMask, overlay->Colormap };
        xcb_create_window(xcb, 32, overlay->Handle, FConnection.Root(), 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
            visual.Id,
            XCB_CW_BACK_PIXEL | XCB_CW_BORDER_PIXEL | XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK | XCB_CW_COLORMAP,
            values);
    } else {
        // Without a background the screen keeps what it showed until our
        // blended pixels arrive.
        const std::uint32_t values[] = { XCB_BACK_PIXMAP_NONE, 0, 1, kOverlayEventMask };
        xcb_create_window(xcb, XCB_COPY_FROM_PARENT, overlay->Handle, FConnection.Root(), 0, 0, 1, 1, 0,
            XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT,
            XCB_CW_BACK_PIXMAP | XCB_CW_BORDER_PIXEL | XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK, values);
    }

    // An empty input shape lets every pointer event through to whatever lies
    // beneath, and mapping the window then causes no crossing events.
    QueryShaping();
    if (FHaveXFixes) {
        const xcb_xfixes_region_t empty = xcb_generate_id(xcb);
        xcb_xfixes_create_region(xcb, empty, 0, nullptr);
        xcb_xfixes_set_window_shape_region(xcb, overlay->Handle, XCB_SHAPE_SK_INPUT, 0, 0, empty);
        xcb_xfixes_destroy_region(xcb, empty);
    } else if (FHaveShape) {
        xcb_shape_rectangles(
            xcb, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_INPUT, XCB_CLIP_ORDERING_UNSORTED, overlay->Handle, 0, 0, 0, nullptr);
    }

    const std::uint32_t hints[9] = { 1, 0 }; // InputHint, and no input
    SetProperty32(xcb, overlay->Handle, XCB_ATOM_WM_HINTS, XCB_ATOM_WM_HINTS, hints, std::size(hints));
    SetClassHint(overlay->Handle, spec.ClassName);
    SetTitleProperties(overlay->Handle, spec.Title);
    SetNetWmProperties(overlay->Handle, FAtoms.NetWmWindowTypeNotification);
    SetOwner(overlay->Handle, spec.Owner);

    overlay->Gc = xcb_generate_id(xcb);
    const std::uint32_t noExposures = 0;
    xcb_create_gc(xcb, overlay->Gc, overlay->Handle, XCB_GC_GRAPHICS_EXPOSURES, &noExposures);
    return FWindows.Add(std::move(overlay));
}

void X11Backend::QueryShaping()
{
    // Asked for with the first overlay rather than at the start: only
    // overlays use them, and each query is a round trip.
    if (FShapingQueried)
        return;
    FShapingQueried = true;
    xcb_connection_t* xcb = FConnection.Xcb();
    xcb_prefetch_extension_data(xcb, &xcb_xfixes_id);
    xcb_prefetch_extension_data(xcb, &xcb_shape_id);
    const xcb_query_extension_reply_t* xfixes = xcb_get_extension_data(xcb, &xcb_xfixes_id);
    if (xfixes && xfixes->present) {
        // The version must be asked for before any other XFixes request.
        ReplyPtr<xcb_xfixes_query_version_reply_t> version(
            xcb_xfixes_query_version_reply(xcb, xcb_xfixes_query_version(xcb, 5, 0), nullptr));
        FHaveXFixes = version && version->major_version >= 2;
    }
    const xcb_query_extension_reply_t* shape = xcb_get_extension_data(xcb, &xcb_shape_id);
    FHaveShape = shape && shape->present;
}

OverlayMode X11Backend::ChooseOverlayMode() const
{
    bool compositor = false;
    bool running = false;
    switch (FOptions.Overlays) {
    case X11Options::OverlayBlend::Automatic: {
        xcb_connection_t* xcb = FConnection.Xcb();
        ReplyPtr<xcb_get_selection_owner_reply_t> owner(
            xcb_get_selection_owner_reply(xcb, xcb_get_selection_owner(xcb, FAtoms.CompositorSelection), nullptr));
        running = owner && owner->owner != XCB_NONE;
        compositor = running && FConnection.ArgbVisual();
        break;
    }
    case X11Options::OverlayBlend::Compositor:
        compositor = FConnection.ArgbVisual().has_value();
        break;
    case X11Options::OverlayBlend::Software:
        break;
    }
    // Said once per process and mode, when asked: which path is taken
    // explains what users see.
    static bool toldCompositor = false;
    static bool toldSoftware = false;
    bool& told = compositor ? toldCompositor : toldSoftware;
    if (!told && DiagnosticsWanted()) {
        told = true;
        if (compositor)
            std::fprintf(stderr, "nimbo: overlays use the compositor\n");
        else
            std::fprintf(stderr, "nimbo: overlays use software blending%s\n",
                FOptions.Overlays == X11Options::OverlayBlend::Automatic && !running ? " (no compositor)" : "");
    }
    return compositor ? OverlayMode::Compositor : OverlayMode::Software;
}

void X11Backend::RenderOverlay(OverlayRecord& overlay)
{
    const gfx::Rect shown = overlay.Shown;
    // Where the shown part starts in the content: more than 0 when the area
    // begins off the screen.
    const gfx::Point offset { shown.X - overlay.Area.X, shown.Y - overlay.Area.Y };
    const bool argb = overlay.Mode == OverlayMode::Compositor;
    ImageBuffer& buffer = ImageOf(overlay.Image, argb ? *FConnection.ArgbVisual() : FConnection.Visual(), false,
        shown.Width, shown.Height, { 0, 0, shown.Width, shown.Height });
    // Under the content: the screen as it was before the overlay covered it
    // when we blend ourselves, and transparent black for the compositor, so
    // that the same blend gives it the premultiplied pixels it expects.
    gfx::Bitmap& composed = overlay.Composed;
    composed.Reset(shown.Width, shown.Height, 0);
    if (overlay.Mode == OverlayMode::Software)
        FCompositor.ComposeBeneath(overlay);
    BlendOpaque(composed, overlay.Content, offset, overlay.Alpha);
    for (int y = 0; y < shown.Height; ++y)
        WriteRow(composed.Row(y), buffer.WritableRow(y), buffer.Format());
}

void X11Backend::PutOverlay(OverlayRecord& overlay)
{
    overlay.Image->Put(overlay.Handle, overlay.Gc, { 0, 0, overlay.Shown.Width, overlay.Shown.Height });
}

void X11Backend::MapOverlay(OverlayRecord& overlay)
{
    if (overlay.Mode == OverlayMode::Software)
        FCompositor.EnsureBackground(overlay, SharedMemoryChoice());
    RenderOverlay(overlay);
    ConfigureOverlay(overlay, overlay.Shown);
    xcb_map_window(FConnection.Xcb(), overlay.Handle);
    overlay.Mapped = true;
    PutOverlay(overlay);
    FConnection.Flush();
}

void X11Backend::ConfigureOverlay(const OverlayRecord& overlay, gfx::Rect shown)
{
    // Move, resize and raise in one request: it stays above windows that
    // were raised since the last update.
    const std::uint32_t values[] = { std::uint32_t(shown.X), std::uint32_t(shown.Y), std::uint32_t(shown.Width),
        std::uint32_t(shown.Height), XCB_STACK_MODE_ABOVE };
    xcb_configure_window(FConnection.Xcb(), overlay.Handle,
        XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT
            | XCB_CONFIG_WINDOW_STACK_MODE,
        values);
}

void X11Backend::PresentOverlay(NativeId window, gfx::Rect screenArea, const gfx::Bitmap& content, std::uint8_t alpha)
{
    OverlayRecord* overlay = FWindows.Overlay(window);
    if (!overlay || !overlay->Alive)
        return;
    overlay->Area = Sane(screenArea);
    // Only the part on the screen gets a window: the rest could never be
    // seen, and the window's size stays within reason whatever is asked.
    const gfx::Size screen = ScreenSize();
    const gfx::Rect shown = gfx::Intersect(overlay->Area, { 0, 0, screen.Width, screen.Height });
    if (shown.IsEmpty()) {
        // Nothing to show: an X window cannot be empty, so it goes away until
        // the next present that reaches the screen.
        if (overlay->Mapped)
            xcb_unmap_window(FConnection.Xcb(), overlay->Handle);
        overlay->Mapped = false;
        overlay->HasContent = false;
        overlay->Layer.Captured = {};
        OverlayCompositor::Forget(overlay->Layer);
        return;
    }
    overlay->Shown = shown;
    CopyOpaque(content, overlay->Content);
    overlay->Alpha = alpha;
    overlay->HasContent = true;
    if (!overlay->WantVisible)
        return;
    if (!overlay->Mapped) {
        MapOverlay(*overlay);
        return;
    }
    if (overlay->Mode == OverlayMode::Software)
        FCompositor.EnsureBackground(*overlay, SharedMemoryChoice());
    RenderOverlay(*overlay);
    ConfigureOverlay(*overlay, shown);
    PutOverlay(*overlay);
}

} // namespace backend::x11
