// SPDX-License-Identifier: MIT

#pragma once

// Virtual-key codes: the one vocabulary for keys on both sides of the
// backend seam, with the values of their Windows counterparts. Letters and
// digits are their upper-case ASCII codes.

#include <cstdint>

namespace backend::key {

// Mouse buttons share one number space with the keys here. NativeEvent::Button counts differently:
// the middle button is 0x04 in this list but 2 in an event, so the two must not be mixed.
inline constexpr std::uint16_t LeftButton = 0x01;
inline constexpr std::uint16_t RightButton = 0x02;
inline constexpr std::uint16_t MiddleButton = 0x04;
inline constexpr std::uint16_t Back = 0x08;
inline constexpr std::uint16_t Tab = 0x09;
inline constexpr std::uint16_t Clear = 0x0C;
inline constexpr std::uint16_t Return = 0x0D;
// Shift, Control and Menu name the key without its side; the left and right variants have codes of
// their own from 0xA0 on, so comparing with Shift alone does not match LeftShift. These are also
// not the bits of backend::modifier, where Shift is 1.
inline constexpr std::uint16_t Shift = 0x10;
inline constexpr std::uint16_t Control = 0x11;
inline constexpr std::uint16_t Menu = 0x12; // Alt
inline constexpr std::uint16_t Pause = 0x13;
inline constexpr std::uint16_t Capital = 0x14;
inline constexpr std::uint16_t Escape = 0x1B;
inline constexpr std::uint16_t Space = 0x20;
inline constexpr std::uint16_t Prior = 0x21;
inline constexpr std::uint16_t Next = 0x22;
inline constexpr std::uint16_t End = 0x23;
inline constexpr std::uint16_t Home = 0x24;
inline constexpr std::uint16_t Left = 0x25;
inline constexpr std::uint16_t Up = 0x26;
inline constexpr std::uint16_t Right = 0x27;
inline constexpr std::uint16_t Down = 0x28;
inline constexpr std::uint16_t Snapshot = 0x2C;
inline constexpr std::uint16_t Insert = 0x2D;
inline constexpr std::uint16_t Delete = 0x2E;
inline constexpr std::uint16_t LeftWindows = 0x5B;
inline constexpr std::uint16_t RightWindows = 0x5C;
inline constexpr std::uint16_t Apps = 0x5D;
// The keypad digits run on from here, so digit 5 is Numpad0 + 5 = 0x65, and 9 ends at 0x69, just
// before Multiply. Lower-case ASCII letters fall into this range ('a' is 0x61), hence upper case
// for letter keys.
inline constexpr std::uint16_t Numpad0 = 0x60;
inline constexpr std::uint16_t Multiply = 0x6A;
inline constexpr std::uint16_t Add = 0x6B;
inline constexpr std::uint16_t Separator = 0x6C;
inline constexpr std::uint16_t Subtract = 0x6D;
inline constexpr std::uint16_t Decimal = 0x6E;
inline constexpr std::uint16_t Divide = 0x6F;
// Function keys are consecutive: Fn is F1 + n - 1, so F10 is 0x70 + 9 = 0x79.
inline constexpr std::uint16_t F1 = 0x70;
inline constexpr std::uint16_t F4 = 0x73;
inline constexpr std::uint16_t F10 = 0x79;
inline constexpr std::uint16_t F12 = 0x7B;
inline constexpr std::uint16_t NumLock = 0x90;
inline constexpr std::uint16_t ScrollLock = 0x91;
inline constexpr std::uint16_t LeftShift = 0xA0;
inline constexpr std::uint16_t RightShift = 0xA1;
inline constexpr std::uint16_t LeftControl = 0xA2;
inline constexpr std::uint16_t RightControl = 0xA3;
inline constexpr std::uint16_t LeftMenu = 0xA4;
inline constexpr std::uint16_t RightMenu = 0xA5;
// Punctuation keys cannot use their ASCII codes, which are taken: '.' is 0x2E, the value of
// Delete, and the apostrophe is 0x27, the value of Right.
inline constexpr std::uint16_t OemSemicolon = 0xBA;
inline constexpr std::uint16_t OemPlus = 0xBB;
inline constexpr std::uint16_t OemComma = 0xBC;
inline constexpr std::uint16_t OemMinus = 0xBD;
inline constexpr std::uint16_t OemPeriod = 0xBE;
inline constexpr std::uint16_t OemSlash = 0xBF;
inline constexpr std::uint16_t OemGrave = 0xC0;
inline constexpr std::uint16_t OemOpenBracket = 0xDB;
inline constexpr std::uint16_t OemBackslash = 0xDC;
inline constexpr std::uint16_t OemCloseBracket = 0xDD;
inline constexpr std::uint16_t OemQuote = 0xDE;
inline constexpr std::uint16_t Oem102 = 0xE2;

} // namespace backend::key
