// SPDX-License-Identifier: MIT

#pragma once

// A first-in, first-out queue of small values in one ring of slots that only
// grows. The event and message queues use it: a program's loop puts one
// event in and takes it out again on every wake-up, and with this ring that
// touches one slot and the queue's own few words, always in the same block,
// where a std::deque walks its element blocks along, allocating and freeing
// them as it goes, and keeps two four-pointer iterators besides. When the
// queue runs empty it starts again at the first slot, so the usual one-in,
// one-out traffic keeps to the same memory line.

#include <cstddef>
#include <memory>
#include <utility>

namespace ring {

template <typename T> class Queue {
public:
    Queue() = default;
    Queue(const Queue&) = delete;
    Queue& operator=(const Queue&) = delete;

    bool Empty() const { return FCount == 0; }
    std::size_t Size() const { return FCount; }

    // The value index places behind the first (0: the first); index < Size().
    T& operator[](std::size_t index) { return FSlots[(FHead + index) & FMask]; }
    const T& operator[](std::size_t index) const { return FSlots[(FHead + index) & FMask]; }
    T& Front() { return (*this)[0]; }
    T& Back() { return (*this)[FCount - 1]; }

    void PushBack(const T& value)
    {
        if (FCount == Capacity())
            Grow();
        (*this)[FCount] = value;
        ++FCount;
    }

    // Takes the first value out; the queue must not be empty.
    T PopFront()
    {
        T value = std::move(Front());
        FHead = --FCount == 0 ? 0 : (FHead + 1) & FMask;
        return value;
    }

    // Takes out the value at index, keeping the order of the others; the
    // first one goes without moving any other.
    void EraseAt(std::size_t index)
    {
        if (index == 0) {
            FHead = --FCount == 0 ? 0 : (FHead + 1) & FMask;
            return;
        }
        for (std::size_t i = index; i + 1 < FCount; ++i)
            (*this)[i] = std::move((*this)[i + 1]);
        --FCount;
    }

    // Takes out every value the predicate picks, keeping the order of the
    // others; returns how many went.
    template <typename Predicate> std::size_t EraseIf(Predicate pick)
    {
        std::size_t kept = 0;
        for (std::size_t i = 0; i < FCount; ++i) {
            if (pick(std::as_const((*this)[i])))
                continue;
            if (kept != i)
                (*this)[kept] = std::move((*this)[i]);
            ++kept;
        }
        const std::size_t erased = FCount - kept;
        FCount = kept;
        if (FCount == 0)
            FHead = 0;
        return erased;
    }

private:
    static constexpr std::size_t kFirstCapacity = 8; // a power of two, as every capacity is

    std::size_t Capacity() const { return FSlots ? FMask + 1 : 0; }

    // Doubles the ring, the values moving to its first slots in order; kept
    // out of line so the common path of PushBack stays short.
    void Grow()
    {
        const std::size_t capacity = FSlots ? 2 * (FMask + 1) : kFirstCapacity;
        auto slots = std::make_unique<T[]>(capacity);
        for (std::size_t i = 0; i < FCount; ++i)
            slots[i] = std::move((*this)[i]);
        FSlots = std::move(slots);
        FMask = capacity - 1;
        FHead = 0;
    }

    std::unique_ptr<T[]> FSlots;
    std::size_t FMask = 0; // capacity - 1
    std::size_t FHead = 0; // the slot of the first value
    std::size_t FCount = 0;
};

} // namespace ring
