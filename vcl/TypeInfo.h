// SPDX-License-Identifier: MIT

#pragma once

/// @file
/// Class information, published property tables and the class registry.

#include "vcl/Events.h"
#include "vcl/Forward.h"
#include "vcl/Object.h"

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace vcl {

/// The kind of a published property's value, which says how it is stored and read back.
enum class TTypeKind {
    Integer, // also colours, cursors and other integers with names (Idents)
    Boolean,
    Enumeration,
    Set, // a bit mask of an enumeration's values
    String,
    Float,
    Class, // a persistent sub-object whose own properties are stored as "Name.Sub"
    Component, // a reference to another component, resolved by name after reading
    Method, // an event
};

/// The names of an enumeration's values, in value order from 0.
struct TEnumInfo {
    /// The names, the one of value 0 first.
    std::vector<std::string_view> Names;

    /// The value of a name (letter case ignored), or none.
    std::optional<int> ValueOf(std::string_view name) const;
    /// The name of a value, or an empty name for a value out of range.
    std::string_view NameOf(int value) const;
};

/// Names for particular values of an integer property, such as clBtnFace.
struct TIdentMap {
    /// The names and their values.
    std::vector<std::pair<std::string_view, std::int64_t>> Entries;

    /// The value of a name (letter case ignored), or none.
    std::optional<std::int64_t> ValueOf(std::string_view name) const;
    /// The name of a value, or none.
    std::optional<std::string_view> NameOf(std::int64_t value) const;
};

/// One published property: its name, its kind, how to read and write it, and
/// its declared default (a value equal to it is not stored).
struct TPropInfo {
    /// The name stored descriptions use.
    std::string Name;
    /// The kind of value, which says which accessors are set.
    TTypeKind Kind = TTypeKind::Integer;
    /// The value names of an Enumeration, or of a Set's elements.
    const TEnumInfo* Enum = nullptr; // Enumeration, and the element type of a Set
    /// Names for particular values of an Integer.
    const TIdentMap* Idents = nullptr; // Integer values with names
    /// The declared default, or none.
    std::optional<std::int64_t> Default; // none: "nodefault"

    /// Read and write an Integer, Boolean, Enumeration or Set (as its bit mask).
    ///@{
    std::function<std::int64_t(const TObject&)> GetOrdinal; // Integer, Boolean, Enumeration, Set
    std::function<void(TObject&, std::int64_t)> SetOrdinal;
    ///@}
    /// Read and write a String.
    ///@{
    std::function<std::string(const TObject&)> GetString;
    std::function<void(TObject&, const std::string&)> SetString;
    ///@}
    /// Read and write a Float.
    ///@{
    std::function<double(const TObject&)> GetFloat;
    std::function<void(TObject&, double)> SetFloat;
    ///@}
    /// Class: the object the property holds, whose own properties a stored
    /// description reaches as "Name.Sub"; the setter gives the property a new
    /// value as its class's setter does (usually by assigning it).
    std::function<TPersistent*(TObject&)> GetObject;
    /// Gives a Class property a new value.
    std::function<void(TObject&, const TPersistent*)> SetObject;
    /// Read and write a Component reference.
    ///@{
    std::function<TComponent*(const TObject&)> GetComponent; // Component
    std::function<void(TObject&, TComponent*)> SetComponent;
    ///@}
    /// Method: the handler, or none. The setter refuses (returns false and
    /// changes nothing) a handler of another type than the event's.
    std::function<TMethod(const TObject&)> GetMethod;
    /// Sets a Method's handler; false for a handler of another type, which changes nothing.
    std::function<bool(TObject&, const TMethod&)> SetMethod;
};

/// A property that a class stores itself, beyond its published ones, such as
/// the image data of a bitmap ("Data").
struct TDefinedProperty {
    /// The name stored descriptions use.
    std::string Name;
    /// Takes the stored bytes into the object.
    std::function<void(TObject&, std::span<const std::uint8_t>)> ReadBinary;
    /// The bytes to store, or none when there is nothing to store.
    std::function<std::optional<std::vector<std::uint8_t>>(const TObject&)> WriteBinary;
};

/// Class information: name, parent, a factory for components, and the table
/// of published properties declared by the class itself, in declared order.
class TClassInfo {
public:
    /// Makes a component of the class with the given owner.
    using Factory = std::function<TComponent*(TComponent* owner)>;

    /// Class information for the class name derived from parent (null for the root), made by
    /// factory if it has one.
    TClassInfo(std::string name, const TClassInfo* parent, Factory factory = {});

    /// The class name ("TNimboCheck").
    const std::string& Name() const { return FName; }
    /// The parent class's information, or null for the root.
    const TClassInfo* Parent() const { return FParent; }
    /// Whether components of the class can be made from the information alone.
    bool CanCreate() const { return bool(FFactory); }
    /// Makes a component of the class; a class without a factory raises EComponentError.
    TComponent* Create(TComponent* owner) const;

    /// Publishes a property the class declares, after those added before.
    TClassInfo& Add(TPropInfo property);
    /// A property the class declares for its descendants to publish (a
    /// protected property); it is neither stored nor found until one does.
    TClassInfo& Declare(TPropInfo property);
    /// Publishes properties that an ancestor declared or published, by name,
    /// in the order given. An unknown name is a fault of the program
    /// (std::logic_error), found the first time the class is described.
    TClassInfo& Publish(std::initializer_list<std::string_view> names);
    /// Adds a property the class stores itself.
    TClassInfo& Define(TDefinedProperty property);

    /// The properties the class itself publishes, in declared order.
    std::span<const TPropInfo> OwnProperties() const { return FProperties; }
    /// Every published property, the ancestors' first, in declared order.
    std::vector<const TPropInfo*> AllProperties() const;
    /// Every property the class and its ancestors store themselves, the ancestors' first.
    std::vector<const TDefinedProperty*> AllDefined() const;
    /// The most derived property of that name (names compare case-insensitively).
    const TPropInfo* FindProperty(std::string_view name) const;
    /// The most derived property of that name that the class stores itself, or null.
    const TDefinedProperty* FindDefined(std::string_view name) const;
    /// Whether this is other or a class derived from it.
    bool InheritsFrom(const TClassInfo& other) const;

private:
    std::string FName;
    const TClassInfo* FParent = nullptr;
    Factory FFactory;
    std::vector<TPropInfo> FProperties;
    std::vector<TPropInfo> FDeclared;
    std::vector<TDefinedProperty> FDefined;
};

// The class registry that stored form descriptions name classes through.
/// Registers a class, so that stored descriptions can name it; the information must outlive the
/// registration.
void RegisterClass(const TClassInfo& info);
/// Takes a class out of the registry.
void UnregisterClass(const TClassInfo& info);
/// The registered class of that name (letter case ignored), or null.
const TClassInfo* GetClass(std::string_view name); // null when not registered
/// The registered class of that name (letter case ignored); an unknown name raises EClassNotFound.
const TClassInfo& FindClass(std::string_view name); // raises EClassNotFound

/// Whether the two texts are equal, ASCII letter case ignored.
bool SameText(std::string_view a, std::string_view b);

/// Builders for property tables. Each takes accessors on the declaring class
/// C: member functions (&C::Enabled, &C::SetEnabled), members of a base of C
/// among them, or callables that take a C.
namespace prop {

namespace detail {

// The value type a setter member function takes, without const and reference.
template <class Set> struct SetterArgument {
};
template <class R, class B, class A> struct SetterArgument<R (B::*)(A)> {
    using Type = std::remove_cvref_t<A>;
};
template <class R, class B, class A> struct SetterArgument<R (B::*)(A) noexcept> {
    using Type = std::remove_cvref_t<A>;
};

template <class C, class Get> decltype(auto) Read(const Get& get, const TObject& o)
{
    return std::invoke(get, static_cast<const C&>(o));
}

// Calls the setter with a stored value; a member function taking a number
// or an enumeration gets the value converted to that type, as the form
// format stores them all as integers.
template <class C, class Set, class V> void Write(const Set& set, TObject& o, V&& value)
{
    if constexpr (std::is_member_function_pointer_v<Set>) {
        using A = typename SetterArgument<Set>::Type;
        if constexpr (std::is_arithmetic_v<A> || std::is_enum_v<A>)
            (static_cast<C&>(o).*set)(static_cast<A>(value));
        else
            (static_cast<C&>(o).*set)(std::forward<V>(value));
    } else {
        std::invoke(set, static_cast<C&>(o), std::forward<V>(value));
    }
}

// The value a set's setter takes from its bit mask: a set type (TAnchors)
// when the setter is a member function taking one, else the mask itself.
template <class Set> auto SetValue(std::uint64_t bits)
{
    if constexpr (std::is_member_function_pointer_v<Set>) {
        using A = typename SetterArgument<Set>::Type;
        if constexpr (requires { A::FromBits(bits); })
            return A::FromBits(bits);
        else
            return bits;
    } else {
        return bits;
    }
}

// A default given as an enumeration's value or as a number.
template <class T> std::int64_t Ordinal(T value)
{
    if constexpr (std::is_enum_v<T>)
        return static_cast<std::int64_t>(static_cast<std::underlying_type_t<T>>(value));
    else
        return static_cast<std::int64_t>(value);
}

} // namespace detail

/// An Integer property, with a default and names for particular values if given.
template <class C, class Get, class Set>
TPropInfo Integer(std::string name, Get get, Set set, std::optional<std::int64_t> def = std::nullopt,
    const TIdentMap* idents = nullptr)
{
    TPropInfo p;
    p.Name = std::move(name);
    p.Kind = TTypeKind::Integer;
    p.Default = def;
    p.Idents = idents;
    p.GetOrdinal = [get](const TObject& o) { return detail::Ordinal(detail::Read<C>(get, o)); };
    p.SetOrdinal = [set](TObject& o, std::int64_t v) { detail::Write<C>(set, o, v); };
    return p;
}

/// A Boolean property, with a default if given.
template <class C, class Get, class Set>
TPropInfo Boolean(std::string name, Get get, Set set, std::optional<bool> def = std::nullopt)
{
    TPropInfo p;
    p.Name = std::move(name);
    p.Kind = TTypeKind::Boolean;
    if (def)
        p.Default = *def ? 1 : 0;
    p.GetOrdinal = [get](const TObject& o) { return std::int64_t(detail::Read<C>(get, o) ? 1 : 0); };
    p.SetOrdinal = [set](TObject& o, std::int64_t v) { detail::Write<C>(set, o, v != 0); };
    return p;
}

/// The default is one of the enumeration's values (or its number); without
/// one the property has none.
template <class C, class Get, class Set, class D = std::nullopt_t>
TPropInfo Enumeration(std::string name, const TEnumInfo& info, Get get, Set set, D def = std::nullopt)
{
    TPropInfo p;
    p.Name = std::move(name);
    p.Kind = TTypeKind::Enumeration;
    p.Enum = &info;
    if constexpr (!std::is_same_v<D, std::nullopt_t>)
        p.Default = detail::Ordinal(def);
    p.GetOrdinal = [get](const TObject& o) { return detail::Ordinal(detail::Read<C>(get, o)); };
    p.SetOrdinal = [set](TObject& o, std::int64_t v) { detail::Write<C>(set, o, v); };
    return p;
}

/// A Set property of the enumeration's values, stored as its bit mask, with a default if given.
template <class C, class Get, class Set>
TPropInfo SetOf(
    std::string name, const TEnumInfo& info, Get get, Set set, std::optional<std::uint64_t> def = std::nullopt)
{
    TPropInfo p;
    p.Name = std::move(name);
    p.Kind = TTypeKind::Set;
    p.Enum = &info;
    if (def)
        p.Default = static_cast<std::int64_t>(*def);
    // A set type (TFontStyles, TAnchors) is stored as its bit mask.
    p.GetOrdinal = [get](const TObject& o) {
        const auto value = detail::Read<C>(get, o);
        if constexpr (requires { value.Bits(); })
            return static_cast<std::int64_t>(value.Bits());
        else
            return detail::Ordinal(value);
    };
    p.SetOrdinal = [set](TObject& o, std::int64_t v) {
        detail::Write<C>(set, o, detail::SetValue<Set>(static_cast<std::uint64_t>(v)));
    };
    return p;
}

/// A String property.
template <class C, class Get, class Set> TPropInfo String(std::string name, Get get, Set set)
{
    TPropInfo p;
    p.Name = std::move(name);
    p.Kind = TTypeKind::String;
    p.GetString = [get](const TObject& o) { return std::string(detail::Read<C>(get, o)); };
    p.SetString = [set](TObject& o, const std::string& v) { detail::Write<C>(set, o, v); };
    return p;
}

/// An object property; set takes the new value as a const TPersistent*.
template <class C, class Get, class Set> TPropInfo Object(std::string name, Get get, Set set)
{
    TPropInfo p;
    p.Name = std::move(name);
    p.Kind = TTypeKind::Class;
    p.GetObject = [get](TObject& o) -> TPersistent* { return std::invoke(get, static_cast<C&>(o)); };
    p.SetObject = [set](TObject& o, const TPersistent* v) { std::invoke(set, static_cast<C&>(o), v); };
    return p;
}

/// An object property of class T held by the object, read by get (C& to T*)
/// and replaced by set (taking a const T*). A value of class T goes to the
/// setter; anything else, nothing included, goes to the held object's
/// Assign, which refuses it with the library's error.
template <class C, class T, class Get, class Set> TPropInfo Owned(std::string name, Get get, Set set)
{
    return Object<C>(std::move(name), get, [get, set](C& c, const TPersistent* v) {
        if (const auto* value = dynamic_cast<const T*>(v))
            std::invoke(set, c, value);
        else
            std::invoke(get, c)->Assign(v);
    });
}

/// A Component property: a reference to another component, resolved by name after reading.
template <class C, class Get, class Set> TPropInfo Component(std::string name, Get get, Set set)
{
    TPropInfo p;
    p.Name = std::move(name);
    p.Kind = TTypeKind::Component;
    p.GetComponent = [get](const TObject& o) -> TComponent* { return detail::Read<C>(get, o); };
    p.SetComponent = [set](TObject& o, TComponent* v) { std::invoke(set, static_cast<C&>(o), v); };
    return p;
}

/// An event with handlers of type H, read by get and written by set.
template <class C, class H, class Get, class Set> TPropInfo Method(std::string name, Get get, Set set)
{
    TPropInfo p;
    p.Name = std::move(name);
    p.Kind = TTypeKind::Method;
    p.GetMethod = [get](const TObject& o) -> TMethod {
        const H& handler = detail::Read<C>(get, o);
        if (!handler)
            return {};
        return TMethod(std::in_place_type<H>, handler);
    };
    p.SetMethod = [set](TObject& o, const TMethod& method) {
        if (std::holds_alternative<std::monostate>(method)) {
            std::invoke(set, static_cast<C&>(o), H {});
            return true;
        }
        const H* handler = std::get_if<H>(&method);
        if (!handler)
            return false;
        std::invoke(set, static_cast<C&>(o), *handler);
        return true;
    };
    return p;
}

/// An event stored straight into a handler member of C or of a base of C.
template <class C, class H, class M> TPropInfo Event(std::string name, H M::*member)
{
    static_assert(std::is_base_of_v<M, C>);
    return Method<C, H>(
        std::move(name), [member](const C& c) -> const H& { return c.*member; },
        [member](C& c, H handler) { c.*member = std::move(handler); });
}

} // namespace prop

} // namespace vcl
