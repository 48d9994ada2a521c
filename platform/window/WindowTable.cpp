// SPDX-License-Identifier: MIT

#include "platform/window/WindowTable.h"

#include "common/Ascii.h"

#include "platform/window/Error.h"
#include "platform/window/Styles.h"

#include <algorithm>
#include <cctype>
#include <string>

namespace wnd {

namespace {

} // namespace

// ---------------------------------------------------------------- classes

std::uint16_t WindowTable::RegisterClass(const WindowClass& windowClass)
{
    // Each rejection below records a failure and returns 0, which is not a valid atom because
    // atoms count up from 0xC000.
    if (windowClass.Name.empty()) {
        Fail(error::InvalidParameter, "a window class needs a name");
        return 0;
    }
    if (!windowClass.WindowProcedure) {
        Fail(error::InvalidParameter, "window class \"" + windowClass.Name + "\" has no window procedure");
        return 0;
    }
    // The lookup ignores case, so "Panel" and "PANEL" cannot both be registered.
    if (FindClass(windowClass.Name)) {
        Fail(error::ClassAlreadyExists, "window class \"" + windowClass.Name + "\" already exists");
        return 0;
    }
    // The last atom handed out is 0xFFFE. Stopping here keeps the counter from wrapping to 0, the
    // failure value. Atoms of unregistered classes are not handed out again.
    if (FNextAtom == 0xFFFF) {
        Fail(error::InvalidParameter, "no more window class atoms");
        return 0;
    }
    // The table keeps its own heap copy, so the address that windows hold in Class stays the same
    // when FClasses grows.
    auto entry = std::make_unique<WindowClass>(windowClass);
    entry->Atom = FNextAtom++;
    // The atom is read out before the move, which leaves entry null.
    const std::uint16_t atom = entry->Atom;
    FClasses.push_back(std::move(entry));
    return atom;
}

bool WindowTable::UnregisterClass(std::string_view name)
{
    // This repeats the search of FindClass because the erase below needs an iterator, not a
    // pointer.
    const auto it = std::find_if(
        FClasses.begin(), FClasses.end(), [&](const auto& entry) { return ascii::SameText(entry->Name, name); });
    if (it == FClasses.end())
        return Fail(error::ClassDoesNotExist, "window class \"" + std::string(name) + "\" does not exist");
    // Windows point straight at their class record, so erasing a class in use would leave them
    // with dangling pointers.
    bool used = false;
    FWindows.ForEach([&](const Window& window) { used = used || window.Class == it->get(); });
    if (used)
        return Fail(error::ClassHasWindows, "window class \"" + std::string(name) + "\" still has windows");
    FClasses.erase(it);
    return true;
}

const WindowClass* WindowTable::FindClass(std::string_view name) const
{
    for (const auto& entry : FClasses) {
        if (ascii::SameText(entry->Name, name))
            return entry.get();
    }
    return nullptr;
}

const WindowClass* WindowTable::FindClassByAtom(std::uint16_t atom) const
{
    for (const auto& entry : FClasses) {
        if (entry->Atom == atom)
            return entry.get();
    }
    return nullptr;
}

WindowClass* WindowTable::MutableClassOf(Handle window)
{
    // An unknown handle gives null with a failure recorded. Otherwise the class is matched by
    // address in the owning list, which hands it out as non-const.
    const Window* record = Require(window);
    if (!record)
        return nullptr;
    for (const auto& entry : FClasses) {
        if (entry.get() == record->Class)
            return entry.get();
    }
    return nullptr;
}

// ---------------------------------------------------------------- records

Handle WindowTable::Add(std::unique_ptr<Window> window)
{
    // The reference is taken before the move and used after it, so this relies on FWindows keeping
    // the same heap object.
    Window& record = *window;
    // Self has to be set before the linking below, since the lists store handles and Raise looks
    // the window up by its handle.
    record.Self = Handle(FWindows.Add(std::move(window)));
    if (record.IsTopLevel()) {
        // Raise erases this entry again and inserts it at the top of its band, so the position
        // used here does not matter.
        FTopLevels.push_back(record.Self);
        Raise(record.Self);
    } else if (Window* parent = Find(record.Parent)) {
        parent->Children.push_back(record.Self);
    }
    return record.Self;
}

void WindowTable::Remove(Handle window)
{
    const Window* record = Find(window);
    if (!record)
        return;
    // Only this window is unlinked. Its children stay in the table and still name it as their
    // parent, so a caller taking down a tree has to remove them as well.
    if (Window* parent = Find(record->Parent))
        std::erase(parent->Children, window);
    std::erase(FTopLevels, window);
    // This comes last because it ends the life of the record read above.
    FWindows.Remove(std::uintptr_t(window));
}

const Window* WindowTable::Find(Handle window) const
{
    return FWindows.Find(std::uintptr_t(window));
}

Window* WindowTable::Find(Handle window)
{
    return FWindows.Find(std::uintptr_t(window));
}

const Window* WindowTable::Require(Handle window) const
{
    const Window* record = Find(window);
    if (!record)
        Fail(error::InvalidWindowHandle, window == Handle::None ? "null window handle" : "invalid window handle");
    return record;
}

Window* WindowTable::Require(Handle window)
{
    // The const overload does the lookup and the failure report; the cast only removes the const
    // that was added to reach it.
    return const_cast<Window*>(static_cast<const WindowTable*>(this)->Require(window));
}

std::vector<Handle> WindowTable::Windows() const
{
    std::vector<Handle> all;
    for (const Handle top : FTopLevels)
        CollectPreOrder(top, all);
    return all;
}

std::vector<Handle> WindowTable::Tree(Handle window) const
{
    std::vector<Handle> tree;
    CollectPreOrder(window, tree);
    return tree;
}

void WindowTable::CollectPreOrder(Handle window, std::vector<Handle>& out) const
{
    // A handle that names no window adds nothing and records no failure, so Tree returns an empty
    // list for it. With children B and C under A, and D under B, the order is A, B, D, C.
    const Window* record = Find(window);
    if (!record)
        return;
    out.push_back(window);
    for (const Handle child : record->Children)
        CollectPreOrder(child, out);
}

// ---------------------------------------------------------------- relations and z-order

Handle WindowTable::Parent(Handle window) const
{
    const Window* record = Require(window);
    return record ? record->Parent : Handle::None;
}

Handle WindowTable::Root(Handle window) const
{
    // Unlike Parent, this records no failure. An unknown handle and a chain that breaks before a
    // top-level both give None, and a top-level is its own root.
    const Window* record = Find(window);
    if (!record)
        return Handle::None;
    while (!record->IsTopLevel()) {
        const Window* parent = Find(record->Parent);
        if (!parent)
            return Handle::None;
        record = parent;
    }
    return record->Self;
}

bool WindowTable::IsChild(Handle parent, Handle window) const
{
    // Without this check, None or the handle of a removed window could match a Parent field that
    // still holds it.
    if (!Find(parent))
        return false;
    // The match is on Parent links at any depth, so grandchildren count but a window is not its
    // own child.
    for (const Window* record = Find(window); record; record = Find(record->Parent)) {
        if (record->Parent == parent)
            return true;
    }
    return false;
}

Handle WindowTable::Related(Handle window, Relation relation) const
{
    const Window* record = Require(window);
    if (!record)
        return Handle::None;
    if (relation == Relation::Owner)
        return record->Owner;
    // The back of the list is the topmost child.
    if (relation == Relation::Child)
        return record->Children.empty() ? Handle::None : record->Children.back();
    // A window whose parent is not found is looked up among the top-levels; if it is missing there
    // too, the answer is None.
    const Window* parent = Find(record->Parent);
    const std::vector<Handle>& siblings = parent ? parent->Children : FTopLevels;
    const auto it = std::find(siblings.begin(), siblings.end(), window);
    if (it == siblings.end())
        return Handle::None;
    // The lists run from the bottom of the z-order up; the Windows relations from the top down.
    switch (relation) {
    case Relation::First:
        return siblings.back();
    case Relation::Last:
        return siblings.front();
    // With siblings A, B, C stored bottom first, First is C, Last is A, Next of B is A and
    // Previous of B is C. Next of A and Previous of C are None.
    case Relation::Next:
        return it == siblings.begin() ? Handle::None : *(it - 1);
    case Relation::Previous:
        return it + 1 == siblings.end() ? Handle::None : *(it + 1);
    default:
        return Handle::None;
    }
}

void WindowTable::Reparent(Window& child, Handle parent)
{
    // The old parent must be looked up before child.Parent is overwritten. Reparenting to the same
    // parent moves the child to the top of its siblings. FTopLevels is not touched here. The new
    // parent must not be the child itself or a window below it, or walks up the Parent links would
    // not end.
    if (Window* oldParent = Find(child.Parent))
        std::erase(oldParent->Children, child.Self);
    if (Window* newParent = Find(parent))
        newParent->Children.push_back(child.Self);
    child.Parent = parent;
}

void WindowTable::Raise(Handle window)
{
    const Window* record = Find(window);
    if (!record)
        return;
    if (!record->IsTopLevel()) {
        if (Window* parent = Find(record->Parent)) {
            std::erase(parent->Children, window);
            parent->Children.push_back(window);
        }
        return;
    }
    // The erase comes before the search because it invalidates iterators into the list.
    std::erase(FTopLevels, window);
    // Topmost windows stay above the others; within each band the raised
    // window goes to the top.
    const bool topmost = (record->ExStyle & ex_style::TopMost) != 0;
    auto position = FTopLevels.end();
    if (!topmost) {
        // A window that is not topmost goes just below the first topmost one: raising A in A, B,
        // T, where only T is topmost, gives B, A, T. With no topmost window the search returns the
        // end, which is the top.
        position = std::find_if(FTopLevels.begin(), FTopLevels.end(), [&](Handle other) {
            const Window* candidate = Find(other);
            return candidate && (candidate->ExStyle & ex_style::TopMost);
        });
    }
    FTopLevels.insert(position, window);
}

// ---------------------------------------------------------------- geometry and visibility

bool WindowTable::IsVisible(Handle window) const
{
    const Window* record = Find(window);
    return record && (record->Style & style::Visible) && AncestorsVisible(*record);
}

bool WindowTable::IsEnabled(Handle window) const
{
    const Window* record = Find(window);
    // Only the window's own style counts here, unlike in IsVisible. AncestorsEnabled checks the
    // whole chain.
    return record && !(record->Style & style::Disabled);
}

bool WindowTable::AncestorsVisible(const Window& window) const
{
    // The walk starts at the parent, so the window's own style is left to the caller.
    for (const Window* parent = Find(window.Parent); parent; parent = Find(parent->Parent)) {
        if (!(parent->Style & style::Visible))
            return false;
    }
    return true;
}

bool WindowTable::AncestorsEnabled(const Window& window) const
{
    // Despite the name, the walk starts at the window itself, so a disabled window fails too.
    for (const Window* record = &window; record; record = Find(record->Parent)) {
        if (record->Style & style::Disabled)
            return false;
    }
    return true;
}

gfx::Point WindowTable::OriginInRoot(const Window& window) const
{
    gfx::Point origin;
    // The top-level's Bounds are left out because they are screen coordinates, while a child's are
    // relative to its parent. A window at (5, 5) in a child at (10, 20) gets (15, 25).
    for (const Window* record = &window; record && !record->IsTopLevel(); record = Find(record->Parent)) {
        origin.X += record->Bounds.X;
        origin.Y += record->Bounds.Y;
    }
    return origin;
}

gfx::Rect WindowTable::RectInRoot(const Window& window) const
{
    const gfx::Point origin = OriginInRoot(window);
    return { origin.X, origin.Y, window.Bounds.Width, window.Bounds.Height };
}

gfx::Rect WindowTable::VisibleRectInRoot(const Window& window) const
{
    // A hidden child, or a hidden one between it and the root, leaves nothing to see. A hidden
    // top-level is exempt, so the result describes the area within the root whether or not the
    // root is shown.
    if (!(window.Style & style::Visible) && !window.IsTopLevel())
        return {};
    gfx::Rect visible = RectInRoot(window);
    for (const Window* parent = Find(window.Parent); parent; parent = Find(parent->Parent)) {
        if (!(parent->Style & style::Visible) && !parent->IsTopLevel())
            return {};
        // Both rectangles are in root coordinates, so they can be intersected directly. A child 50
        // wide at x 80 in a top-level 100 wide keeps a width of 20.
        visible = gfx::Intersect(visible, RectInRoot(*parent));
    }
    return visible;
}

std::optional<gfx::Rect> WindowTable::ScreenRect(Handle window) const
{
    const Window* record = Require(window);
    if (!record)
        return std::nullopt;
    // One walk up to the top-level adds up the origins on the way; every
    // pointer move asks this of the window it goes to.
    gfx::Point origin;
    const Window* top = record;
    while (!top->IsTopLevel()) {
        origin.X += top->Bounds.X;
        origin.Y += top->Bounds.Y;
        top = Find(top->Parent);
        if (!top)
            return std::nullopt;
    }
    // For a top-level the loop does not run and this is its own Bounds. A child at (10, 20) in a
    // top-level at (100, 50) lands at (110, 70).
    return gfx::Rect { top->Bounds.X + origin.X, top->Bounds.Y + origin.Y, record->Bounds.Width,
        record->Bounds.Height };
}

std::optional<gfx::Point> WindowTable::ClientToScreen(Handle window, gfx::Point point) const
{
    const auto rect = ScreenRect(window);
    if (!rect)
        return std::nullopt;
    // The client origin is the corner of Bounds, with no frame in between; ScreenToClient
    // subtracts the same offset.
    return gfx::Point { point.X + rect->X, point.Y + rect->Y };
}

std::optional<gfx::Point> WindowTable::ScreenToClient(Handle window, gfx::Point point) const
{
    const auto rect = ScreenRect(window);
    if (!rect)
        return std::nullopt;
    return gfx::Point { point.X - rect->X, point.Y - rect->Y };
}

Handle WindowTable::HitTest(Handle topLevel, gfx::Point client) const
{
    const Window* record = Find(topLevel);
    if (!record)
        return Handle::None;
    // Each round goes down one level without backtracking: once a child is chosen, siblings
    // beneath it are not tried. Disabled windows can be hit, and the top-level is returned when no
    // child matches, even for a point outside it.
    for (;;) {
        const Window* next = nullptr;
        // Reverse order visits the topmost child first, so it wins where siblings overlap.
        for (auto it = record->Children.rbegin(); it != record->Children.rend(); ++it) {
            const Window* child = Find(*it);
            if (child && (child->Style & style::Visible) && child->Bounds.Contains(client)) {
                next = child;
                break;
            }
        }
        if (!next)
            return record->Self;
        // The point moves into the child's coordinates for the next round: (15, 25) in a child at
        // (10, 20) becomes (5, 5).
        client.X -= next->Bounds.X;
        client.Y -= next->Bounds.Y;
        record = next;
    }
}

Handle WindowTable::WindowFromPoint(gfx::Point screen) const
{
    for (auto it = FTopLevels.rbegin(); it != FTopLevels.rend(); ++it) {
        const Window* top = Find(*it);
        // Each entry of FTopLevels must have its Top data set, as it is read here without a check.
        if (!top || !(top->Style & style::Visible) || top->Top->Minimized)
            continue;
        // Overlays let every pointer action through to what lies beneath.
        if (top->ExStyle & ex_style::Layered)
            continue;
        if (top->Bounds.Contains(screen))
            return HitTest(*it, { screen.X - top->Bounds.X, screen.Y - top->Bounds.Y });
    }
    return Handle::None;
}

// ---------------------------------------------------------------- backend windows

backend::NativeId WindowTable::NativeOf(Handle window) const
{
    // A child answers with the backend window of its root.
    const Window* root = Find(Root(window));
    return root ? root->Top->Native : backend::kNoWindow;
}

Handle WindowTable::WindowOfNative(backend::NativeId native) const
{
    // A top-level that has no backend window could hold this same value and would match by
    // mistake.
    if (native == backend::kNoWindow)
        return Handle::None;
    for (const Handle top : FTopLevels) {
        const Window* record = Find(top);
        // Records marked ClosedOutside are passed over, so the search goes on to another top-level
        // with the same id.
        if (record && record->Top->Native == native && !record->Top->ClosedOutside)
            return top;
    }
    return Handle::None;
}

} // namespace wnd
