// SPDX-License-Identifier: MIT

#include "forms/FormModel.h"

#include <bit>
#include <charconv>
#include <cstring>
#include <limits>

namespace forms {

namespace {

// Holds the operations behind the form tree: building and comparing stored values, converting
// 80-bit extended floats, checking identifiers, translating between UTF-8 and UTF-16, and choosing
// integer widths. The factory functions pair each type tag with the variant alternative that
// belongs to it, and code that reads a value relies on that pairing. Float conversions work on bit
// patterns, not arithmetic, so the sign of zero and NaNs survive them. Malformed text is reported
// by an empty optional rather than an exception.
constexpr int kExtendedBias = 16383;
constexpr int kDoubleBias = 1023;
constexpr std::uint16_t kExtendedExponentMask = 0x7FFF;
// An extended stores the leading 1 of its significand explicitly in this bit, while a double only
// implies it.
constexpr std::uint64_t kIntegerBit = std::uint64_t(1) << 63;

// Any byte from 0x80 up is accepted, so UTF-8 letters pass without being decoded; whether the
// sequence is well formed is not checked here.
bool IsIdentifierStart(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c >= 0x80;
}

bool IsIdentifierPart(unsigned char c)
{
    return IsIdentifierStart(c) || (c >= '0' && c <= '9');
}

// Compares floats by representation: a NaN equals an identical NaN, while 0.0 and -0.0 differ.
// Both payloads must hold a T, or std::get throws.
template <typename T> bool SameBits(const StoredValue::Payload& a, const StoredValue::Payload& b)
{
    return std::bit_cast<std::conditional_t<sizeof(T) == 4, std::uint32_t, std::uint64_t>>(std::get<T>(a))
        == std::bit_cast<std::conditional_t<sizeof(T) == 4, std::uint32_t, std::uint64_t>>(std::get<T>(b));
}

} // namespace

const char* ValueTypeName(ValueType type)
{
    switch (type) {
    case ValueType::Null:
        return "Null";
    case ValueType::List:
        return "List";
    case ValueType::Int8:
        return "Int8";
    case ValueType::Int16:
        return "Int16";
    case ValueType::Int32:
        return "Int32";
    case ValueType::Extended:
        return "Extended";
    case ValueType::String:
        return "String";
    case ValueType::Ident:
        return "Ident";
    case ValueType::False:
        return "False";
    case ValueType::True:
        return "True";
    case ValueType::Binary:
        return "Binary";
    case ValueType::Set:
        return "Set";
    case ValueType::LString:
        return "LString";
    case ValueType::Nil:
        return "Nil";
    case ValueType::Collection:
        return "Collection";
    case ValueType::Single:
        return "Single";
    case ValueType::Currency:
        return "Currency";
    case ValueType::Date:
        return "Date";
    case ValueType::WString:
        return "WString";
    case ValueType::Int64:
        return "Int64";
    case ValueType::UTF8String:
        return "UTF8String";
    case ValueType::Double:
        return "Double";
    case ValueType::UString:
        return "UString";
    case ValueType::QWord:
        return "QWord";
    }
    // Reached only by a number outside the enumerators, for example one cast from a raw byte.
    return "?";
}

// Rebuilds the number from its ten bytes: eight of significand, lowest first, then 15 bits of
// exponent with the sign on top. Surplus significand bits are cut off, not rounded. For 1.5 the
// exponent 0x3FFF becomes 1023 and the fraction 0x8000000000000.
double Extended80::ToDouble() const
{
    std::uint64_t significand = 0;
    for (int i = 7; i >= 0; --i)
        significand = (significand << 8) | Bytes[static_cast<std::size_t>(i)];
    const std::uint16_t signAndExponent = std::uint16_t(Bytes[8] | (Bytes[9] << 8));
    const std::uint64_t sign = std::uint64_t(signAndExponent >> 15) << 63;
    const int exponent = signAndExponent & kExtendedExponentMask;
    // Drops the explicit integer bit and keeps the upper 52 of the 63 fraction bits, which is all
    // a double has room for.
    const std::uint64_t fraction = (significand & ~kIntegerBit) >> 11;
    // With a zero exponent the magnitude lies far below the smallest subnormal double, so only the
    // sign is kept.
    if (exponent == 0)
        return std::bit_cast<double>(sign);
    if (exponent == kExtendedExponentMask) {
        const bool isNaN = (significand & ~kIntegerBit) != 0;
        // The forced low bit keeps a NaN a NaN: if its only set bits were among the 11 dropped
        // ones, the zero fraction would read as infinity.
        return std::bit_cast<double>(sign | (std::uint64_t(0x7FF) << 52) | (isNaN ? (fraction | 1) : 0));
    }
    const int rebiased = exponent - kExtendedBias + kDoubleBias;
    // Too large for a double, so the result is an infinity of the same sign.
    if (rebiased >= 0x7FF)
        return std::bit_cast<double>(sign | (std::uint64_t(0x7FF) << 52));
    if (rebiased <= 0) {
        // Below the normal range: a subnormal double, or zero when even that is too small.
        const int shift = 1 - rebiased;
        // The integer bit is kept here because a subnormal has no implied 1. The test on shift
        // matters since shifting a 64-bit value by 64 or more is undefined.
        const std::uint64_t subnormal = shift < 64 ? (significand >> 11) >> shift : 0;
        return std::bit_cast<double>(sign | subnormal);
    }
    return std::bit_cast<double>(sign | (std::uint64_t(rebiased) << 52) | fraction);
}

// Widens without loss, as each double has an exact extended form. Zero keeps its sign and leaves
// both significand and exponent at 0.
Extended80 Extended80::FromDouble(double value)
{
    const std::uint64_t bits = std::bit_cast<std::uint64_t>(value);
    const std::uint16_t sign = std::uint16_t((bits >> 63) << 15);
    const int exponent = int((bits >> 52) & 0x7FF);
    const std::uint64_t fraction = bits & ((std::uint64_t(1) << 52) - 1);
    std::uint64_t significand = 0;
    int extendedExponent = 0;
    if (exponent == 0 && fraction == 0) {
        extendedExponent = 0;
    } else if (exponent == 0) {
        // A subnormal double is a normal extended: shift its fraction up to the integer bit.
        const int shift = std::countl_zero(fraction);
        // The shift cannot be 64, because a zero fraction was handled above. For the smallest
        // subnormal the fraction is 1, the shift 63 and the exponent 16383 + 63 - 1074 - 63 =
        // 15309, which stands for 2^-1074.
        significand = fraction << shift;
        extendedExponent = kExtendedBias + 63 - (kDoubleBias + 51) - shift;
    } else if (exponent == 0x7FF) {
        // An infinity ends up with just the integer bit set; a NaN carries its fraction along and
        // so stays a NaN.
        significand = kIntegerBit | (fraction << 11);
        extendedExponent = kExtendedExponentMask;
    } else {
        significand = kIntegerBit | (fraction << 11);
        extendedExponent = exponent - kDoubleBias + kExtendedBias;
    }
    Extended80 result;
    for (int i = 0; i < 8; ++i)
        result.Bytes[static_cast<std::size_t>(i)] = std::uint8_t(significand >> (8 * i));
    const std::uint16_t top = std::uint16_t(sign | extendedExponent);
    result.Bytes[8] = std::uint8_t(top);
    result.Bytes[9] = std::uint8_t(top >> 8);
    return result;
}

// Parses the whole text or nothing: empty input, trailing characters and numbers out of range give
// an empty result. Precision depends on the platform, since without an 80-bit long double the
// digits pass through a double first.
std::optional<Extended80> Extended80::FromDecimal(std::string_view text)
{
    const char* end = text.data() + text.size();
    if constexpr (kLongDoubleIsExtended) {
        long double value = 0;
        const auto [stop, error] = std::from_chars(text.data(), end, value);
        if (error != std::errc() || stop != end)
            return std::nullopt;
        Extended80 result;
        // Copies only the bytes that carry the number; a long double usually occupies more, and
        // the rest is padding.
        std::memcpy(result.Bytes.data(), &value, result.Bytes.size());
        return result;
    } else {
        double value = 0;
        const auto [stop, error] = std::from_chars(text.data(), end, value);
        if (error != std::errc() || stop != end)
            return std::nullopt;
        return FromDouble(value);
    }
}

StoredValue StoredValue::Integer(std::int64_t value)
{
    return { SmallestIntegerType(value), value };
}

StoredValue StoredValue::Text(std::string bytes)
{
    // The size has to be read before the move below. 255 bytes still make a String, 256 an
    // LString, matching what a one-byte length can express.
    const ValueType type = bytes.size() <= 255 ? ValueType::String : ValueType::LString;
    return { type, std::move(bytes) };
}

StoredValue StoredValue::WideText(std::u16string units)
{
    return { ValueType::WString, std::move(units) };
}

StoredValue StoredValue::Identifier(std::string name)
{
    return { ValueType::Ident, std::move(name) };
}

StoredValue StoredValue::Boolean(bool value)
{
    // The type tag alone carries the truth value, so the payload stays empty.
    return { value ? ValueType::True : ValueType::False, std::monostate {} };
}

StoredValue StoredValue::Nil()
{
    return { ValueType::Nil, std::monostate {} };
}

StoredValue StoredValue::Float(Extended80 value)
{
    return { ValueType::Extended, value };
}

StoredValue StoredValue::Bytes(std::vector<std::byte> bytes)
{
    return { ValueType::Binary, std::move(bytes) };
}

StoredValue StoredValue::SetOf(std::vector<std::string> elements)
{
    return { ValueType::Set, std::move(elements) };
}

StoredValue StoredValue::ListOf(std::vector<StoredValue> items)
{
    return { ValueType::List, std::move(items) };
}

StoredValue StoredValue::CollectionOf(std::vector<StoredItem> items)
{
    return { ValueType::Collection, std::move(items) };
}

bool StoredValue::IsInteger() const
{
    return Type == ValueType::Int8 || Type == ValueType::Int16 || Type == ValueType::Int32 || Type == ValueType::Int64;
}

bool StoredValue::IsFloat() const
{
    return Type == ValueType::Extended || Type == ValueType::Single || Type == ValueType::Double
        || Type == ValueType::Date || Type == ValueType::Currency;
}

bool StoredValue::IsText() const
{
    return Type == ValueType::String || Type == ValueType::LString || Type == ValueType::WString
        || Type == ValueType::UTF8String || Type == ValueType::UString;
}

// Equality is strict about type: a 5 stored as Int8 differs from a 5 stored as Int16. The items of
// a list are compared through this same operator, so the bitwise rule for floats holds at any
// depth.
bool StoredValue::operator==(const StoredValue& other) const
{
    // Equal type tags do not guarantee equal variant alternatives; the index check is what makes
    // the std::get calls in SameBits valid.
    if (Type != other.Type || Data.index() != other.Data.index())
        return false;
    if (std::holds_alternative<float>(Data))
        return SameBits<float>(Data, other.Data);
    if (std::holds_alternative<double>(Data))
        return SameBits<double>(Data, other.Data);
    return Data == other.Data;
}

bool IsIdentifier(std::string_view text)
{
    if (text.empty() || !IsIdentifierStart(static_cast<unsigned char>(text.front())))
        return false;
    for (char c : text.substr(1)) {
        if (!IsIdentifierPart(static_cast<unsigned char>(c)))
            return false;
    }
    return true;
}

// Checks each part between dots separately. An empty part is no identifier, so "a..b", ".a" and
// "a." all fail, as does an empty text.
bool IsIdentifierPath(std::string_view text)
{
    std::size_t start = 0;
    while (true) {
        const std::size_t dot = text.find('.', start);
        if (!IsIdentifier(text.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start)))
            return false;
        if (dot == std::string_view::npos)
            return true;
        start = dot + 1;
    }
}

// Strict decoder: a stray continuation byte, a truncated sequence, an overlong form, a surrogate
// or a code above 0x10FFFF rejects the whole text. An empty text gives an empty string, not an
// empty optional.
std::optional<std::u16string> DecodeUtf8(std::string_view text)
{
    std::u16string units;
    // The byte count is an upper bound, since even a four-byte sequence yields only two units.
    units.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const unsigned char lead = static_cast<unsigned char>(text[i]);
        int length = 0;
        char32_t code = 0;
        char32_t smallest = 0;
        if (lead < 0x80) {
            units.push_back(lead);
            ++i;
            continue;
        } else if ((lead & 0xE0) == 0xC0) {
            length = 2;
            code = lead & 0x1F;
            smallest = 0x80;
        } else if ((lead & 0xF0) == 0xE0) {
            length = 3;
            code = lead & 0x0F;
            smallest = 0x800;
        } else if ((lead & 0xF8) == 0xF0) {
            length = 4;
            code = lead & 0x07;
            smallest = 0x10000;
        } else {
            return std::nullopt;
        }
        // Has to precede the loop, which reads the continuation bytes without checking bounds.
        if (text.size() - i < std::size_t(length))
            return std::nullopt;
        for (int k = 1; k < length; ++k) {
            const unsigned char next = static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]);
            if ((next & 0xC0) != 0x80)
                return std::nullopt;
            code = (code << 6) | (next & 0x3F);
        }
        // The lower bound catches overlong forms: C0 80 decodes to 0, which is less than the 0x80
        // a two-byte sequence must reach.
        if (code < smallest || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return std::nullopt;
        if (code >= 0x10000) {
            // Splits the code into a surrogate pair. U+1F600 leaves 0xF600, whose upper part 0x3D
            // gives D83D and whose lower ten bits 0x200 give DE00.
            code -= 0x10000;
            units.push_back(char16_t(0xD800 + (code >> 10)));
            units.push_back(char16_t(0xDC00 + (code & 0x3FF)));
        } else {
            units.push_back(char16_t(code));
        }
        i += static_cast<std::size_t>(length);
    }
    return units;
}

// Never fails, but is not always reversible: a surrogate without its partner is replaced by
// U+FFFD, so decoding the result gives a different unit.
std::string EncodeUtf8(std::u16string_view units)
{
    std::string text;
    text.reserve(units.size());
    for (std::size_t i = 0; i < units.size(); ++i) {
        char32_t code = units[i];
        if (code >= 0xD800 && code <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00
            && units[i + 1] <= 0xDFFF) {
            // Joins the pair into one code: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
            // The extra increment skips the low half, which would otherwise be taken for a lone
            // surrogate.
            code = 0x10000 + ((code - 0xD800) << 10) + (units[i + 1] - 0xDC00);
            ++i;
        } else if (code >= 0xD800 && code <= 0xDFFF) {
            code = 0xFFFD;
        }
        if (code < 0x80) {
            text.push_back(char(code));
        } else if (code < 0x800) {
            text.push_back(char(0xC0 | (code >> 6)));
            text.push_back(char(0x80 | (code & 0x3F)));
        } else if (code < 0x10000) {
            text.push_back(char(0xE0 | (code >> 12)));
            text.push_back(char(0x80 | ((code >> 6) & 0x3F)));
            text.push_back(char(0x80 | (code & 0x3F)));
        } else {
            text.push_back(char(0xF0 | (code >> 18)));
            text.push_back(char(0x80 | ((code >> 12) & 0x3F)));
            text.push_back(char(0x80 | ((code >> 6) & 0x3F)));
            text.push_back(char(0x80 | (code & 0x3F)));
        }
    }
    return text;
}

// The tests run from narrow to wide, so the first match is the smallest: 127 gives Int8, 128 gives
// Int16 and -32769 gives Int32.
ValueType SmallestIntegerType(std::int64_t value)
{
    if (value >= std::numeric_limits<std::int8_t>::min() && value <= std::numeric_limits<std::int8_t>::max())
        return ValueType::Int8;
    if (value >= std::numeric_limits<std::int16_t>::min() && value <= std::numeric_limits<std::int16_t>::max())
        return ValueType::Int16;
    if (value >= std::numeric_limits<std::int32_t>::min() && value <= std::numeric_limits<std::int32_t>::max())
        return ValueType::Int32;
    return ValueType::Int64;
}

// Answers false for any type that is not a signed integer, QWord included, which lets callers pass
// an arbitrary tag.
bool IntegerFits(std::int64_t value, ValueType type)
{
    switch (type) {
    case ValueType::Int8:
        return SmallestIntegerType(value) == ValueType::Int8;
    case ValueType::Int16:
        // Relies on the order of the enumerators: Int8, Int16 and Int32 must ascend and Int64 must
        // come after them. For 200 the smallest type is Int16, so it fits Int16 and Int32 but not
        // Int8.
        return SmallestIntegerType(value) <= ValueType::Int16;
    case ValueType::Int32:
        return SmallestIntegerType(value) <= ValueType::Int32;
    case ValueType::Int64:
        return true;
    default:
        return false;
    }
}

} // namespace forms
