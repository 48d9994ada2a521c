// SPDX-License-Identifier: MIT

#include "platform/backend/x11/X11Private.h"

// Overlays: which way they are blended, the background captured under them
// when we blend ourselves, and composing and showing their pixels.

namespace backend::x11 {

namespace {

// Calls visit with the parts of area that lie outside kept: up to four
// rectangles, the rows above and below kept first, then what lies left and
// right of it between them.
template <typename Visit> void ForEachOutside(gfx::Rect area, gfx::Rect kept, Visit visit)
{
    const gfx::Rect inside = gfx::Intersect(area, kept);
    if (inside.IsEmpty()) {
        visit(area);
        return;
    }
    if (inside.Top() > area.Top())
        visit(gfx::Rect { area.X, area.Y, area.Width, inside.Top() - area.Top() });
    if (area.Bottom() > inside.Bottom())
        visit(gfx::Rect { area.X, inside.Bottom(), area.Width, area.Bottom() - inside.Bottom() });
    if (inside.Left() > area.Left())
        visit(gfx::Rect { area.X, inside.Y, inside.Left() - area.Left(), inside.Height });
    if (area.Right() > inside.Right())
        visit(gfx::Rect { inside.Right(), inside.Y, area.Right() - inside.Right(), inside.Height });
}

} // namespace

OverlayMode X11Backend::ChooseOverlayMode() const
{
    bool compositor = false;
    bool running = false;
    switch (FOptions.Overlays) {
    case X11Options::OverlayBlend::Automatic:
        running = XGetSelectionOwner(FDisplay, FAtoms.CompositorSelection) != None;
        compositor = running && FArgbVisual;
        break;
    case X11Options::OverlayBlend::Compositor:
        compositor = FArgbVisual != nullptr;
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

NativeId X11Backend::LiveFrameAt(const WindowRecord& overlay, int x, int y) const
{
    if (!overlay.Captured.Contains({ x, y }))
        return kNoWindow;
    const std::size_t index = std::size_t(y - overlay.Captured.Y) * std::size_t(overlay.Captured.Width)
        + std::size_t(x - overlay.Captured.X);
    return overlay.Live[index];
}

gfx::Rect X11Backend::PresentedOnScreen(const WindowRecord& frame)
{
    if (frame.Kind != WindowKind::Frame || !frame.Alive || !frame.Mapped || frame.Minimized || !frame.Image)
        return {};
    return gfx::Intersect(
        frame.Bounds, { frame.Bounds.X, frame.Bounds.Y, frame.Presented.Width, frame.Presented.Height });
}

void X11Backend::ReadPresented(const WindowRecord& frame, gfx::Point from, std::span<gfx::Color> pixels)
{
    // The frame's image holds what the server was last given to show there,
    // in the server's format; nothing else writes it.
    const XImageBuffer& image = *frame.Image;
    const std::size_t bytes = std::size_t(image.Format().BytesPerPixel());
    x11::ReadRow(image.Row(from.Y).subspan(std::size_t(from.X) * bytes, pixels.size() * bytes), pixels, image.Format());
}

void X11Backend::BackgroundRow(const WindowRecord& overlay, int x, int y, std::span<gfx::Color> pixels) const
{
    std::fill(pixels.begin(), pixels.end(), gfx::MakeColor(0, 0, 0));
    const gfx::Rect captured = overlay.Captured;
    const gfx::Rect row = gfx::Intersect({ x, y, int(pixels.size()), 1 }, captured);
    if (row.IsEmpty())
        return;
    const std::size_t first
        = std::size_t(y - captured.Y) * std::size_t(captured.Width) + std::size_t(row.X - captured.X);
    const auto grabbed = overlay.Background.Row(y - captured.Y).subspan(std::size_t(row.X - captured.X));
    std::copy_n(grabbed.begin(), row.Width, pixels.begin() + (row.X - x));
    // Runs of pixels where the same frame showed: where it still shows and
    // has presented, its pixels now.
    for (int start = 0; start < row.Width;) {
        const NativeId id = overlay.Live[first + std::size_t(start)];
        int end = start + 1;
        while (end < row.Width && overlay.Live[first + std::size_t(end)] == id)
            ++end;
        if (const WindowRecord* frame = id == kNoWindow ? nullptr : Find(id)) {
            const gfx::Rect run = gfx::Intersect({ row.X + start, y, end - start, 1 }, PresentedOnScreen(*frame));
            if (!run.IsEmpty())
                ReadPresented(*frame, { run.X - frame->Bounds.X, y - frame->Bounds.Y },
                    pixels.subspan(std::size_t(run.X - x), std::size_t(run.Width)));
        }
        start = end;
    }
}

void X11Backend::GrabBackground(
    const WindowRecord& overlay, gfx::Rect area, gfx::Bitmap& pixels, std::vector<NativeId>& live)
{
    pixels.Reset(area.Width, area.Height, gfx::MakeColor(0, 0, 0));
    live.assign(std::size_t(area.Width) * std::size_t(area.Height), kNoWindow);
    if (area.IsEmpty())
        return;
    XImageBuffer grab(FDisplay, FVisual, FDepth, area.Width, area.Height, SharedMemoryChoice());
    if (!grab.Get(FRoot, area.Origin()))
        return;
    for (int y = 0; y < area.Height; ++y)
        x11::ReadRow(grab.Row(y), pixels.Row(y), grab.Format());

    const auto at = [&](int x, int y) -> std::size_t {
        return std::size_t(y - area.Y) * std::size_t(area.Width) + std::size_t(x - area.X);
    };
    // Where a frame of ours showed exactly what we last presented, it is on
    // top there, and its later presents stay visible beneath the overlay.
    for (const auto& [id, frame] : FWindows) {
        const gfx::Rect shown = gfx::Intersect(area, PresentedOnScreen(*frame));
        if (shown.IsEmpty())
            continue;
        std::vector<gfx::Color> mine(std::size_t(std::max(shown.Width, 0)));
        for (int y = shown.Top(); y < shown.Bottom(); ++y) {
            ReadPresented(*frame, { shown.X - frame->Bounds.X, y - frame->Bounds.Y }, mine);
            for (int x = shown.Left(); x < shown.Right(); ++x) {
                const gfx::Color grabbed = pixels.Pixel(x - area.X, y - area.Y);
                if (((grabbed ^ mine[std::size_t(x - shown.X)]) & 0xFFFFFF) == 0)
                    live[at(x, y)] = id;
            }
        }
    }
    // Our other overlays are in the grab; what lies beneath them is in theirs.
    for (const auto& [id, other] : FWindows) {
        if (other.get() == &overlay || other->Kind != WindowKind::Overlay || !other->Mapped
            || other->Mode != OverlayMode::Software)
            continue;
        const gfx::Rect covered = gfx::Intersect(area, other->Shown);
        for (int y = covered.Top(); y < covered.Bottom(); ++y) {
            BackgroundRow(*other, covered.X, y,
                pixels.Row(y - area.Y).subspan(std::size_t(covered.X - area.X), std::size_t(covered.Width)));
            for (int x = covered.Left(); x < covered.Right(); ++x)
                live[at(x, y)] = LiveFrameAt(*other, x, y);
        }
    }
}

void X11Backend::EnsureBackground(WindowRecord& overlay)
{
    const gfx::Rect screen = ScreenRect();
    const gfx::Rect needed = overlay.Shown;
    if (!overlay.Mapped) {
        // Before mapping, grab generously: a pulse grows from where it starts,
        // and grabbing again later is harder (see below).
        const int margin = std::max(needed.Width, needed.Height);
        overlay.Captured = gfx::Intersect(Inflated(needed, margin), screen);
        GrabBackground(overlay, overlay.Captured, overlay.Background, overlay.Live);
        ForgetBeneath(overlay);
        return;
    }
    if (ContainsRect(overlay.Captured, needed))
        return;
    // The overlay grew beyond its grab. It still lies inside the old grab, so
    // a new grab of the union is right everywhere outside the old part, and
    // the old part keeps what was grabbed before the overlay covered it.
    const gfx::Rect wider = gfx::Intersect(gfx::Union(overlay.Captured, Inflated(needed, 1)), screen);
    gfx::Bitmap pixels;
    std::vector<NativeId> live;
    GrabBackground(overlay, wider, pixels, live);
    const gfx::Rect old = overlay.Captured;
    for (int y = old.Top(); y < old.Bottom(); ++y) {
        for (int x = old.Left(); x < old.Right(); ++x) {
            pixels.SetPixel(x - wider.X, y - wider.Y, overlay.Background.Pixel(x - old.X, y - old.Y));
            live[std::size_t(y - wider.Y) * std::size_t(wider.Width) + std::size_t(x - wider.X)]
                = LiveFrameAt(overlay, x, y);
        }
    }
    overlay.Captured = wider;
    overlay.Background = std::move(pixels);
    overlay.Live = std::move(live);
    ForgetBeneath(overlay);
}

void X11Backend::ForgetBeneath(WindowRecord& overlay)
{
    overlay.BeneathValid = {};
    overlay.BeneathOf.clear();
    NativeId last = kNoWindow;
    for (const NativeId id : overlay.Live) {
        if (id == kNoWindow || id == last)
            continue;
        last = id;
        if (std::none_of(overlay.BeneathOf.begin(), overlay.BeneathOf.end(),
                [id](const FrameStamp& stamp) { return stamp.Id == id; }))
            overlay.BeneathOf.emplace_back().Id = id;
    }
    overlay.Beneath.Reset(overlay.Captured.Width, overlay.Captured.Height);
}

FrameStamp X11Backend::StampOf(NativeId frame) const
{
    FrameStamp stamp;
    stamp.Id = frame;
    if (const WindowRecord* record = Find(frame)) {
        stamp.OnScreen = PresentedOnScreen(*record);
        stamp.Image = record->Image.get();
        stamp.Presents = record->Presents;
    }
    return stamp;
}

void X11Backend::UpdateBeneath(WindowRecord& overlay, gfx::Rect area)
{
    // A frame that presented, moved, or went away since the last update
    // may show other pixels anywhere beneath: all of it is read again.
    for (FrameStamp& stamp : overlay.BeneathOf) {
        const FrameStamp now = StampOf(stamp.Id);
        if (now != stamp) {
            stamp = now;
            overlay.BeneathValid = {};
        }
    }
    const gfx::Rect captured = overlay.Captured;
    ForEachOutside(area, overlay.BeneathValid, [&](gfx::Rect part) {
        for (int y = part.Top(); y < part.Bottom(); ++y)
            BackgroundRow(overlay, part.X, y,
                overlay.Beneath.Row(y - captured.Y).subspan(std::size_t(part.X - captured.X), std::size_t(part.Width)));
    });
    overlay.BeneathValid = area;
}

void X11Backend::RenderOverlay(WindowRecord& overlay)
{
    const gfx::Rect shown = overlay.Shown;
    // Where the shown part starts in the content: more than 0 when the area
    // begins off the screen.
    const gfx::Point offset { shown.X - overlay.Area.X, shown.Y - overlay.Area.Y };
    XImageBuffer& buffer = ImageOf(overlay, shown.Width, shown.Height, { 0, 0, shown.Width, shown.Height });
    // Under the content: the screen as it was before the overlay covered it
    // when we blend ourselves, and transparent black for the compositor, so
    // that the same blend gives it the premultiplied pixels it expects.
    gfx::Bitmap& composed = overlay.Composed;
    composed.Reset(shown.Width, shown.Height, 0);
    if (overlay.Mode == OverlayMode::Software) {
        // EnsureBackground, called before, made the grab hold the shown part.
        const gfx::Rect captured = overlay.Captured;
        UpdateBeneath(overlay, shown);
        for (int y = 0; y < shown.Height; ++y) {
            const auto beneath = overlay.Beneath.Row(shown.Y - captured.Y + y)
                                     .subspan(std::size_t(shown.X - captured.X), std::size_t(shown.Width));
            std::copy(beneath.begin(), beneath.end(), composed.Row(y).begin());
        }
    }
    x11::BlendOpaque(composed, overlay.Content, offset, overlay.Alpha);
    for (int y = 0; y < shown.Height; ++y)
        x11::WriteRow(composed.Row(y), buffer.WritableRow(y), buffer.Format());
}

void X11Backend::MapOverlay(WindowRecord& overlay)
{
    if (overlay.Mode == OverlayMode::Software)
        EnsureBackground(overlay);
    RenderOverlay(overlay);
    const gfx::Rect shown = overlay.Shown;
    ConfigureOverlay(overlay, shown);
    xcb_map_window(FConnection, xcb_window_t(overlay.Handle));
    overlay.Mapped = true;
    PutImage(overlay, { 0, 0, shown.Width, shown.Height });
    Flush();
}

void X11Backend::ConfigureOverlay(const WindowRecord& overlay, gfx::Rect shown)
{
    // Move, resize and raise in one request: it stays above windows that
    // were raised since the last update. It goes out through xcb, as the
    // small put after it does: each change of hands between Xlib and xcb
    // writes to the socket, and every write wakes the server, so a tick
    // sent by one of them is one write.
    const std::uint32_t values[] = { std::uint32_t(shown.X), std::uint32_t(shown.Y), std::uint32_t(shown.Width),
        std::uint32_t(shown.Height), XCB_STACK_MODE_ABOVE };
    xcb_configure_window(FConnection, xcb_window_t(overlay.Handle),
        XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT
            | XCB_CONFIG_WINDOW_STACK_MODE,
        values);
    FFlushNeeded = true;
}

void X11Backend::PresentOverlay(NativeId window, gfx::Rect screenArea, const gfx::Bitmap& content, std::uint8_t alpha)
{
    WindowRecord* record = Find(window);
    if (!record || !record->Alive || record->Kind != WindowKind::Overlay)
        return;
    record->Area = Sane(screenArea);
    // Only the part on the screen gets a window: the rest could never be
    // seen, and the window's size stays within reason whatever is asked.
    const gfx::Rect shown = gfx::Intersect(record->Area, ScreenRect());
    if (shown.IsEmpty()) {
        // Nothing to show: an X window cannot be empty, so it goes away until
        // the next present that reaches the screen.
        if (record->Mapped)
            XUnmapWindow(FDisplay, record->Handle);
        record->Mapped = false;
        record->HasContent = false;
        record->Captured = {};
        ForgetBeneath(*record);
        return;
    }
    record->Shown = shown;
    x11::CopyOpaque(content, record->Content);
    record->Alpha = alpha;
    record->HasContent = true;
    if (!record->WantVisible)
        return;
    if (!record->Mapped) {
        MapOverlay(*record);
        return;
    }
    if (record->Mode == OverlayMode::Software)
        EnsureBackground(*record);
    RenderOverlay(*record);
    ConfigureOverlay(*record, shown);
    PutImage(*record, { 0, 0, shown.Width, shown.Height });
}

} // namespace backend::x11
