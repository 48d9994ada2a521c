// SPDX-License-Identifier: MIT

#include "forms/FormError.h"

#include <cstdio>

namespace forms {

namespace {

std::string AtOffset(const std::string& message, std::size_t offset)
{
    char position[64];
    std::snprintf(position, sizeof position, " at byte offset %zu (0x%zX)", offset, offset);
    return message + position;
}

std::string AtLine(const std::string& message, std::size_t line, std::size_t column)
{
    return message + " at line " + std::to_string(line) + ", column " + std::to_string(column);
}

} // namespace

std::string Excerpt(std::string_view text)
{
    if (text.size() <= kExcerptLength)
        return std::string(text);
    std::size_t length = kExcerptLength;
    // Continuation bytes of a UTF-8 sequence look like 10xxxxxx; back off to
    // the byte that starts the character the cut would split.
    while (length > 0 && (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80)
        --length;
    return std::string(text.substr(0, length)) + "...";
}

FormError::FormError(const std::string& message)
    : std::runtime_error(message)
    , FReason(message)
{
}

FormError::FormError(const std::string& message, std::size_t offset)
    : std::runtime_error(AtOffset(message, offset))
    , FReason(message)
    , FOffset(offset)
{
}

FormError::FormError(const std::string& message, std::size_t line, std::size_t column)
    : std::runtime_error(AtLine(message, line, column))
    , FReason(message)
    , FLine(line)
    , FColumn(column)
{
}

} // namespace forms
