// SPDX-License-Identifier: MIT

#include "platform/win32/CodePage.h"

#include "platform/gfx/Text.h"

#include <array>

namespace win32 {

namespace {

// The code page's bytes 0x80 to 0x9F, the only ones that differ from Latin-1.
const std::array<char16_t, 32>& UpperControlRange()
{
    // Built once, on the first call, from the same function AnsiToWide uses, so both directions
    // agree. Index i stands for byte 0x80 + i.
    static const std::array<char16_t, 32> table = [] {
        std::array<char16_t, 32> t {};
        for (int i = 0; i < 32; ++i)
            t[std::size_t(i)] = char16_t(gfx::Cp1252ToUnicode(static_cast<unsigned char>(0x80 + i)));
        return t;
    }();
    return table;
}

} // namespace

std::u16string AnsiToWide(std::string_view text)
{
    std::u16string result;
    result.reserve(text.size());
    for (char c : text)
        result += char16_t(gfx::Cp1252ToUnicode(static_cast<unsigned char>(c)));
    return result;
}

std::string WideToAnsi(std::u16string_view text)
{
    std::string result;
    result.reserve(text.size());
    for (char16_t unit : text) {
        // In these ranges the unit equals its byte. Units 0x80 to 0x9F must go through the table:
        // U+0081 is found at index 1 and gives 0x81, but U+0080 becomes '?', as byte 0x80 is the
        // euro sign, U+20AC.
        if (unit < 0x80 || (unit >= 0xA0 && unit <= 0xFF)) {
            result += char(unit);
            continue;
        }
        // Stays for a unit not in the table; a surrogate pair gives two of them.
        char mapped = '?';
        const auto& table = UpperControlRange();
        for (std::size_t i = 0; i < table.size(); ++i) {
            if (table[i] == unit) {
                mapped = char(0x80 + i);
                break;
            }
        }
        result += mapped;
    }
    return result;
}

} // namespace win32
