// SPDX-License-Identifier: MIT

#pragma once

#include "platform/backend/Accessibility.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <unordered_map>
#include <vector>

namespace backend {

// Something that happened to an object of the tree, as assistive technology
// hears of it.
struct AccessibleEvent {
    enum class Kind {
        ChildAdded, // Child came to Object, at Index
        ChildRemoved, // Child, at Index, left Object
        StateChanged, // State (one bit) of Object became Value
        NameChanged,
        RoleChanged,
        Focused, // Object took the keyboard focus
        Activated, // the frame Object became the active window
        Deactivated,
    };

    Kind Type = Kind::StateChanged;
    AccessibleId Object = kApplication;
    AccessibleId Child = kApplication;
    int Index = 0;
    std::uint32_t State = 0;
    bool Value = false;

    bool operator==(const AccessibleEvent&) const = default;
};

// The accessible objects of one program as last described, with the order
// of each object's children, and the events that bring an observer from one
// description to the next: a new object is announced to its parent (and
// as active or focused when it is), a changed one says what changed (name, role, each state bit), a removed one
// leaves its parent together with everything below it.
class AccessibleTree {
public:
    using EventSink = std::function<void(const AccessibleEvent&)>;

    explicit AccessibleTree(EventSink sink = {});

    // Adds the object (among its parent's children by its Order) or brings
    // it up to date; an object keeps its place among its siblings. Refused, with nothing changed, when its parent is
    // not in the tree, when it would become its own ancestor, or for kApplication.
    bool Update(const AccessibleNode& node);
    // Takes the object and everything below it out of the tree.
    void Remove(AccessibleId id);
    // Forgets everything without a word.
    void Clear();

    const AccessibleNode* Find(AccessibleId id) const;
    bool Contains(AccessibleId id) const { return Find(id) != nullptr; }
    // The children of an object (of kApplication: the frames), in order.
    const std::vector<AccessibleId>& Children(AccessibleId parent) const;
    // An object's place among its parent's children, -1 when it is unknown.
    int IndexInParent(AccessibleId id) const;
    // The top-level object an object belongs to (itself for a frame).
    std::optional<AccessibleId> FrameOf(AccessibleId id) const;
    // The child of parent under a point of the screen, the one on top when
    // several overlap; only showing children count.
    std::optional<AccessibleId> ChildAt(AccessibleId parent, gfx::Point screen) const;
    // The group a radio button belongs to: the radio buttons among its
    // parent's children, itself among them, in order. Empty for any other
    // object.
    std::vector<AccessibleId> GroupOf(AccessibleId id) const;
    std::size_t Size() const { return FEntries.size(); }

    // Whether a request from outside can be carried out now: the action of
    // that number exists and the object takes input; the object can take the
    // keyboard focus.
    bool CanAct(AccessibleId id, int action) const;
    bool CanFocus(AccessibleId id) const;

private:
    struct Entry {
        AccessibleNode Node;
        std::vector<AccessibleId> Children;
    };

    std::vector<AccessibleId>* ChildListOf(AccessibleId parent);
    // Puts a new child into its parent's list by its Order; gives its index.
    int Insert(const AccessibleNode& node);
    bool IsAncestor(AccessibleId ancestor, AccessibleId id) const;
    void Emit(const AccessibleEvent& event) const;
    // Announces the states of an object that changed, in a fixed order.
    void EmitStates(const AccessibleNode& node, std::uint32_t changed) const;
    void Forget(AccessibleId id);

    EventSink FSink;
    std::unordered_map<AccessibleId, Entry> FEntries;
    std::vector<AccessibleId> FFrames;
};

} // namespace backend
