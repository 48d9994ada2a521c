// SPDX-License-Identifier: MIT

#pragma once

#include "vcl/Events.h"
#include "vcl/Persistent.h"
#include "vcl/Set.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vcl {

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
using TComponentState = TSet<TComponentStateFlag>;

enum class TOperation { opInsert, opRemove };

// A component: owned by another component that destroys it, named, and told
// when components it refers to go away. Owns the components created with it
// as their owner and destroys them, newest first, when it is destroyed.
class TComponent : public TPersistent {
public:
    explicit TComponent(TComponent* owner);
    ~TComponent() override;

    static const TClassInfo& StaticClassInfo();
    const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }

    TComponent* Owner() const { return FOwner; }
    int ComponentCount() const { return int(FComponents.size()); }
    TComponent* Components(int index) const;
    int ComponentIndex() const;
    TComponent* FindComponent(std::string_view name) const;

    const std::string& Name() const { return FName; }
    // Raises EComponentError for a name that is no identifier or that another
    // component of the same owner already has (letter case ignored).
    virtual void SetName(const std::string& name);
    std::intptr_t Tag() const { return FTag; }
    void SetTag(std::intptr_t tag) { FTag = tag; }

    TComponentState ComponentState() const { return FComponentState; }
    bool IsReading() const { return FComponentState.Contains(TComponentStateFlag::csReading); }
    bool IsLoading() const { return FComponentState.Contains(TComponentStateFlag::csLoading); }
    bool IsDestroying() const { return FComponentState.Contains(TComponentStateFlag::csDestroying); }

    void InsertComponent(TComponent* component);
    void RemoveComponent(TComponent* component);

    // Links the two components, so that each is told (Notification with
    // opRemove) when the other is destroyed. Each request stands until it is
    // withdrawn by one call of RemoveFreeNotification or either side goes; the
    // link lasts while any request between the two stands.
    void FreeNotification(TComponent* component);
    void RemoveFreeNotification(TComponent* component);

    // The owner's member that refers to its component of that name, as a form's
    // fields do: set when a component of that name joins, cleared when it goes.
    // Returns false when the class has no such member.
    virtual bool SetFieldReference(std::string_view name, TComponent* component);
    // The event handler of that name that the class offers to stored
    // descriptions (a form's methods), or none.
    virtual TMethod MethodAddress(std::string_view name);

protected:
    friend class TReader;

    virtual void Notification(TComponent* component, TOperation operation);
    // Called once the whole stored description around the component has been
    // read and its references resolved.
    virtual void Loaded();
    // The first step of destruction, taken while the object is still whole.
    virtual void Destroying();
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

bool IsValidIdent(std::string_view name);

} // namespace vcl
