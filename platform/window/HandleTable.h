// SPDX-License-Identifier: MIT

#pragma once

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace wnd {

// The layout every handle of the system shares: a tag naming the kind of
// object in bits 56..63, the generation of its slot in bits 32..55 and the
// slot in bits 0..31. Kinds differ in their tags, so a handle of one kind
// passed where another is expected is refused rather than misread.
struct HandleBits {
    static constexpr std::uint32_t kGenerationMask = 0xFFFFFF;

    static constexpr std::uintptr_t Make(std::uint8_t tag, std::uint32_t slot, std::uint32_t generation)
    {
        return (std::uintptr_t(tag) << 56) | (std::uintptr_t(generation & kGenerationMask) << 32)
            | std::uintptr_t(slot);
    }
    static constexpr std::uint8_t TagOf(std::uintptr_t value) { return std::uint8_t(value >> 56); }
    static constexpr std::uint32_t SlotOf(std::uintptr_t value) { return std::uint32_t(value & 0xFFFFFFFF); }
    static constexpr std::uint32_t GenerationOf(std::uintptr_t value)
    {
        return std::uint32_t((value >> 32) & kGenerationMask);
    }
};

// Objects of one kind behind generational handles. Each object lives in its
// own heap block, so a pointer handed out stays valid while others come and
// go. A handle names a slot and the generation the slot had when the handle
// was issued; removing the object moves the slot to its next generation, so
// every handle that named it is recognised as stale from then on. A slot
// whose generation would wrap around is retired for good instead: reusing it
// could bring a long-dead handle back to life. Generation 0 never appears in
// a handle. The table does no locking; a caller shared between threads does.
template <typename T, std::uint8_t Tag> class HandleTable {
public:
    static constexpr std::uint8_t kTag = Tag;

    // Takes the object and returns the handle value that names it.
    std::uintptr_t Add(std::unique_ptr<T> object)
    {
        std::uint32_t slot = 0;
        if (!FFree.empty()) {
            slot = FFree.back();
            FFree.pop_back();
        } else {
            slot = std::uint32_t(FSlots.size());
            FSlots.emplace_back();
        }
        Slot& entry = FSlots[slot];
        entry.Object = std::move(object);
        ++FCount;
        return HandleBits::Make(Tag, slot, entry.Generation);
    }

    // The object a handle names, or null for a stale, foreign or null handle.
    T* Find(std::uintptr_t handle) const
    {
        if (HandleBits::TagOf(handle) != Tag)
            return nullptr;
        const std::uint32_t slot = HandleBits::SlotOf(handle);
        if (slot >= FSlots.size())
            return nullptr;
        const Slot& entry = FSlots[slot];
        if (!entry.Object || entry.Generation != HandleBits::GenerationOf(handle))
            return nullptr;
        return entry.Object.get();
    }

    // Takes the object out of the table and gives it to the caller, who
    // decides when it goes; null when the handle names nothing.
    std::unique_ptr<T> Remove(std::uintptr_t handle)
    {
        if (!Find(handle))
            return nullptr;
        const std::uint32_t slot = HandleBits::SlotOf(handle);
        Slot& entry = FSlots[slot];
        std::unique_ptr<T> object = std::move(entry.Object);
        entry.Generation = (entry.Generation + 1) & HandleBits::kGenerationMask;
        if (entry.Generation != 0)
            FFree.push_back(slot);
        --FCount;
        return object;
    }

    // Calls visit(object) for every object, in slot order.
    template <typename Visit> void ForEach(Visit visit) const
    {
        for (const Slot& entry : FSlots) {
            if (entry.Object)
                visit(*entry.Object);
        }
    }

    std::size_t Count() const { return FCount; }

private:
    struct Slot {
        std::unique_ptr<T> Object;
        std::uint32_t Generation = 1;
    };
    std::vector<Slot> FSlots;
    std::vector<std::uint32_t> FFree;
    std::size_t FCount = 0;
};

} // namespace wnd
