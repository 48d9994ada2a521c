// SPDX-License-Identifier: MIT

#include "vcl/TypeInfo.h"

#include "common/Ascii.h"
#include "vcl/Component.h"
#include "vcl/Exceptions.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <stdexcept>

namespace vcl {

namespace {

// Looks up published properties by walking from a class through its parents, and finds classes by
// name in a process-wide registry. Each class information object holds its own entries and a
// pointer to its parent, so a lookup meets the most derived entry first, while the All lists start
// from the root. Properties a class declares stay out of these lookups until a descendant
// publishes them, which copies the entry into that descendant. The registry holds plain pointers,
// and names compare without regard to ASCII letter case.
std::map<std::string, const TClassInfo*, ascii::Less>& Registry()
{
    // Built on first use, so a class registered during static initialisation finds the map ready.
    static std::map<std::string, const TClassInfo*, ascii::Less> registry;
    return registry;
}

} // namespace

bool SameText(std::string_view a, std::string_view b)
{
    return ascii::SameText(a, b);
}

std::optional<int> TEnumInfo::ValueOf(std::string_view name) const
{
    for (std::size_t i = 0; i < Names.size(); ++i) {
        if (SameText(Names[i], name))
            return int(i);
    }
    return std::nullopt;
}

std::string_view TEnumInfo::NameOf(int value) const
{
    if (value < 0 || std::size_t(value) >= Names.size())
        return {};
    return Names[std::size_t(value)];
}

std::optional<std::int64_t> TIdentMap::ValueOf(std::string_view name) const
{
    for (const auto& [ident, value] : Entries) {
        if (SameText(ident, name))
            return value;
    }
    return std::nullopt;
}

// When several names share a value, the first entry in the table wins.
std::optional<std::string_view> TIdentMap::NameOf(std::int64_t value) const
{
    for (const auto& [ident, v] : Entries) {
        if (v == value)
            return ident;
    }
    return std::nullopt;
}

TClassInfo::TClassInfo(std::string name, const TClassInfo* parent, Factory factory)
    : FName(std::move(name))
    , FParent(parent)
    , FFactory(std::move(factory))
{
}

TComponent* TClassInfo::Create(TComponent* owner) const
{
    if (!FFactory)
        throw EComponentError("Cannot create an instance of " + FName);
    return FFactory(owner);
}

TClassInfo& TClassInfo::Add(TPropInfo property)
{
    FProperties.push_back(std::move(property));
    return *this;
}

TClassInfo& TClassInfo::Declare(TPropInfo property)
{
    FDeclared.push_back(std::move(property));
    return *this;
}

// Works on copies: the ancestor's entry, accessors and default included, is added to this class,
// and the ancestor's table stays as it was.
TClassInfo& TClassInfo::Publish(std::initializer_list<std::string_view> names)
{
    for (const std::string_view name : names) {
        const TPropInfo* found = nullptr;
        // The search starts at the parent and stops at the nearest ancestor that has the name,
        // whether published or only declared there.
        for (const TClassInfo* c = FParent; c && !found; c = c->FParent) {
            for (const auto* list : { &c->FProperties, &c->FDeclared }) {
                auto same = std::find_if(
                    list->begin(), list->end(), [&](const TPropInfo& p) { return SameText(p.Name, name); });
                if (same != list->end()) {
                    found = &*same;
                    break;
                }
            }
        }
        if (!found)
            throw std::logic_error(FName + " publishes " + std::string(name) + ", which no ancestor declares");
        Add(*found);
    }
    return *this;
}

TClassInfo& TClassInfo::Define(TDefinedProperty property)
{
    FDefined.push_back(std::move(property));
    return *this;
}

std::vector<const TPropInfo*> TClassInfo::AllProperties() const
{
    std::vector<const TPropInfo*> all = FParent ? FParent->AllProperties() : std::vector<const TPropInfo*> {};
    for (const TPropInfo& p : FProperties) {
        // A class that publishes a property of its base again replaces it in place.
        auto same = std::find_if(all.begin(), all.end(), [&](const TPropInfo* q) { return SameText(q->Name, p.Name); });
        // The ancestor's entry goes and this class's own is appended, so a base with A and B and a
        // class that publishes A again give B, A. The pointers lead into the classes' own vectors
        // and hold only until a property is added there.
        if (same != all.end())
            all.erase(same);
        all.push_back(&p);
    }
    return all;
}

std::vector<const TDefinedProperty*> TClassInfo::AllDefined() const
{
    std::vector<const TDefinedProperty*> all
        = FParent ? FParent->AllDefined() : std::vector<const TDefinedProperty*> {};
    for (const TDefinedProperty& p : FDefined)
        all.push_back(&p);
    return all;
}

// Declared properties are not searched, so one that no class in the chain has published gives
// null.
const TPropInfo* TClassInfo::FindProperty(std::string_view name) const
{
    for (const TClassInfo* c = this; c; c = c->FParent) {
        for (const TPropInfo& p : c->FProperties) {
            if (SameText(p.Name, name))
                return &p;
        }
    }
    return nullptr;
}

const TDefinedProperty* TClassInfo::FindDefined(std::string_view name) const
{
    for (const TClassInfo* c = this; c; c = c->FParent) {
        for (const TDefinedProperty& p : c->FDefined) {
            if (SameText(p.Name, name))
                return &p;
        }
    }
    return nullptr;
}

bool TClassInfo::InheritsFrom(const TClassInfo& other) const
{
    for (const TClassInfo* c = this; c; c = c->FParent) {
        // Classes are compared by address, so each class needs exactly one information object.
        if (c == &other)
            return true;
    }
    return false;
}

// A second registration under the same name replaces the first.
void RegisterClass(const TClassInfo& info)
{
    Registry()[info.Name()] = &info;
}

void UnregisterClass(const TClassInfo& info)
{
    auto found = Registry().find(info.Name());
    // Only the entry that points to this very object is erased; a class registered later under the
    // same name stays.
    if (found != Registry().end() && found->second == &info)
        Registry().erase(found);
}

const TClassInfo* GetClass(std::string_view name)
{
    auto found = Registry().find(name);
    return found == Registry().end() ? nullptr : found->second;
}

const TClassInfo& FindClass(std::string_view name)
{
    if (const TClassInfo* info = GetClass(name))
        return *info;
    throw EClassNotFound(Format(message::ClassNotFound, { name }));
}

} // namespace vcl
