#pragma once

#include <cstdint>

namespace wnd {

// A window's handle: its slot in the window table and the slot's generation
// when the window was made. A handle outlives its window; once the slot is
// reused the generation differs, so a stale handle is recognised and refused
// instead of reaching the new occupant.
enum class Handle : std::uintptr_t { None = 0 };

// Bits 56..63 hold a tag that no GDI handle carries, bits 32..55 the
// generation and bits 0..31 the slot, so a window handle passed where a DC
// or a brush is expected (or the reverse) is never mistaken for one.
inline constexpr std::uintptr_t kHandleTag = 0x57;
inline constexpr std::uint32_t kGenerationMask = 0xFFFFFF;

constexpr Handle MakeHandle(std::uint32_t slot, std::uint32_t generation)
{
    return Handle((kHandleTag << 56) | (std::uintptr_t(generation & kGenerationMask) << 32) | std::uintptr_t(slot));
}
constexpr bool HasHandleTag(Handle handle)
{
    return (std::uintptr_t(handle) >> 56) == kHandleTag;
}
constexpr std::uint32_t SlotOf(Handle handle)
{
    return std::uint32_t(std::uintptr_t(handle) & 0xFFFFFFFF);
}
constexpr std::uint32_t GenerationOf(Handle handle)
{
    return std::uint32_t((std::uintptr_t(handle) >> 32) & kGenerationMask);
}

} // namespace wnd
