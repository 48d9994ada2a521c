// SPDX-License-Identifier: MIT

#include "platform/window/HandleTable.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using Table = wnd::HandleTable<int, 0x42>;
using Bits = wnd::HandleBits;

// Checks the handle table from the outside: a handle finds its object until removal, altered
// handles are refused, and a slot whose generations are used up is not given out again. Each test
// builds its own table, so no slot or generation carries over between tests. Handles come from
// Add, are taken apart with Bits::SlotOf and Bits::GenerationOf, and are forged with Bits::Make.
TEST(HandleTable, HandlesNameTheirObjectUntilItIsRemoved)
{
    Table table;
    const std::uintptr_t first = table.Add(std::make_unique<int>(1));
    const std::uintptr_t second = table.Add(std::make_unique<int>(2));
    ASSERT_NE(table.Find(first), nullptr);
    EXPECT_EQ(*table.Find(first), 1);
    EXPECT_EQ(*table.Find(second), 2);
    EXPECT_EQ(Bits::TagOf(first), 0x42);
    EXPECT_EQ(table.Count(), 2u);

    const std::unique_ptr<int> taken = table.Remove(first);
    ASSERT_NE(taken, nullptr);
    EXPECT_EQ(*taken, 1);
    EXPECT_EQ(table.Find(first), nullptr);
    EXPECT_EQ(table.Remove(first), nullptr) << "a second removal finds nothing";
    EXPECT_EQ(table.Count(), 1u);

    // The freed slot is used again, under a new generation.
    const std::uintptr_t third = table.Add(std::make_unique<int>(3));
    EXPECT_EQ(Bits::SlotOf(third), Bits::SlotOf(first));
    EXPECT_NE(third, first);
    EXPECT_EQ(table.Find(first), nullptr);
    EXPECT_EQ(*table.Find(third), 3);
}

TEST(HandleTable, RefusesForeignAndMadeUpHandles)
{
    Table table;
    const std::uintptr_t handle = table.Add(std::make_unique<int>(7));
    // The made-up handles start from the real slot and generation. Apart from Null, each changes
    // just one part, so a wrong acceptance points to the check of that part.
    const std::uint32_t slot = Bits::SlotOf(handle);
    const std::uint32_t generation = Bits::GenerationOf(handle);
    struct Case {
        const char* name;
        std::uintptr_t handle;
    };
    const Case cases[] = {
        { "Null", 0 },
        { "OtherTag", Bits::Make(0x43, slot, generation) },
        { "NoTag", Bits::Make(0, slot, generation) },
        { "OtherGeneration", Bits::Make(0x42, slot, generation + 1) },
        { "GenerationZero", Bits::Make(0x42, slot, 0) },
        { "SlotPastTheEnd", Bits::Make(0x42, slot + 1, generation) },
        { "LargestSlot", Bits::Make(0x42, 0xFFFFFFFF, generation) },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(table.Find(c.handle), nullptr);
        // Remove is tried too: if it accepted a made-up handle and took the object out, the last
        // check would see it.
        EXPECT_EQ(table.Remove(c.handle), nullptr);
    }
    EXPECT_EQ(*table.Find(handle), 7) << "refused handles leave the object alone";
}

TEST(HandleTable, StaleHandleNeverComesBackAfterItsSlotsGenerationWraps)
{
    Table table;
    const std::uintptr_t oldest = table.Add(std::make_unique<int>(0));
    const std::uint32_t slot = Bits::SlotOf(oldest);
    std::uintptr_t handle = oldest;
    // Every generation the slot can carry, each handle refused once its
    // object is gone.
    for (std::uint32_t round = 1; round <= Bits::kGenerationMask; ++round) {
        // Removing before adding keeps at most one object in the table, so a new slot number means
        // the old slot was held back, not that it was occupied.
        ASSERT_NE(table.Remove(handle), nullptr) << "round " << round;
        handle = table.Add(std::make_unique<int>(1));
        if (Bits::SlotOf(handle) != slot)
            break;
        ASSERT_EQ(table.Find(oldest), nullptr) << "round " << round;
    }
    // The slot's generation ran out: it was retired, not reused.
    EXPECT_NE(Bits::SlotOf(handle), slot);
    EXPECT_EQ(table.Find(oldest), nullptr);
    const std::uintptr_t last = Bits::Make(0x42, slot, Bits::kGenerationMask);
    EXPECT_EQ(table.Find(last), nullptr);
    // 0, 1 and 2 are the generations a counter would reach just after wrapping.
    for (std::uint32_t generation : { 0u, 1u, 2u, Bits::kGenerationMask })
        EXPECT_EQ(table.Find(Bits::Make(0x42, slot, generation)), nullptr) << generation;
    EXPECT_EQ(*table.Find(handle), 1);
}

} // namespace
