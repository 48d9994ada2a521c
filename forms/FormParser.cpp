// SPDX-License-Identifier: MIT

#include "forms/FormParser.h"

#include "forms/FormError.h"
#include "forms/TextFormReader.h"

#include <string_view>

namespace forms {

namespace {

// Sorts the bytes of a stored form into binary or text and hands them to the reader for that
// encoding. The binary test runs first, then the byte order mark, then the first character that is
// not white space; bytes that pass none of these raise FormError.
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

} // namespace

std::optional<FormEncoding> DetectFormEncoding(std::span<const std::byte> data)
{
    if (LooksLikeBinaryForm(data))
        return FormEncoding::Binary;
    const std::string_view text(reinterpret_cast<const char*>(data.data()), data.size());
    if (text.starts_with(kByteOrderMark))
        return FormEncoding::Text;
    const std::size_t first = text.find_first_not_of(" \t\r\n\v\f");
    if (first == std::string_view::npos)
        return std::nullopt;
    // Setting bit 0x20 folds the case, so 'O' (0x4F) becomes 'o' (0x6F). The text reader checks
    // the whole keyword later.
    const char c = char(text[first] | 0x20);
    if (c == 'o' || c == 'i')
        return FormEncoding::Text;
    return std::nullopt;
}

StoredObject ParseForm(std::span<const std::byte> data, BinaryReadOptions options)
{
    const auto encoding = DetectFormEncoding(data);
    if (!encoding)
        throw FormError("not a stored form: neither a binary stream nor text starting with 'object'", 0);
    if (*encoding == FormEncoding::Binary)
        return ReadBinaryForm(data, options);
    return ReadTextForm(std::string_view(reinterpret_cast<const char*>(data.data()), data.size()));
}

} // namespace forms
