// SPDX-License-Identifier: MIT

#pragma once

// Case-insensitive comparison of names (class names, property and type
// names, keywords of the form format). Names are ASCII identifiers, so only
// A-Z fold: the comparison must not change with the process's locale, which
// std::tolower follows.

#include <algorithm>
#include <string_view>

namespace ascii {

constexpr char ToLower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

constexpr bool SameText(std::string_view a, std::string_view b)
{
    return a.size() == b.size()
        && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return ToLower(x) == ToLower(y); });
}

// Orders names as SameText compares them, for ordered containers.
struct Less {
    using is_transparent = void;
    constexpr bool operator()(std::string_view a, std::string_view b) const
    {
        return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
            return static_cast<unsigned char>(ToLower(x)) < static_cast<unsigned char>(ToLower(y));
        });
    }
};

} // namespace ascii
