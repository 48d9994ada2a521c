// SPDX-License-Identifier: MIT

#pragma once

/// @file
/// Sets of enumeration values.

#include <cstdint>
#include <initializer_list>

namespace vcl {

/// A set of up to 64 enumeration values, as the class library's set types.
template <class E> class TSet {
public:
    /// The empty set.
    constexpr TSet() = default;
    /// The set of the values listed.
    constexpr TSet(std::initializer_list<E> values)
    {
        for (E value : values)
            FBits |= Bit(value);
    }
    /// The set whose members are the bits set in bits (bit n for the value n).
    static constexpr TSet FromBits(std::uint64_t bits)
    {
        TSet set;
        set.FBits = bits;
        return set;
    }

    /// Whether value is in the set.
    constexpr bool Contains(E value) const { return (FBits & Bit(value)) != 0; }
    /// Whether the set has no member.
    constexpr bool IsEmpty() const { return FBits == 0; }
    /// The members as bits, bit n for the value n.
    constexpr std::uint64_t Bits() const { return FBits; }

    /// Adds value and returns the set.
    constexpr TSet& Include(E value)
    {
        FBits |= Bit(value);
        return *this;
    }
    /// Takes value out and returns the set.
    constexpr TSet& Exclude(E value)
    {
        FBits &= ~Bit(value);
        return *this;
    }

    /// The union of the two sets.
    constexpr TSet operator+(TSet other) const { return FromBits(FBits | other.FBits); }
    /// The members of this set that are not in other.
    constexpr TSet operator-(TSet other) const { return FromBits(FBits & ~other.FBits); }
    /// The members the two sets share.
    constexpr TSet operator*(TSet other) const { return FromBits(FBits & other.FBits); }
    /// Whether the two sets have the same members.
    friend constexpr bool operator==(TSet, TSet) = default;

private:
    static constexpr std::uint64_t Bit(E value) { return std::uint64_t(1) << unsigned(value); }

    std::uint64_t FBits = 0;
};

} // namespace vcl
