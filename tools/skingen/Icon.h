// SPDX-License-Identifier: MIT

#pragma once

#include "platform/gfx/Bitmap.h"
#include "platform/gfx/Color.h"

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace skingen {

constexpr int kIconSize = 32;
constexpr int kIconColours = 16;

// The 16 standard system colours in palette order: black, dark red, dark
// green, dark yellow, dark blue, dark magenta, dark cyan, light grey, dark
// grey, red, green, yellow, blue, magenta, cyan, white.
const std::array<gfx::Color, kIconColours>& StandardPalette();

// A 32 x 32 picture in the standard palette, rows top-down, with a mask of
// the pixels where whatever lies behind the icon shows through.
struct IconImage {
    std::array<std::uint8_t, kIconSize * kIconSize> Indices {};
    std::array<bool, kIconSize * kIconSize> Transparent {};
};

// The program icon: a small check box with a tick that reaches out of it.
IconImage DrawIcon();

// The sizes at which the desktop's icon theme holds the program icon.
inline constexpr std::array kThemeIconSizes { 16, 22, 24, 32, 48, 64, 128, 256 };

// The same picture in true colour at size x size, anti-aliased, with
// straight alpha as a PNG file stores it.
gfx::Bitmap DrawThemeIcon(int size);

// An .ico file holding one 32 x 32 image of 4 bits per pixel: the directory,
// then a 40-byte information header of double height (colours and mask), the
// palette, the colour rows and the mask rows, both bottom-up. Transparent
// pixels get colour index 0 so that the screen behind them stays as it is.
std::vector<std::uint8_t> EncodeIcon(const IconImage& image);

// An .ico file holding the images as they are, in true colour: each a 40-byte
// information header of double height, the colour rows with straight alpha
// (32 bits a pixel, bytes B, G, R, A) and the mask rows, both bottom-up; the
// mask marks the fully transparent pixels for readers that ignore alpha.
// A program reads such an image without decompressing anything, unlike the
// PNG files the icon theme holds. Throws gfx::Error for no images or an
// image that is empty or larger than 256 x 256.
std::vector<std::uint8_t> EncodeTrueColourIcon(std::span<const gfx::Bitmap> images);

} // namespace skingen
