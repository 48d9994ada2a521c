// SPDX-License-Identifier: MIT

#pragma once

#include <cstdint>
#include <initializer_list>

namespace vcl {

// A set of up to 64 enumeration values, as the class library's set types.
template <class E> class TSet {
public:
    constexpr TSet() = default;
    constexpr TSet(std::initializer_list<E> values)
    {
        for (E value : values)
            FBits |= Bit(value);
    }
    static constexpr TSet FromBits(std::uint64_t bits)
    {
        TSet set;
        set.FBits = bits;
        return set;
    }

    constexpr bool Contains(E value) const { return (FBits & Bit(value)) != 0; }
    constexpr bool IsEmpty() const { return FBits == 0; }
    constexpr std::uint64_t Bits() const { return FBits; }

    constexpr TSet& Include(E value)
    {
        FBits |= Bit(value);
        return *this;
    }
    constexpr TSet& Exclude(E value)
    {
        FBits &= ~Bit(value);
        return *this;
    }

    constexpr TSet operator+(TSet other) const { return FromBits(FBits | other.FBits); }
    constexpr TSet operator-(TSet other) const { return FromBits(FBits & ~other.FBits); }
    constexpr TSet operator*(TSet other) const { return FromBits(FBits & other.FBits); }
    friend constexpr bool operator==(TSet, TSet) = default;

private:
    static constexpr std::uint64_t Bit(E value) { return std::uint64_t(1) << unsigned(value); }

    std::uint64_t FBits = 0;
};

} // namespace vcl
