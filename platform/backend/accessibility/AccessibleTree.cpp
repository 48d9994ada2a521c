// SPDX-License-Identifier: MIT

#include "platform/backend/accessibility/AccessibleTree.h"

#include <algorithm>

namespace backend {

namespace {

// The order in which the changed states of one object are reported: what
// the object is before what it does, the focus last.
constexpr std::uint32_t kStateOrder[] = {
    accessible_state::Visible,
    accessible_state::Showing,
    accessible_state::Enabled,
    accessible_state::Sensitive,
    accessible_state::Focusable,
    accessible_state::Checked,
    accessible_state::Active,
    accessible_state::Focused,
};

// Children returns a reference, so an unknown parent needs an empty list that outlives the call.
const std::vector<AccessibleId> kNoChildren;

} // namespace

AccessibleTree::AccessibleTree(EventSink sink)
    : FSink(std::move(sink))
{
}

void AccessibleTree::Emit(const AccessibleEvent& event) const
{
    // The sink defaults to an empty function, and calling one would throw.
    if (FSink)
        FSink(event);
}

// Null means that the parent is not in the tree, which Update uses as its test. The program itself
// has no entry in FEntries; its list is FFrames.
std::vector<AccessibleId>* AccessibleTree::ChildListOf(AccessibleId parent)
{
    if (parent == kApplication)
        return &FFrames;
    const auto it = FEntries.find(parent);
    return it == FEntries.end() ? nullptr : &it->second.Children;
}

// The reference is to the live list: a later Update or Remove may change it, and removing the
// parent destroys it.
const std::vector<AccessibleId>& AccessibleTree::Children(AccessibleId parent) const
{
    if (parent == kApplication)
        return FFrames;
    const auto it = FEntries.find(parent);
    return it == FEntries.end() ? kNoChildren : it->second.Children;
}

int AccessibleTree::Insert(const AccessibleNode& node)
{
    // The parent must be in the tree, which Update has checked before it gets here.
    std::vector<AccessibleId>& siblings = *ChildListOf(node.Parent);
    auto position = siblings.end();
    if (node.Order >= 0) {
        // Equal orders keep their order of arrival, and siblings with -1 stay last. Among siblings
        // with orders 1, 3, -1, a new 2 gets index 1, a new 3 gets index 2 and a new -1 gets index
        // 3.
        position = std::find_if(siblings.begin(), siblings.end(), [&](AccessibleId sibling) {
            const int order = Find(sibling)->Order;
            return order < 0 || order > node.Order;
        });
    }
    const auto inserted = siblings.insert(position, node.Id);
    return int(inserted - siblings.begin());
}

// Climbs the parent links from id, which does not count as its own ancestor. The climb ends at the
// program, for which Find gives null.
bool AccessibleTree::IsAncestor(AccessibleId ancestor, AccessibleId id) const
{
    for (const AccessibleNode* node = Find(id); node; node = Find(node->Parent)) {
        if (node->Parent == ancestor)
            return true;
    }
    return false;
}

bool AccessibleTree::Update(const AccessibleNode& node)
{
    using Kind = AccessibleEvent::Kind;
    // Keeping cycles out here is what lets the climbs in IsAncestor and FrameOf, and the recursion
    // in Forget, come to an end.
    if (node.Id == kApplication || node.Id == node.Parent || !ChildListOf(node.Parent)
        || IsAncestor(node.Id, node.Parent))
        return false;

    const auto existing = FEntries.find(node.Id);
    if (existing == FEntries.end()) {
        // The entry is stored, and Insert has run as an argument of Emit, before the sink hears of
        // the child, so a sink that looks it up finds it in place.
        FEntries[node.Id].Node = node;
        Emit({ Kind::ChildAdded, node.Parent, node.Id, Insert(node) });
        // Whoever hears of a window only now, already active, or of a
        // control already focused (a screen reader that was there before
        // the program was), hears it as if it had just become so.
        EmitStates(node, node.States & (accessible_state::Active | accessible_state::Focused));
        return true;
    }

    const AccessibleNode old = existing->second.Node;
    // Must be read before the new description is stored: the lookup goes through the stored
    // parent, and the new parent's list does not hold the object yet.
    const int oldIndex = IndexInParent(node.Id);
    existing->second.Node = node;
    // Only a change of parent moves the object; a new Order under the same parent is stored but
    // moves nothing. The object's own children come along without events, since their entries do
    // not change.
    if (old.Parent != node.Parent) {
        std::vector<AccessibleId>* oldSiblings = ChildListOf(old.Parent);
        if (oldSiblings)
            std::erase(*oldSiblings, node.Id);
        Emit({ Kind::ChildRemoved, old.Parent, node.Id, oldIndex });
        Emit({ Kind::ChildAdded, node.Parent, node.Id, Insert(node) });
    }
    if (old.Role != node.Role)
        Emit({ Kind::RoleChanged, node.Id });
    if (old.Name != node.Name)
        Emit({ Kind::NameChanged, node.Id });
    // The exclusive or leaves just the bits that differ: from Visible and Enabled (0x44) to those
    // plus Focused (0x64) gives 0x20, Focused alone.
    EmitStates(node, old.States ^ node.States);
    return true;
}

void AccessibleTree::EmitStates(const AccessibleNode& node, std::uint32_t changed) const
{
    using Kind = AccessibleEvent::Kind;
    for (const std::uint32_t state : kStateOrder) {
        if (!(changed & state))
            continue;
        const bool value = (node.States & state) != 0;
        Emit({ Kind::StateChanged, node.Id, kApplication, 0, state, value });
        // Active yields a window event in both directions, but only for top-level objects. Focused
        // yields one only when gained; its loss shows as the state change alone.
        if (state == accessible_state::Active && node.Parent == kApplication)
            Emit({ value ? Kind::Activated : Kind::Deactivated, node.Id });
        if (state == accessible_state::Focused && value)
            Emit({ Kind::Focused, node.Id });
    }
}

void AccessibleTree::Remove(AccessibleId id)
{
    const AccessibleNode* node = Find(id);
    if (!node)
        return;
    // Parent and index are copied first because Forget destroys the entry that node points into.
    const AccessibleId parent = node->Parent;
    const int index = IndexInParent(id);
    Forget(id);
    if (std::vector<AccessibleId>* siblings = ChildListOf(parent))
        std::erase(*siblings, id);
    // One event covers the whole subtree; the objects below id go unannounced.
    Emit({ AccessibleEvent::Kind::ChildRemoved, parent, id, index });
}

void AccessibleTree::Forget(AccessibleId id)
{
    const auto it = FEntries.find(id);
    if (it == FEntries.end())
        return;
    // A copy, because erasing the entry destroys its list before the loop runs. The parent's list
    // is left to the caller, so Remove erases id from it.
    const std::vector<AccessibleId> children = it->second.Children;
    FEntries.erase(it);
    for (const AccessibleId child : children)
        Forget(child);
}

void AccessibleTree::Clear()
{
    FEntries.clear();
    FFrames.clear();
}

// The pointer leads into the stored entry and dangles once the object is removed. For kApplication
// the result is null, as Update refuses that id.
const AccessibleNode* AccessibleTree::Find(AccessibleId id) const
{
    const auto it = FEntries.find(id);
    return it == FEntries.end() ? nullptr : &it->second.Node;
}

int AccessibleTree::IndexInParent(AccessibleId id) const
{
    const AccessibleNode* node = Find(id);
    if (!node)
        return -1;
    const std::vector<AccessibleId>& siblings = Children(node->Parent);
    const auto it = std::find(siblings.begin(), siblings.end(), id);
    return it == siblings.end() ? -1 : int(it - siblings.begin());
}

std::optional<AccessibleId> AccessibleTree::FrameOf(AccessibleId id) const
{
    const AccessibleNode* node = Find(id);
    // Stops at the object whose parent is the program; an unknown id, or the program itself, gives
    // nothing.
    while (node && node->Parent != kApplication)
        node = Find(node->Parent);
    if (!node)
        return std::nullopt;
    return node->Id;
}

std::optional<AccessibleId> AccessibleTree::ChildAt(AccessibleId parent, gfx::Point screen) const
{
    // Looks one level down only; to reach the innermost object a caller has to repeat the call
    // with the result as parent.
    const std::vector<AccessibleId>& children = Children(parent);
    // Later children were made later and lie above the earlier ones.
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
        const AccessibleNode* child = Find(*it);
        if (child && (child->States & accessible_state::Showing) && child->Screen.Contains(screen))
            return child->Id;
    }
    return std::nullopt;
}

std::vector<AccessibleId> AccessibleTree::GroupOf(AccessibleId id) const
{
    std::vector<AccessibleId> group;
    const AccessibleNode* node = Find(id);
    if (!node || node->Role != AccessibleRole::RadioButton)
        return group;
    for (const AccessibleId sibling : Children(node->Parent)) {
        if (Find(sibling)->Role == AccessibleRole::RadioButton)
            group.push_back(sibling);
    }
    return group;
}

bool AccessibleTree::CanAct(AccessibleId id, int action) const
{
    const AccessibleNode* node = Find(id);
    // A node holds a single action name, so 0 is the only valid action number.
    return node && action == 0 && !node->Action.empty() && (node->States & accessible_state::Enabled);
}

bool AccessibleTree::CanFocus(AccessibleId id) const
{
    const AccessibleNode* node = Find(id);
    return node && (node->States & accessible_state::Focusable) && (node->States & accessible_state::Enabled);
}

} // namespace backend
