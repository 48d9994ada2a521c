// SPDX-License-Identifier: MIT

#pragma once

#include <cstddef>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace forms {

// How much of the input a message quotes at most, in bytes.
constexpr std::size_t kExcerptLength = 32;

// Input quoted in a message: whole when short, else its first bytes (never
// half a UTF-8 character) and "...", so that a message about a token of a
// million characters stays one short line.
std::string Excerpt(std::string_view text);

// Raised by the form readers and writers for input they cannot take: damaged
// binary data (with the byte offset of the first byte that made no sense) or
// bad text (with its line and column, both counted from 1).
class FormError : public std::runtime_error {
public:
    explicit FormError(const std::string& message);
    FormError(const std::string& message, std::size_t offset);
    FormError(const std::string& message, std::size_t line, std::size_t column);

    // The bare description, without the position that what() appends.
    const std::string& Reason() const { return FReason; }
    std::optional<std::size_t> Offset() const { return FOffset; }
    std::optional<std::size_t> Line() const { return FLine; }
    std::optional<std::size_t> Column() const { return FColumn; }

private:
    std::string FReason;
    std::optional<std::size_t> FOffset;
    std::optional<std::size_t> FLine;
    std::optional<std::size_t> FColumn;
};

} // namespace forms
