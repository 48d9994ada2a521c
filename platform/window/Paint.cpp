// Update areas, window surfaces in the frames' back buffers, presentation,
// and layered windows.
//
// A child window is a rectangle in its top-level's back buffer, and a DC on
// a window is clipped to one rectangle: the window's area within all its
// ancestors. Children are not cut out of their parent's DC (one rectangle
// cannot have holes); instead, whatever a parent draws over a child marks
// that part of the child invalid, and children are painted after their
// parents, so the child is drawn again on top before anything is presented.
// That gives the picture WS_CLIPCHILDREN would give, at the price of
// repainting children that their parent painted over.

#include "platform/window/Desktop.h"

#include "platform/window/Error.h"
#include "platform/window/Messages.h"
#include "platform/window/Styles.h"

#include <algorithm>

namespace wnd {

bool Desktop::Invalidate(Handle window, std::optional<gfx::Rect> area, bool erase)
{
    Window* record = Require(window);
    if (!record)
        return false;
    const gfx::Rect client { 0, 0, record->Bounds.Width, record->Bounds.Height };
    const gfx::Rect invalid = area ? gfx::Intersect(*area, client) : client;
    if (invalid.IsEmpty())
        return true;
    record->Update = gfx::Union(record->Update, invalid);
    record->EraseNeeded = record->EraseNeeded || erase;
    return true;
}

bool Desktop::Validate(Handle window, std::optional<gfx::Rect> area)
{
    Window* record = Require(window);
    if (!record)
        return false;
    // The update area is one rectangle; validating part of it leaves all of
    // it pending unless the part covers it.
    if (!area || gfx::Intersect(*area, record->Update) == record->Update) {
        record->Update = {};
        record->EraseNeeded = false;
    }
    return true;
}

bool Desktop::UpdateNow(Handle window)
{
    const Window* record = Require(window);
    if (!record)
        return false;
    if (!record->Update.IsEmpty() && IsVisible(window))
        Send(window, msg::Paint, 0, 0);
    return true;
}

std::optional<gfx::Rect> Desktop::UpdateRect(Handle window) const
{
    const Window* record = Require(window);
    if (!record)
        return std::nullopt;
    return record->Update;
}

std::optional<UpdateArea> Desktop::TakeUpdate(Handle window)
{
    Window* record = Require(window);
    if (!record)
        return std::nullopt;
    const UpdateArea taken { record->Update, record->EraseNeeded };
    record->Update = {};
    record->EraseNeeded = false;
    return taken;
}

std::optional<Surface> Desktop::SurfaceOf(Handle window) const
{
    const Window* record = Require(window);
    if (!record)
        return std::nullopt;
    Window* root = const_cast<Window*>(Find(Root(window)));
    if (!root || (root->ExStyle & ex_style::Layered))
        return Surface {}; // a layered window shows only what a layered update gives it
    Surface surface;
    surface.Target = &root->Top->BackBuffer;
    surface.Origin = OriginInRoot(*record);
    surface.Clip = gfx::Intersect(VisibleRectInRoot(*record), root->Top->BackBuffer.Bounds());
    return surface;
}

std::function<void(gfx::Rect)> Desktop::DrawnNotifier(Handle window)
{
    return [this, window](gfx::Rect area) { NoteDrawn(window, area); };
}

void Desktop::NoteDrawn(Handle window, gfx::Rect area)
{
    const Window* record = Find(window);
    if (!record)
        return;
    Window* root = Find(Root(window));
    if (!root || (root->ExStyle & ex_style::Layered))
        return;
    area = gfx::Intersect(area, root->Top->BackBuffer.Bounds());
    if (area.IsEmpty())
        return;
    root->Top->Dirty = gfx::Union(root->Top->Dirty, area);
    for (const Handle childHandle : record->Children) {
        const Window* child = Find(childHandle);
        if (!child)
            continue;
        const gfx::Rect covered = gfx::Intersect(VisibleRectInRoot(*child), area);
        if (covered.IsEmpty())
            continue;
        const gfx::Point origin = OriginInRoot(*child);
        Invalidate(childHandle, covered.Translated(-origin.X, -origin.Y), true);
    }
}

void Desktop::InvalidateInParent(const Window& window, gfx::Rect clientRect)
{
    const gfx::Rect inParent = clientRect.Translated(window.Bounds.X, window.Bounds.Y);
    if (window.Parent != Handle::None)
        Invalidate(window.Parent, inParent, true);
}

void Desktop::PresentPending()
{
    for (const Handle top : FTopLevels) {
        Window* record = Find(top);
        if (!record || !record->Top->NativeShown || record->Top->ClosedOutside || record->Top->Dirty.IsEmpty()
            || (record->ExStyle & ex_style::Layered))
            continue;
        const gfx::Rect dirty = record->Top->Dirty;
        record->Top->Dirty = {};
        FBackend.Present(record->Top->Native, record->Top->BackBuffer, dirty);
    }
}

bool Desktop::UpdateLayered(
    Handle window, std::optional<gfx::Point> position, const gfx::Bitmap& content, std::uint8_t alpha)
{
    Window* record = Require(window);
    if (!record)
        return false;
    if (!record->IsTopLevel() || !(record->ExStyle & ex_style::Layered))
        return Fail(error::InvalidParameter, "not a layered top-level window");
    TopLevelState& top = *record->Top;
    if (position) {
        record->Bounds.X = std::clamp(position->X, -(1 << 24), 1 << 24);
        record->Bounds.Y = std::clamp(position->Y, -(1 << 24), 1 << 24);
    }
    record->Bounds.Width = content.Width();
    record->Bounds.Height = content.Height();
    top.Content = content;
    top.Alpha = alpha;
    top.HasContent = true;
    if (!(record->Style & style::Visible))
        return true; // shown with this content when the window is shown
    OpenNative(*record);
    if (top.Native == backend::kNoWindow)
        return Fail(error::NotReady, "the backend could not open the window");
    FBackend.PresentOverlay(top.Native, record->Bounds, top.Content, top.Alpha);
    if (!top.NativeShown) {
        FBackend.Show(top.Native, false);
        top.NativeShown = true;
    }
    return true;
}

} // namespace wnd
