// SPDX-License-Identifier: MIT

#pragma once

// Request sequence numbers. The wire carries the low 16 bits; xcb widens
// them to 32 (full_sequence, and every cookie's sequence), and those wrap
// after 2^32 requests. Nothing here talks to a server: whatever compares two
// numbers does it here, by their distance, so that the comparison holds
// across the wrap, and the tests prove it there.

#include <cstdint>

namespace backend::x11 {

// Whether request a was sent before request b: true when b lies less than
// 2^31 requests after a, however the numbers wrapped in between.
constexpr bool SequenceBefore(std::uint32_t a, std::uint32_t b)
{
    return a != b && std::uint32_t(b - a) < 0x80000000u;
}

// The full number of a 16-bit sequence from the wire: the latest request
// sent, at or before last (the newest request sent), whose low 16 bits
// match. This is what xcb does for every event; the backend uses it only in
// its tests' proof that the widening holds across the wrap.
constexpr std::uint32_t WidenSequence(std::uint16_t wire, std::uint32_t last)
{
    const std::uint32_t candidate = (last & 0xFFFF0000u) | wire;
    return SequenceBefore(last, candidate) ? candidate - 0x10000u : candidate;
}

// The newest request the server is known to have handled: every event and
// every reply carries the number of the last request the server handled
// before it. A shared-memory image may be written again once its put is known
// handled, without a round trip to prove it.
class SequenceClock {
public:
    void Note(std::uint32_t sequence)
    {
        if (!FAny || SequenceBefore(FSeen, sequence))
            FSeen = sequence;
        FAny = true;
    }
    // Whether request sequence has been handled.
    bool Reached(std::uint32_t sequence) const { return FAny && !SequenceBefore(FSeen, sequence); }
    std::uint32_t Seen() const { return FSeen; }

private:
    std::uint32_t FSeen = 0;
    bool FAny = false;
};

} // namespace backend::x11
