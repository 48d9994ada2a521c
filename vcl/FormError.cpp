/*
 * Builds the errors of a stored form: what() carries the message with the position appended, while
 * FReason keeps the bare message and the position stays available as numbers.
 */
#include "vcl/FormError.h"

#include <cstdio>

namespace vcl {

namespace {

std::string AtOffset(const std::string& message, std::size_t offset)
{
    // The longest text is 57 characters, with 20 decimal and 16 hexadecimal digits, so 64 bytes
    // hold it.
    char position[64];
    std::snprintf(position, sizeof position, " at byte offset %zu (0x%zX)", offset, offset);
    return message + position;
}

std::string AtLine(const std::string& message, std::size_t line, std::size_t column)
{
    return message + " at line " + std::to_string(line) + ", column " + std::to_string(column);
}

} // namespace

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

} // namespace vcl
