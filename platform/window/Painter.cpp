// SPDX-License-Identifier: MIT

// A child window is a rectangle in its top-level's back buffer, and a DC on
// a window is clipped to one rectangle: the window's area within all its
// ancestors. Children are not cut out of their parent's DC (one rectangle
// cannot have holes); instead, whatever a parent draws over a child marks
// that part of the child invalid, and children are painted after their
// parents, so the child is drawn again on top before anything is presented.
// That gives the picture WS_CLIPCHILDREN would give, at the price of
// repainting children that their parent painted over.

#include "platform/window/Painter.h"

#include "platform/window/Messages.h"
#include "platform/window/Styles.h"
#include "platform/window/WindowTable.h"

#include <vector>

namespace wnd {

namespace {

constexpr gfx::Color kUnpaintedPixel = 0xFFFFFFFF;

} // namespace

Painter::Painter(const WindowTable& table, backend::Backend& backend)
    : FTable(table)
    , FBackend(backend)
{
}

// ---------------------------------------------------------------- update areas

void Painter::Invalidate(const Window& window, std::optional<gfx::Rect> area, bool erase)
{
    const gfx::Rect client { 0, 0, window.Bounds.Width, window.Bounds.Height };
    const gfx::Rect invalid = area ? gfx::Intersect(*area, client) : client;
    if (invalid.IsEmpty())
        return;
    UpdateArea& update = FUpdates[window.Self];
    update.Area = gfx::Union(update.Area, invalid);
    update.Erase = update.Erase || erase;
}

void Painter::InvalidateInParent(const Window& window, gfx::Rect clientRect)
{
    if (const Window* parent = FTable.Find(window.Parent))
        Invalidate(*parent, clientRect.Translated(window.Bounds.X, window.Bounds.Y), true);
}

void Painter::Validate(const Window& window, std::optional<gfx::Rect> area)
{
    const auto it = FUpdates.find(window.Self);
    if (it == FUpdates.end())
        return;
    // The update area is one rectangle; validating part of it leaves all of
    // it pending unless the part covers it.
    if (!area || gfx::Intersect(*area, it->second.Area) == it->second.Area)
        FUpdates.erase(it);
}

gfx::Rect Painter::UpdateRect(Handle window) const
{
    const auto it = FUpdates.find(window);
    return it == FUpdates.end() ? gfx::Rect {} : it->second.Area;
}

UpdateArea Painter::TakeUpdate(Handle window)
{
    const auto it = FUpdates.find(window);
    if (it == FUpdates.end())
        return {};
    const UpdateArea taken = it->second;
    FUpdates.erase(it);
    return taken;
}

Handle Painter::NextToPaint(const MessageFilter& filter) const
{
    if (filter.Of == MessageFilter::Scope::NoWindow || FUpdates.empty())
        return Handle::None;
    if (!(filter.First == 0 && filter.Last == 0) && (msg::Paint < filter.First || msg::Paint > filter.Last))
        return Handle::None;
    // Parents before their children: a child is painted after (over) its parent.
    for (const Handle top : FTable.TopLevels()) {
        const Window* root = FTable.Find(top);
        if (!root || !(root->Style & style::Visible) || root->Top->Minimized || (root->ExStyle & ex_style::Layered))
            continue;
        std::vector<Handle> pending { top };
        while (!pending.empty()) {
            const Handle candidate = pending.front();
            pending.erase(pending.begin());
            const Window* record = FTable.Find(candidate);
            if (!record || (!record->IsTopLevel() && !(record->Style & style::Visible)))
                continue;
            if (FUpdates.contains(candidate)
                && (filter.Of != MessageFilter::Scope::OneWindow || filter.Window == candidate))
                return candidate;
            pending.insert(pending.end(), record->Children.begin(), record->Children.end());
        }
    }
    return Handle::None;
}

// ---------------------------------------------------------------- frames

void Painter::AddFrame(Handle window, gfx::Size size)
{
    FFrames[window].BackBuffer.Reset(size.Width, size.Height, kUnpaintedPixel);
}

void Painter::FrameResized(const Window& window)
{
    const auto it = FFrames.find(window.Self);
    if (it == FFrames.end())
        return;
    Frame& frame = it->second;
    frame.BackBuffer.Resize(window.Bounds.Width, window.Bounds.Height, kUnpaintedPixel);
    frame.Dirty = gfx::Intersect(frame.Dirty, frame.BackBuffer.Bounds());
    Invalidate(window, std::nullopt, true);
}

std::optional<Surface> Painter::SurfaceOf(const Window& window) const
{
    const auto it = FFrames.find(FTable.Root(window.Self));
    if (it == FFrames.end())
        return Surface {}; // a layered window shows only what a layered update gives it
    // NOTE: handing out a surface changes nothing here; the DC that holds it
    // writes the pixels and reports them through its drawn notifier.
    gfx::Bitmap& backBuffer = const_cast<gfx::Bitmap&>(it->second.BackBuffer);
    Surface surface;
    surface.Target = &backBuffer;
    surface.Origin = FTable.OriginInRoot(window);
    surface.Clip = gfx::Intersect(FTable.VisibleRectInRoot(window), backBuffer.Bounds());
    return surface;
}

std::function<void(gfx::Rect)> Painter::DrawnNotifier(Handle window)
{
    return [this, window](gfx::Rect area) { NoteDrawn(window, area); };
}

void Painter::NoteDrawn(Handle window, gfx::Rect area)
{
    const Window* record = FTable.Find(window);
    if (!record)
        return;
    const auto it = FFrames.find(FTable.Root(window));
    if (it == FFrames.end())
        return;
    Frame& frame = it->second;
    area = gfx::Intersect(area, frame.BackBuffer.Bounds());
    if (area.IsEmpty())
        return;
    frame.Dirty = gfx::Union(frame.Dirty, area);
    for (const Handle childHandle : record->Children) {
        const Window* child = FTable.Find(childHandle);
        if (!child)
            continue;
        const gfx::Rect covered = gfx::Intersect(FTable.VisibleRectInRoot(*child), area);
        if (covered.IsEmpty())
            continue;
        const gfx::Point origin = FTable.OriginInRoot(*child);
        Invalidate(*child, covered.Translated(-origin.X, -origin.Y), true);
    }
}

void Painter::PresentPending()
{
    for (const Handle top : FTable.TopLevels()) {
        const Window* record = FTable.Find(top);
        const auto it = FFrames.find(top);
        if (!record || it == FFrames.end() || !record->Top->NativeShown || record->Top->ClosedOutside
            || it->second.Dirty.IsEmpty())
            continue;
        const gfx::Rect dirty = it->second.Dirty;
        it->second.Dirty = {};
        FBackend.Present(record->Top->Native, it->second.BackBuffer, dirty);
    }
}

void Painter::Expose(const Window& window, gfx::Rect area)
{
    const auto it = FFrames.find(window.Self);
    if (it == FFrames.end() || !window.Top || !window.Top->NativeShown)
        return;
    // Presented when the loop next runs out of messages, with whatever it
    // paints until then: a window just shown is exposed before its first
    // paint, and presenting at once would send its unpainted pixels, then
    // the painted ones.
    area = gfx::Intersect(area, it->second.BackBuffer.Bounds());
    it->second.Dirty = gfx::Union(it->second.Dirty, area);
}

// ---------------------------------------------------------------- layered windows

void Painter::SetLayer(Handle window, const gfx::Bitmap& content, std::uint8_t alpha)
{
    Layer& layer = FLayers[window];
    layer.Content = content;
    layer.Alpha = alpha;
}

bool Painter::HasLayer(Handle window) const
{
    return FLayers.contains(window);
}

void Painter::PresentLayer(const Window& window)
{
    const auto it = FLayers.find(window.Self);
    if (it != FLayers.end())
        FBackend.PresentOverlay(window.Top->Native, window.Bounds, it->second.Content, it->second.Alpha);
}

void Painter::LayerMoved(const Window& window)
{
    const auto it = FLayers.find(window.Self);
    if (it == FLayers.end() || !window.Top->NativeShown)
        return;
    const gfx::Bitmap& content = it->second.Content;
    if (content.Width() == window.Bounds.Width && content.Height() == window.Bounds.Height)
        FBackend.PresentOverlay(window.Top->Native, window.Bounds, content, it->second.Alpha);
}

void Painter::WindowDestroyed(Handle window)
{
    FUpdates.erase(window);
    FFrames.erase(window);
    FLayers.erase(window);
}

} // namespace wnd
