// SPDX-License-Identifier: MIT

#include "vcl/Exceptions.h"

namespace vcl {

// Fills message patterns in one pass from left to right, so a %s inside an inserted argument is
// never expanded.
std::string Format(std::string_view pattern, std::initializer_list<std::string_view> arguments)
{
    std::string result;
    result.reserve(pattern.size() + 16);
    auto next = arguments.begin();
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        const char c = pattern[i];
        if (c == '%' && i + 1 < pattern.size()) {
            if (pattern[i + 1] == '%') {
                result += '%';
                ++i;
                continue;
            }
            if (pattern[i + 1] == 's' && next != arguments.end()) {
                result += *next++;
                ++i;
                continue;
            }
        }
        // A percent sign at the end, before another letter, or before an s with no argument left
        // is copied as it stands.
        result += c;
    }
    return result;
}

} // namespace vcl
