// SPDX-License-Identifier: MIT

#include "platform/backend/x11/OverlayCompositor.h"

#include <algorithm>

namespace backend::x11 {

namespace {

gfx::Rect Inflated(gfx::Rect r, int margin)
{
    return { r.X - margin, r.Y - margin, r.Width + 2 * margin, r.Height + 2 * margin };
}

bool ContainsRect(gfx::Rect outer, gfx::Rect inner)
{
    return inner.IsEmpty()
        || (inner.Left() >= outer.Left() && inner.Top() >= outer.Top() && inner.Right() <= outer.Right()
            && inner.Bottom() <= outer.Bottom());
}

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

OverlayCompositor::OverlayCompositor(
    Connection& connection, const WindowTable& windows, SharedMemorySupport& sharedMemory)
    : FConnection(connection)
    , FWindows(windows)
    , FSharedMemory(sharedMemory)
{
}

NativeId OverlayCompositor::LiveFrameAt(const SoftwareLayer& layer, int x, int y)
{
    if (!layer.Captured.Contains({ x, y }))
        return kNoWindow;
    const std::size_t index
        = std::size_t(y - layer.Captured.Y) * std::size_t(layer.Captured.Width) + std::size_t(x - layer.Captured.X);
    return layer.Live[index];
}

void OverlayCompositor::ReadPresented(const FrameRecord& frame, gfx::Point from, std::span<gfx::Color> pixels)
{
    // The frame's image holds what the server was last given to show there,
    // in the server's format; nothing else writes it.
    const ImageBuffer& image = *frame.Image;
    const std::size_t bytes = std::size_t(image.Format().BytesPerPixel());
    ReadRow(image.Row(from.Y).subspan(std::size_t(from.X) * bytes, pixels.size() * bytes), pixels, image.Format());
}

void OverlayCompositor::BackgroundRow(const SoftwareLayer& layer, int x, int y, std::span<gfx::Color> pixels) const
{
    std::fill(pixels.begin(), pixels.end(), gfx::MakeColor(0, 0, 0));
    const gfx::Rect captured = layer.Captured;
    const gfx::Rect row = gfx::Intersect({ x, y, int(pixels.size()), 1 }, captured);
    if (row.IsEmpty())
        return;
    const std::size_t first
        = std::size_t(y - captured.Y) * std::size_t(captured.Width) + std::size_t(row.X - captured.X);
    const auto grabbed = layer.Background.Row(y - captured.Y).subspan(std::size_t(row.X - captured.X));
    std::copy_n(grabbed.begin(), row.Width, pixels.begin() + (row.X - x));
    // Runs of pixels where the same frame showed: where it still shows and
    // has presented, its pixels now.
    for (int start = 0; start < row.Width;) {
        const NativeId id = layer.Live[first + std::size_t(start)];
        int end = start + 1;
        while (end < row.Width && layer.Live[first + std::size_t(end)] == id)
            ++end;
        if (const FrameRecord* frame = id == kNoWindow ? nullptr : FWindows.Frame(id)) {
            const gfx::Rect run = gfx::Intersect({ row.X + start, y, end - start, 1 }, PresentedOnScreen(*frame));
            if (!run.IsEmpty())
                ReadPresented(*frame, { run.X - frame->Bounds.X, y - frame->Bounds.Y },
                    pixels.subspan(std::size_t(run.X - x), std::size_t(run.Width)));
        }
        start = end;
    }
}

void OverlayCompositor::Grab(
    const OverlayRecord& overlay, gfx::Rect area, gfx::Bitmap& pixels, std::vector<NativeId>& live, SharedMemory choice)
{
    pixels.Reset(area.Width, area.Height, gfx::MakeColor(0, 0, 0));
    live.assign(std::size_t(area.Width) * std::size_t(area.Height), kNoWindow);
    if (area.IsEmpty())
        return;
    ImageBuffer grab(FConnection, FConnection.Visual(), area.Width, area.Height, choice, FSharedMemory);
    if (!grab.Get(FConnection.Root(), area.Origin()))
        return;
    for (int y = 0; y < area.Height; ++y)
        ReadRow(grab.Row(y), pixels.Row(y), grab.Format());

    const auto at = [&](int x, int y) -> std::size_t {
        return std::size_t(y - area.Y) * std::size_t(area.Width) + std::size_t(x - area.X);
    };
    // Where a frame of ours showed exactly what we last presented, it is on
    // top there, and its later presents stay visible beneath the overlay.
    for (const auto& frame : FWindows.Frames()) {
        const gfx::Rect shown = gfx::Intersect(area, PresentedOnScreen(*frame));
        if (shown.IsEmpty())
            continue;
        std::vector<gfx::Color> mine(std::size_t(std::max(shown.Width, 0)));
        for (int y = shown.Top(); y < shown.Bottom(); ++y) {
            ReadPresented(*frame, { shown.X - frame->Bounds.X, y - frame->Bounds.Y }, mine);
            for (int x = shown.Left(); x < shown.Right(); ++x) {
                const gfx::Color grabbed = pixels.Pixel(x - area.X, y - area.Y);
                if (((grabbed ^ mine[std::size_t(x - shown.X)]) & 0xFFFFFF) == 0)
                    live[at(x, y)] = frame->Id;
            }
        }
    }
    // Our other overlays are in the grab; what lies beneath them is in theirs.
    for (const auto& other : FWindows.Overlays()) {
        if (other.get() == &overlay || !other->Mapped || other->Mode != OverlayMode::Software)
            continue;
        const gfx::Rect covered = gfx::Intersect(area, other->Shown);
        for (int y = covered.Top(); y < covered.Bottom(); ++y) {
            BackgroundRow(other->Layer, covered.X, y,
                pixels.Row(y - area.Y).subspan(std::size_t(covered.X - area.X), std::size_t(covered.Width)));
            for (int x = covered.Left(); x < covered.Right(); ++x)
                live[at(x, y)] = LiveFrameAt(other->Layer, x, y);
        }
    }
}

void OverlayCompositor::EnsureBackground(OverlayRecord& overlay, SharedMemory choice)
{
    SoftwareLayer& layer = overlay.Layer;
    const gfx::Size size = FConnection.ScreenSize();
    const gfx::Rect screen { 0, 0, size.Width, size.Height };
    const gfx::Rect needed = overlay.Shown;
    if (!overlay.Mapped) {
        // Before mapping, grab generously: a pulse grows from where it starts,
        // and grabbing again later is harder (see below).
        const int margin = std::max(needed.Width, needed.Height);
        layer.Captured = gfx::Intersect(Inflated(needed, margin), screen);
        Grab(overlay, layer.Captured, layer.Background, layer.Live, choice);
        Forget(layer);
        return;
    }
    if (ContainsRect(layer.Captured, needed))
        return;
    // The overlay grew beyond its grab. It still lies inside the old grab, so
    // a new grab of the union is right everywhere outside the old part, and
    // the old part keeps what was grabbed before the overlay covered it.
    const gfx::Rect wider = gfx::Intersect(gfx::Union(layer.Captured, Inflated(needed, 1)), screen);
    gfx::Bitmap pixels;
    std::vector<NativeId> live;
    Grab(overlay, wider, pixels, live, choice);
    const gfx::Rect old = layer.Captured;
    for (int y = old.Top(); y < old.Bottom(); ++y) {
        for (int x = old.Left(); x < old.Right(); ++x) {
            pixels.SetPixel(x - wider.X, y - wider.Y, layer.Background.Pixel(x - old.X, y - old.Y));
            live[std::size_t(y - wider.Y) * std::size_t(wider.Width) + std::size_t(x - wider.X)]
                = LiveFrameAt(layer, x, y);
        }
    }
    layer.Captured = wider;
    layer.Background = std::move(pixels);
    layer.Live = std::move(live);
    Forget(layer);
}

void OverlayCompositor::Forget(SoftwareLayer& layer)
{
    layer.BeneathValid = {};
    layer.BeneathOf.clear();
    NativeId last = kNoWindow;
    for (const NativeId id : layer.Live) {
        if (id == kNoWindow || id == last)
            continue;
        last = id;
        if (std::none_of(layer.BeneathOf.begin(), layer.BeneathOf.end(),
                [id](const FrameStamp& stamp) { return stamp.Id == id; }))
            layer.BeneathOf.emplace_back().Id = id;
    }
    layer.Beneath.Reset(layer.Captured.Width, layer.Captured.Height);
}

FrameStamp OverlayCompositor::StampOf(NativeId frame) const
{
    FrameStamp stamp;
    stamp.Id = frame;
    if (const FrameRecord* record = FWindows.Frame(frame)) {
        stamp.OnScreen = PresentedOnScreen(*record);
        stamp.Image = record->Image.get();
        stamp.Presents = record->Presents;
    }
    return stamp;
}

void OverlayCompositor::UpdateBeneath(SoftwareLayer& layer, gfx::Rect area)
{
    // A frame that presented, moved, or went away since the last update
    // may show other pixels anywhere beneath: all of it is read again.
    for (FrameStamp& stamp : layer.BeneathOf) {
        const FrameStamp now = StampOf(stamp.Id);
        if (now != stamp) {
            stamp = now;
            layer.BeneathValid = {};
        }
    }
    const gfx::Rect captured = layer.Captured;
    ForEachOutside(area, layer.BeneathValid, [&](gfx::Rect part) {
        for (int y = part.Top(); y < part.Bottom(); ++y)
            BackgroundRow(layer, part.X, y,
                layer.Beneath.Row(y - captured.Y).subspan(std::size_t(part.X - captured.X), std::size_t(part.Width)));
    });
    layer.BeneathValid = area;
}

void OverlayCompositor::ComposeBeneath(OverlayRecord& overlay)
{
    SoftwareLayer& layer = overlay.Layer;
    const gfx::Rect shown = overlay.Shown;
    const gfx::Rect captured = layer.Captured;
    UpdateBeneath(layer, shown);
    for (int y = 0; y < shown.Height; ++y) {
        const auto beneath = layer.Beneath.Row(shown.Y - captured.Y + y)
                                 .subspan(std::size_t(shown.X - captured.X), std::size_t(shown.Width));
        std::copy(beneath.begin(), beneath.end(), overlay.Composed.Row(y).begin());
    }
}

} // namespace backend::x11
