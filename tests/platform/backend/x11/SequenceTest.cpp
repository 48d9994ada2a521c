// SPDX-License-Identifier: MIT

// The event source's sequence numbers, without a server: comparing requests
// across the 2^32 wrap, widening the wire's 16 bits, and knowing which
// requests the server has handled.

#include "platform/backend/x11/Sequence.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace backend::x11 {
namespace {

TEST(Sequence, OrderHoldsAcrossTheWrap)
{
    EXPECT_TRUE(SequenceBefore(1, 2));
    EXPECT_FALSE(SequenceBefore(2, 1));
    EXPECT_FALSE(SequenceBefore(7, 7));
    // 0xFFFFFFFF is the last number before the wrap; 0 and 1 come after it.
    EXPECT_TRUE(SequenceBefore(0xFFFFFFFFu, 0));
    EXPECT_TRUE(SequenceBefore(0xFFFFFFF0u, 5));
    EXPECT_FALSE(SequenceBefore(5, 0xFFFFFFF0u));
    EXPECT_FALSE(SequenceBefore(0, 0xFFFFFFFFu));
}

TEST(Sequence, WideningFindsTheLatestRequestWithTheseLowBits)
{
    EXPECT_EQ(WidenSequence(0x0005, 0x00010007u), 0x00010005u);
    // The wire's number is ahead of last's low bits: it belongs to the
    // previous 2^16 block.
    EXPECT_EQ(WidenSequence(0xFFFE, 0x00010003u), 0x0000FFFEu);
    EXPECT_EQ(WidenSequence(0x0003, 0x00010003u), 0x00010003u);
    // Across the 2^32 wrap: last has wrapped to a small number, the reply
    // is for a request sent before the wrap.
    EXPECT_EQ(WidenSequence(0xFFFF, 0x00000002u), 0xFFFFFFFFu);
    EXPECT_EQ(WidenSequence(0xFFF0, 0x00000010u), 0xFFFFFFF0u);
    EXPECT_EQ(WidenSequence(0x0001, 0x00000002u), 0x00000001u);
}

TEST(Sequence, WideningEveryNumberNearTheWrapGivesItBack)
{
    // Each of the numbers from 70,000 before the wrap to 70,000 after it,
    // seen on the wire while up to 60,000 later requests have been sent.
    for (std::uint32_t sent = 0xFFFFFFFFu - 70000; sent != 70000; ++sent) {
        for (const std::uint32_t later : { 0u, 1u, 1000u, 60000u }) {
            const std::uint32_t last = sent + later;
            ASSERT_EQ(WidenSequence(std::uint16_t(sent & 0xFFFF), last), sent) << sent << " " << later;
        }
    }
}

TEST(SequenceClock, KnowsWhatTheServerHandledAcrossTheWrap)
{
    SequenceClock clock;
    EXPECT_FALSE(clock.Reached(0));
    clock.Note(0xFFFFFFFEu);
    EXPECT_TRUE(clock.Reached(0xFFFFFFFEu));
    EXPECT_TRUE(clock.Reached(0xFFFFFFF0u));
    EXPECT_FALSE(clock.Reached(0xFFFFFFFFu));
    EXPECT_FALSE(clock.Reached(3));
    // An event past the wrap.
    clock.Note(4);
    EXPECT_TRUE(clock.Reached(0xFFFFFFFFu));
    EXPECT_TRUE(clock.Reached(3));
    EXPECT_TRUE(clock.Reached(4));
    EXPECT_FALSE(clock.Reached(5));
    // An older number (a reply taken late) does not move it back.
    clock.Note(0xFFFFFFF0u);
    EXPECT_EQ(clock.Seen(), 4u);
    EXPECT_TRUE(clock.Reached(4));
}

} // namespace
} // namespace backend::x11
