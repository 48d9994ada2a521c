// SPDX-License-Identifier: MIT

#pragma once

/// @file
/// Components: objects with an owner that destroys them, a name, and notices of each other's end.

#include "vcl/Events.h"
#include "vcl/Persistent.h"
#include "vcl/Set.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vcl {

/// What a component is in the middle of; the library itself sets csLoading, csReading and
/// csDestroying.
enum class TComponentStateFlag {
    csLoading, // from the start of reading until Loaded
    csReading, // while its own stored values (and its children) are read
    csWriting,
    csDestroying,
    csDesigning,
    csAncestor,
    csUpdating,
    csFixups,
    csFreeNotification,
    csInline,
    csDesignInstance,
};
/// The set of what a component is in the middle of.
using TComponentState = TSet<TComponentStateFlag>;

/// What Notification reports of a component: it joined an owner, or it is going away.
enum class TOperation { opInsert, opRemove };

/// A component: owned by another component that destroys it, named, and told
/// when components it refers to go away. Owns the components created with it
/// as their owner and destroys them, newest first, when it is destroyed.
class TComponent : public TPersistent {
public:
    /// Makes a component and inserts it into owner's list when owner is not null, so that owner
    /// destroys it.
    explicit TComponent(TComponent* owner);
    /// Tells the linked components, destroys the owned ones newest first, and leaves the owner's
    /// list.
    ~TComponent() override;

    /// The class information of this class, for the registry and the form reader.
    static const TClassInfo& StaticClassInfo();
    const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }

    /// The component that destroys this one, or null.
    TComponent* Owner() const { return FOwner; }
    /// How many components this one owns.
    int ComponentCount() const { return int(FComponents.size()); }
    /// The owned component at index, in creation order; an index out of range raises
    /// EComponentError.
    TComponent* Components(int index) const;
    /// Where this component is in its owner's list, or -1 without an owner.
    int ComponentIndex() const;
    /// The owned component of that name (letter case ignored), or null; an empty name finds none.
    TComponent* FindComponent(std::string_view name) const;

    /// The component's name, by which stored descriptions and the owner's fields refer to it.
    const std::string& Name() const { return FName; }
    /// Raises EComponentError for a name that is no identifier or that another
    /// component of the same owner already has (letter case ignored).
    virtual void SetName(const std::string& name);
    /// A number the program may keep with the component; the library never reads it.
    ///@{
    std::intptr_t Tag() const { return FTag; }
    void SetTag(std::intptr_t tag) { FTag = tag; }
    ///@}

    /// What the component is in the middle of.
    TComponentState ComponentState() const { return FComponentState; }
    /// Whether the form reader is applying the component's own stored values.
    bool IsReading() const { return FComponentState.Contains(TComponentStateFlag::csReading); }
    /// Whether the stored description around the component is still being read.
    bool IsLoading() const { return FComponentState.Contains(TComponentStateFlag::csLoading); }
    /// Whether the component is being destroyed.
    bool IsDestroying() const { return FComponentState.Contains(TComponentStateFlag::csDestroying); }

    /// Makes this component the owner of component, taking it from its old owner, and tells itself
    /// with opInsert.
    void InsertComponent(TComponent* component);
    /// Tells itself with opRemove and takes component out of its list, so that nobody owns it any
    /// more.
    void RemoveComponent(TComponent* component);

    /// Links the two components, so that each is told (Notification with
    /// opRemove) when the other is destroyed. Each request stands until it is
    /// withdrawn by one call of RemoveFreeNotification or either side goes; the
    /// link lasts while any request between the two stands.
    void FreeNotification(TComponent* component);
    /// Withdraws one request that FreeNotification made between the two components.
    void RemoveFreeNotification(TComponent* component);

    /// The owner's member that refers to its component of that name, as a form's
    /// fields do: set when a component of that name joins, cleared when it goes.
    /// Returns false when the class has no such member.
    virtual bool SetFieldReference(std::string_view name, TComponent* component);
    /// The event handler of that name that the class offers to stored
    /// descriptions (a form's methods), or none.
    virtual TMethod MethodAddress(std::string_view name);

protected:
    friend class TReader;

    /// Tells the component that component joined it or is going away, so that it can drop
    /// references to it.
    virtual void Notification(TComponent* component, TOperation operation);
    /// Called once the whole stored description around the component has been
    /// read and its references resolved.
    virtual void Loaded();
    /// The first step of destruction, taken while the object is still whole.
    virtual void Destroying();
    /// Sets or clears one flag of ComponentState().
    void SetComponentStateFlag(TComponentStateFlag flag, bool on);

private:
    void Insert(TComponent* component);
    void Remove(TComponent* component);
    void SetReference(bool on);

    TComponent* FOwner = nullptr;
    std::string FName;
    std::intptr_t FTag = 0;
    TComponentState FComponentState;
    std::vector<TComponent*> FComponents; // owned, in creation order
    std::vector<TComponent*> FFreeNotifies; // told of each other's destruction: one entry per request
};

/// Whether name is an identifier: an ASCII letter or '_', then letters, digits or '_'.
bool IsValidIdent(std::string_view name);

} // namespace vcl
