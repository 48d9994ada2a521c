// SPDX-License-Identifier: MIT

#pragma once

/// @file
/// Conversions between the system's 8-bit code page (Windows code page 1252)
/// and UTF-16, as MultiByteToWideChar and WideCharToMultiByte do for CP_ACP.

#include <string>
#include <string_view>

namespace win32 {

/// The text in code page 1252 as UTF-16; every byte has a character.
std::u16string AnsiToWide(std::string_view text);
/// Characters the code page does not have become '?'.
std::string WideToAnsi(std::u16string_view text);

} // namespace win32
