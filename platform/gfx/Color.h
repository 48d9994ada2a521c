// SPDX-License-Identifier: MIT

#pragma once

#include <cstdint>

namespace gfx {

// One pixel as a 32-bit value 0xAARRGGBB. On the little-endian machines we
// build for, its bytes lie in memory as blue, green, red, alpha: the layout of
// a 32-bit device-independent bitmap and of a depth-24 X image.
using Color = std::uint32_t;

constexpr Color MakeColor(std::uint8_t red, std::uint8_t green, std::uint8_t blue, std::uint8_t alpha = 255)
{
    return (Color(alpha) << 24) | (Color(red) << 16) | (Color(green) << 8) | Color(blue);
}

constexpr std::uint8_t AlphaOf(Color c)
{
    return std::uint8_t(c >> 24);
}
constexpr std::uint8_t RedOf(Color c)
{
    return std::uint8_t(c >> 16);
}
constexpr std::uint8_t GreenOf(Color c)
{
    return std::uint8_t(c >> 8);
}
constexpr std::uint8_t BlueOf(Color c)
{
    return std::uint8_t(c);
}

} // namespace gfx
