// SPDX-License-Identifier: MIT

#pragma once

#include "platform/window/HandleTable.h"

#include <cstdint>

namespace wnd {

// A window's handle: its slot in the window table and the slot's generation
// when the window was made. A handle outlives its window; once the slot is
// reused the generation differs, so a stale handle is recognised and refused
// instead of reaching the new occupant.
enum class Handle : std::uintptr_t { None = 0 };

// The layout of every handle (platform/window/HandleTable.h), with a tag
// that no GDI handle carries, so a window handle passed where a DC or a
// brush is expected (or the reverse) is never mistaken for one.
inline constexpr std::uint8_t kHandleTag = 0x57;

constexpr Handle MakeHandle(std::uint32_t slot, std::uint32_t generation)
{
    return Handle(HandleBits::Make(kHandleTag, slot, generation));
}
constexpr bool HasHandleTag(Handle handle)
{
    return HandleBits::TagOf(std::uintptr_t(handle)) == kHandleTag;
}
constexpr std::uint32_t SlotOf(Handle handle)
{
    return HandleBits::SlotOf(std::uintptr_t(handle));
}
constexpr std::uint32_t GenerationOf(Handle handle)
{
    return HandleBits::GenerationOf(std::uintptr_t(handle));
}

} // namespace wnd
