// SPDX-License-Identifier: MIT

#include "platform/window/AccessiblePublisher.h"

#include "platform/gfx/Text.h"
#include "platform/window/Desktop.h"
#include "platform/window/Messages.h"
#include "platform/window/Styles.h"

#include <algorithm>
#include <limits>
#include <optional>

namespace wnd {

namespace {

// The handle's own number serves as the object id, so no table is needed and HandleOf simply turns
// it back. Publish takes an entry whose id is still kApplication for one not described yet, so a
// window's handle must differ from that value.
backend::AccessibleId IdOf(Handle window)
{
    return backend::AccessibleId(window);
}

Handle HandleOf(backend::AccessibleId object)
{
    return Handle(std::uintptr_t(object));
}

// Applies to child windows; Describe gives a top-level window the Frame role without asking here.
backend::AccessibleRole RoleOf(std::uint32_t role)
{
    switch (role) {
    case accessible_role::CheckButton:
        return backend::AccessibleRole::CheckBox;
    case accessible_role::RadioButton:
        return backend::AccessibleRole::RadioButton;
    default:
        // Group boxes and plain client areas alike hold other controls.
        return backend::AccessibleRole::Panel;
    }
}

} // namespace

AccessiblePublisher::AccessiblePublisher(Desktop& desktop)
    : FDesktop(desktop)
{
}

void AccessiblePublisher::Note(Handle window)
{
    if (std::find(FNoted.begin(), FNoted.end(), window) == FNoted.end())
        FNoted.push_back(window);
}

void AccessiblePublisher::WindowDestroyed(Handle window)
{
    std::erase(FNoted, window);
}

bool AccessiblePublisher::Includes(Handle window) const
{
    // A child is judged by its top-level window: once the root is being destroyed, or when it is
    // an overlay, the whole tree below it drops out together.
    const Window* root = FDesktop.Find(FDesktop.Root(window));
    // Overlays and tool windows are decoration (a pulse, a tip), never
    // something to read or to act on.
    return root && !root->Destroying && !(root->ExStyle & (ex_style::Layered | ex_style::ToolWindow));
}

AccessibleDescription AccessiblePublisher::Ask(Handle window) const
{
    AccessibleDescription description;
    // The window procedure gets the address of this local, so it has to fill it in before it
    // returns and must not keep the pointer.
    if (FDesktop.Send(window, msg::GetObject, 0, reinterpret_cast<std::intptr_t>(&description)) != 0)
        return description;
    // The window has nothing to say: describe it from its text and styles.
    description = {};
    // Looked up after the message, since the window procedure may have destroyed the window while
    // answering.
    const Window* record = FDesktop.Find(window);
    if (!record)
        return description;
    description.Role = record->IsTopLevel() ? accessible_role::Window : accessible_role::Client;
    description.Name = record->Text;
    // A child's text is taken as drawn with prefixes, so "&Save" is published as "Save"; a title
    // keeps its '&'.
    description.Prefixed = !record->IsTopLevel();
    if (record->Style & style::Disabled)
        description.State |= accessible_state::Unavailable;
    // In the Windows numbering WS_TABSTOP and WS_MAXIMIZEBOX are the same bit, so it tells of a
    // tab stop on child windows only.
    if (!record->IsTopLevel() && (record->Style & style::TabStop))
        description.State |= accessible_state::Focusable;
    return description;
}

// Joins what the window said with what the desktop knows at this moment. The window must still be
// in the table, as neither lookup is checked here; Publish makes sure of that before it calls.
backend::AccessibleNode AccessiblePublisher::Describe(Handle window, const AccessibleDescription& description) const
{
    namespace state = backend::accessible_state;
    const Window* record = FDesktop.Find(window);
    const Window* root = FDesktop.Find(FDesktop.Root(window));
    backend::AccessibleNode node;
    node.Id = IdOf(window);
    node.Parent = record->IsTopLevel() ? backend::kApplication : IdOf(record->Parent);
    node.Role = record->IsTopLevel() ? backend::AccessibleRole::Frame : RoleOf(description.Role);

    const std::string name = description.Prefixed ? gfx::StripPrefixes(description.Name) : description.Name;
    node.Name = gfx::Utf8FromCp1252(name);
    node.ObjectName = gfx::Utf8FromCp1252(description.Id);
    node.Action = gfx::Utf8FromCp1252(description.DefaultAction);
    node.Order = description.Index;

    bool enabled = !(description.State & accessible_state::Unavailable);
    // One disabled window on the way up is enough: a button with no Disabled bit inside a disabled
    // form is published without Enabled and Sensitive.
    for (const Window* w = record; w && enabled; w = FDesktop.Find(w->Parent))
        enabled = !(w->Style & style::Disabled);
    const bool visible = (record->Style & style::Visible) && !(description.State & accessible_state::Invisible);
    const bool onScreen = root->Top->NativeShown && !root->Top->Minimized && !root->Top->ClosedOutside;
    if (enabled)
        node.States |= state::Enabled | state::Sensitive;
    if (visible)
        node.States |= state::Visible;
    // Visible speaks of the window's own style, Showing of what is really on screen. A visible
    // button in a minimised form has the first state but not the second.
    if (visible && onScreen && FDesktop.IsVisible(window))
        node.States |= state::Showing;
    if (description.State & accessible_state::Focusable)
        node.States |= state::Focusable;
    if (description.State & accessible_state::Checked)
        node.States |= state::Checked;
    if (FDesktop.Focus() == window)
        node.States |= state::Focused;
    if (record->IsTopLevel() && FDesktop.Active() == window)
        node.States |= state::Active;
    node.Screen = FDesktop.ScreenRect(window).value_or(gfx::Rect {});
    return node;
}

AccessiblePublisher::Published* AccessiblePublisher::Entry(Handle window)
{
    // The pointer goes into a vector: adding or erasing entries makes it invalid, so it must not
    // be kept across either.
    const auto it = std::find_if(
        FPublished.begin(), FPublished.end(), [&](const Published& entry) { return entry.Window == window; });
    return it == FPublished.end() ? nullptr : &*it;
}

// Works in passes: drop the objects of windows that went, ask the new and changed windows about
// themselves, then describe all that remain in reading order and send the differences.
void AccessiblePublisher::Publish()
{
    // A program has a few dozen windows at most: plain lists and searches
    // keep this code small, and it is in every program, listened to or not.
    backend::Backend& backend = FDesktop.Backend();
    std::vector<Handle> windows = FDesktop.Windows();
    std::erase_if(windows, [&](Handle window) { return !Includes(window); });
    const auto present
        = [&](Handle window) { return std::find(windows.begin(), windows.end(), window) != windows.end(); };
    for (const Published& entry : FPublished) {
        // Removing an object takes everything below it along.
        const Handle parent = HandleOf(entry.Node.Parent);
        // Just the top of a vanished subtree is removed. When a form goes with its two buttons,
        // the form hangs from the application and is removed; the buttons are skipped, because
        // their parent is gone as well but still has an entry.
        if (!present(entry.Window) && (entry.Node.Parent == backend::kApplication || present(parent) || !Entry(parent)))
            backend.RemoveAccessible(IdOf(entry.Window));
    }
    // Has to follow the loop above, which recognises a vanished parent by its entry still being
    // here.
    std::erase_if(FPublished, [&](const Published& entry) { return !present(entry.Window); });

    // What windows say about themselves is asked again only where it may have changed.
    for (const Handle window : windows) {
        Published* entry = Entry(window);
        if (!entry) {
            entry = &FPublished.emplace_back();
            entry->Window = window;
        }
        const Window* record = FDesktop.Find(window);
        const bool noted = std::find(FNoted.begin(), FNoted.end(), window) != FNoted.end();
        if (entry->Node.Id == backend::kApplication || noted || entry->Text != record->Text
            || entry->Style != record->Style) {
            AccessibleDescription description = Ask(window);
            entry = Entry(window);
            entry->Description = std::move(description);
            // Text and style are remembered as they are after the answer, so a change the window
            // made while answering does not cause the same question again next time.
            if (const Window* after = FDesktop.Find(window)) {
                entry->Text = after->Text;
                entry->Style = after->Style;
            }
        }
    }
    FNoted.clear();

    std::optional<backend::AccessibleNode> focusTaker;
    for (const Handle window : ReadingOrder(windows)) {
        Published* entry = Entry(window);
        // A window may have been destroyed while others were being asked; its object is removed at
        // the next Publish.
        if (!entry || !FDesktop.Find(window))
            continue;
        const backend::AccessibleNode node = Describe(window, entry->Description);
        const bool fresh = entry->Node.Id == backend::kApplication;
        // Applies to objects the backend already knows. A new object that has the focus is sent at
        // its place in the order, so that it still comes before its own children.
        const bool takesFocus = !fresh && (node.States & backend::accessible_state::Focused)
            && !(entry->Node.States & backend::accessible_state::Focused);
        const bool changed = fresh || node != entry->Node;
        // Stored even when the sending is put off, as the next Publish compares against it.
        entry->Node = node;
        if (takesFocus)
            focusTaker = node;
        else if (changed)
            backend.UpdateAccessible(node);
    }
    if (focusTaker)
        backend.UpdateAccessible(*focusTaker);
}

std::vector<Handle> AccessiblePublisher::ReadingOrder(const std::vector<Handle>& windows)
{
    // Parents before children, and children in the order of the controls
    // of their parent rather than the order their windows were made in.
    const auto place = [&](Handle window) {
        const Published* entry = Entry(window);
        const int index = entry ? entry->Description.Index : -1;
        // Windows without a known place come after those with one.
        return index < 0 ? std::numeric_limits<int>::max() : index;
    };
    std::vector<Handle> order;
    std::vector<Handle> pending;
    // Pushed in reverse, because the stack below hands out the last one first.
    for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
        const Window* record = FDesktop.Find(*it);
        if (record && record->IsTopLevel())
            pending.push_back(*it);
    }
    while (!pending.empty()) {
        const Handle window = pending.back();
        pending.pop_back();
        order.push_back(window);
        std::vector<Handle> children;
        for (const Handle child : FDesktop.Find(window)->Children) {
            if (!Entry(child))
                continue;
            // Insertion in order of place, the earlier of equals first.
            auto at = children.begin();
            // With "<=" a newcomer goes behind its equals: children with places 2, -1, 0, 2 end up
            // as 0, 2, 2, -1, the two 2s in their original order.
            while (at != children.end() && place(*at) <= place(child))
                ++at;
            children.insert(at, child);
        }
        // Reversed again, so the first child is taken next and its whole subtree is listed before
        // the second child.
        pending.insert(pending.end(), children.rbegin(), children.rend());
    }
    return order;
}

// The click is posted rather than sent, so the window handles it from its message queue and not
// inside the backend's event. An id without an entry, or whose window is gone, is ignored.
void AccessiblePublisher::Act(backend::AccessibleId object)
{
    const Handle window = HandleOf(object);
    if (Entry(window) && FDesktop.IsWindow(window))
        FDesktop.Post(window, msg::ButtonClick, 0, 0);
}

void AccessiblePublisher::Focus(backend::AccessibleId object)
{
    const Handle window = HandleOf(object);
    if (Entry(window) && FDesktop.IsWindow(window))
        FDesktop.SetFocus(window);
}

} // namespace wnd

// ---------------------------------------------------------------- the desktop's side

namespace wnd {

void Desktop::NoteAccessibleChange(Handle window)
{
    // Without a listener there is nothing to remember: a publisher made later asks each window
    // anyway.
    if (FAccessible && Find(window))
        FAccessible->Note(window);
}

void Desktop::PublishAccessible()
{
    if (FAccessible)
        FAccessible->Publish();
}

// The publisher lives from the started event to the stopped one, and its absence is how the rest
// of the desktop knows that nobody listens.
void Desktop::TranslateAccessible(const backend::NativeEvent& event)
{
    using Kind = backend::NativeEvent::Kind;
    switch (event.Type) {
    case Kind::AccessibilityStarted:
        // Everything is described afresh: whoever listens now knows nothing yet.
        FAccessible = std::make_unique<AccessiblePublisher>(*this);
        return;
    case Kind::AccessibilityStopped:
        FAccessible.reset();
        return;
    case Kind::AccessibleAction:
        if (FAccessible)
            FAccessible->Act(event.Object);
        return;
    case Kind::AccessibleFocus:
        if (FAccessible)
            FAccessible->Focus(event.Object);
        return;
    default:
        return;
    }
}

} // namespace wnd
