// SPDX-License-Identifier: MIT

#pragma once

// The marks of the binary form stream and its resource wrapping that the
// reader and the writer share, so that both speak the same format.

#include <cstdint>

namespace forms::binary {

// A byte with these four high bits set before a class name carries the
// component's flags in its low bits.
inline constexpr std::uint8_t kPrefixMark = 0xF0;
inline constexpr std::uint8_t kFlagInherited = 0x01;
inline constexpr std::uint8_t kFlagChildPos = 0x02;
inline constexpr std::uint8_t kFlagInline = 0x04;
// Each item of a collection starts with this byte.
inline constexpr std::uint8_t kItemStart = 0x01;
// The resource type of a stored form (RT_RCDATA).
inline constexpr std::uint16_t kRcData = 10;

} // namespace forms::binary
