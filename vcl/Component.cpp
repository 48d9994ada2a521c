// SPDX-License-Identifier: MIT

#include "vcl/Component.h"

#include "vcl/Exceptions.h"
#include "vcl/TypeInfo.h"

#include <algorithm>
#include <cctype>

namespace vcl {

namespace {

// Keeps a tree of named components in which each owner deletes what it owns, and links between
// components that must hear of each other's end. Ownership is stored on both sides, as the owner's
// list and the component's FOwner, and free notifications are stored as matching entries in both
// components' lists, so changes have to update both. Joining, leaving and renaming also keep the
// owner's field of that name in step through SetReference, which works only while the owner is
// set.
void Erase(std::vector<TComponent*>& list, TComponent* component)
{
    auto found = std::find(list.begin(), list.end(), component);
    if (found != list.end())
        list.erase(found);
}

} // namespace

bool IsValidIdent(std::string_view name)
{
    if (name.empty())
        return false;
    const auto isStart = [](unsigned char c) { return std::isalpha(c) || c == '_'; };
    if (!isStart(static_cast<unsigned char>(name.front())))
        return false;
    // The cast to unsigned char is needed because the character functions are undefined for
    // negative char values. "_2" passes, while "2a" already failed on its first character.
    return std::all_of(name.begin() + 1, name.end(), [](char c) {
        const auto u = static_cast<unsigned char>(c);
        return std::isalnum(u) || c == '_';
    });
}

TComponent::TComponent(TComponent* owner)
{
    // This runs before any derived constructor, so the owner's Notification sees only a plain
    // TComponent. The name is still empty, so no field of the owner is set yet; SetName does that
    // later.
    if (owner)
        owner->InsertComponent(this);
}

TComponent::~TComponent()
{
    // Called from a destructor, this reaches TComponent's own version, not an override. It marks
    // the owned components too, so listeners told below can already see that the whole tree is
    // going.
    Destroying();
    // Everyone linked to it is told first, once, while this object still
    // stands as a component, so that references to it are dropped before it
    // goes.
    while (!FFreeNotifies.empty()) {
        TComponent* other = FFreeNotifies.back();
        // Removes every entry for the other component, unlike RemoveFreeNotification, which takes
        // one. With three requests between the two, all three go here and the other is told once.
        // Both lists are cleaned before the call, so the handler finds no link left to withdraw.
        std::erase(FFreeNotifies, other);
        std::erase(other->FFreeNotifies, this);
        other->Notification(this, TOperation::opRemove);
    }
    while (!FComponents.empty()) {
        TComponent* owned = FComponents.back();
        // Detaching first clears the child's owner, so its destructor does not call back into this
        // half-destroyed object. The list is read afresh each round because a child's destructor
        // may change it.
        Remove(owned);
        delete owned;
    }
    // Reached only when the component is deleted directly; one deleted by its owner has no owner
    // left by now.
    if (FOwner)
        FOwner->RemoveComponent(this);
}

const TClassInfo& TComponent::StaticClassInfo()
{
    static const TClassInfo info = [] {
        TClassInfo i("TComponent", &TPersistent::StaticClassInfo());
        i.Add(prop::String<TComponent>("Name", &TComponent::Name, &TComponent::SetName));
        i.Add(prop::Integer<TComponent>("Tag", &TComponent::Tag, &TComponent::SetTag, 0));
        return i;
    }();
    return info;
}

TComponent* TComponent::Components(int index) const
{
    if (index < 0 || index >= ComponentCount())
        throw EComponentError("List index out of bounds (" + std::to_string(index) + ")");
    return FComponents[std::size_t(index)];
}

int TComponent::ComponentIndex() const
{
    if (!FOwner)
        return -1;
    const auto& list = FOwner->FComponents;
    // The distance from the start of the list is the index, found by a linear search.
    return int(std::find(list.begin(), list.end(), this) - list.begin());
}

TComponent* TComponent::FindComponent(std::string_view name) const
{
    if (name.empty())
        return nullptr;
    for (TComponent* c : FComponents) {
        if (SameText(c->FName, name))
            return c;
    }
    return nullptr;
}

void TComponent::SetName(const std::string& name)
{
    // An exact comparison, so a change of letter case alone still goes through as a rename.
    if (FName == name)
        return;
    if (!name.empty() && !IsValidIdent(name))
        throw EComponentError(Format(message::InvalidName, { name }));
    if (FOwner && !name.empty()) {
        TComponent* other = FOwner->FindComponent(name);
        // The lookup ignores case, so renaming "Button1" to "button1" finds the component itself,
        // which is allowed. Both checks throw before anything changes, leaving the old name and
        // field intact.
        if (other && other != this)
            throw EComponentError(Format(message::DuplicateName, { name }));
    }
    // The owner's field is cleared under the old name before FName changes, then set under the new
    // one. In the other order the old field would keep pointing here.
    SetReference(false);
    FName = name;
    SetReference(true);
}

void TComponent::InsertComponent(TComponent* component)
{
    // The old owner is told and clears its field first, while the component still belongs to it.
    if (component->FOwner)
        component->FOwner->RemoveComponent(component);
    Insert(component);
    // Needs the owner that Insert has just set. By the time Notification runs, the list and the
    // field are both up to date.
    component->SetReference(true);
    Notification(component, TOperation::opInsert);
}

void TComponent::RemoveComponent(TComponent* component)
{
    Notification(component, TOperation::opRemove);
    // Must precede Remove, which clears FOwner; without an owner the field could not be reached
    // and would go on pointing to the component.
    component->SetReference(false);
    Remove(component);
}

void TComponent::FreeNotification(TComponent* component)
{
    if (!component || component == this)
        return;
    // One entry on each side per request: two components can be linked for
    // several reasons at once (each naming the other, or one naming the
    // other through two properties), and withdrawing one of them must leave
    // the others standing.
    FFreeNotifies.push_back(component);
    component->FFreeNotifies.push_back(this);
}

void TComponent::RemoveFreeNotification(TComponent* component)
{
    // Entries are made in pairs, so looking in one list is enough, and either side may withdraw. A
    // request that does not exist is ignored.
    if (!component || std::find(FFreeNotifies.begin(), FFreeNotifies.end(), component) == FFreeNotifies.end())
        return;
    // Takes out a single entry on each side. After two requests and one withdrawal, one entry
    // remains in each list and the link still stands.
    Erase(FFreeNotifies, component);
    Erase(component->FFreeNotifies, this);
}

bool TComponent::SetFieldReference(std::string_view, TComponent*)
{
    return false;
}

TMethod TComponent::MethodAddress(std::string_view)
{
    return {};
}

void TComponent::Notification(TComponent*, TOperation)
{
    // A destroyed component has already left every list of links; a request
    // made while it lived is withdrawn only by whoever made it.
}

void TComponent::Loaded()
{
    // An override has to call this version, or the component keeps reporting that it is loading.
    SetComponentStateFlag(TComponentStateFlag::csLoading, false);
}

void TComponent::Destroying()
{
    // Stops a second pass, as when an owner has already marked this component and its own
    // destructor then calls here again.
    if (IsDestroying())
        return;
    FComponentState.Include(TComponentStateFlag::csDestroying);
    for (TComponent* owned : FComponents)
        owned->Destroying();
}

void TComponent::SetComponentStateFlag(TComponentStateFlag flag, bool on)
{
    if (on)
        FComponentState.Include(flag);
    else
        FComponentState.Exclude(flag);
}

void TComponent::Insert(TComponent* component)
{
    FComponents.push_back(component);
    component->FOwner = this;
}

void TComponent::Remove(TComponent* component)
{
    Erase(FComponents, component);
    component->FOwner = nullptr;
}

void TComponent::SetReference(bool on)
{
    // Unnamed or unowned components have no field to update, so both cases do nothing.
    if (FOwner && !FName.empty())
        FOwner->SetFieldReference(FName, on ? this : nullptr);
}

} // namespace vcl
