// SPDX-License-Identifier: MIT

#include "forms/TextFormWriter.h"

#include "forms/FormError.h"

#include <charconv>
#include <cmath>
#include <cstring>

namespace forms {

namespace {

// Turns a tree of stored objects into form text, built in one string by an emitter that walks the
// tree depth first. Each object writes its header, its properties, its children and then "end";
// list items, collection items and children recurse one indent step deeper. Names are checked
// before they are written, and floats are parsed back to prove that their text is exact. Whatever
// has no text form raises FormError, which ends the whole walk, so the caller gets either complete
// text or none. Values end with a line break, and the step that glues closing brackets depends on
// it.
constexpr std::size_t kIndentStep = 2;
// Counts characters of the string value, not of the output: a code such as #39 takes several
// columns but is one of the 64.
constexpr std::size_t kPieceLength = 64;
constexpr std::size_t kBytesPerHexLine = 32;
constexpr int kFixedDecimals = 18;
// Delphi's float text shows 16 significant digits; more are added only where
// 16 do not give back the stored value.
constexpr int kFewestDigits = 16;
// A 64-bit significand needs up to 21 significant digits to survive a trip through decimal, and
// the 53-bit one of a double needs 17. A lower limit would make ExtendedText reject valid numbers.
constexpr int kMostDigits = kLongDoubleIsExtended ? 21 : 17;

using Real = std::conditional_t<kLongDoubleIsExtended, long double, double>;

// Compares without regard to case by setting bit 0x20, which turns 'E' into 'e'. This works only
// while the keywords are given as lower-case ASCII letters; an upper-case keyword would never
// match.
bool IsKeyword(std::string_view name, std::initializer_list<std::string_view> keywords)
{
    for (std::string_view keyword : keywords) {
        if (name.size() != keyword.size())
            continue;
        bool same = true;
        for (std::size_t i = 0; i < name.size() && same; ++i)
            same = (name[i] | 0x20) == keyword[i];
        if (same)
            return true;
    }
    return false;
}

// Words that shape the text, so no name or identifier value may be one.
bool IsStructureKeyword(std::string_view name)
{
    return IsKeyword(name, { "object", "inherited", "inline", "end" });
}

// The part before the first dot, or the whole path if it has none, since substr accepts npos as a
// length. The view points into the caller's string.
std::string_view FirstSegment(std::string_view path)
{
    return path.substr(0, path.find('.'));
}

Real RealOf(const Extended80& value)
{
    if constexpr (kLongDoubleIsExtended) {
        // The bytes copied may be fewer than sizeof(long double), so starting from 0 gives the
        // remaining padding bytes a defined content.
        long double real = 0;
        std::memcpy(&real, value.Bytes.data(), value.Bytes.size());
        return real;
    } else {
        return value.ToDouble();
    }
}

// The value with the given number of significant digits, as fixed text with
// 18 decimals where that shows every digit, else in E notation.
std::string LayOutReal(Real value, int digits)
{
    const std::string sign = std::signbit(value) ? "-" : "";
    // Zero is handled apart, with its sign kept, so minus zero becomes "-0." and 18 zeros.
    if (value == 0)
        return sign + "0." + std::string(kFixedDecimals, '0');
    char buffer[64];
    const auto result
        = std::to_chars(buffer, buffer + sizeof buffer, std::fabs(value), std::chars_format::scientific, digits - 1);
    const std::string_view text(buffer, std::size_t(result.ptr - buffer));
    const std::size_t e = text.find('e');
    std::string mantissa;
    for (char c : text.substr(0, e)) {
        if (c != '.')
            mantissa.push_back(c);
    }
    // Trailing zeros carry no value and would inflate decimalsNeeded, pushing short numbers into E
    // notation. At least one digit stays.
    while (mantissa.size() > 1 && mantissa.back() == '0')
        mantissa.pop_back();
    int exponent = 0;
    std::string_view exponentText = text.substr(e + 1);
    // from_chars accepts a leading minus but no plus, so "+03" would fail to parse and leave the
    // exponent at 0.
    if (exponentText.starts_with('+'))
        exponentText.remove_prefix(1);
    std::from_chars(exponentText.data(), exponentText.data() + exponentText.size(), exponent);
    // The places after the point that the mantissa needs. For 0.05 the mantissa is "5" and the
    // exponent -2, giving 1 - 1 + 2 = 2; for 1250 it is "125" and 3, giving -1, so no fraction is
    // needed.
    const int decimalsNeeded = int(mantissa.size()) - 1 - exponent;
    if (exponent < kFixedDecimals && decimalsNeeded <= kFixedDecimals) {
        std::string integerPart;
        std::string fraction;
        if (exponent >= 0) {
            // With mantissa "125" and exponent 3 the integer part takes all three digits and one
            // zero is appended, giving "1250". With exponent 1 it takes "12" and leaves "5" for
            // the fraction.
            integerPart = mantissa.substr(0, std::min(mantissa.size(), std::size_t(exponent + 1)));
            integerPart.append(std::size_t(exponent + 1) - integerPart.size(), '0');
            if (mantissa.size() > std::size_t(exponent + 1))
                fraction = mantissa.substr(std::size_t(exponent + 1));
        } else {
            integerPart = "0";
            // For 0.05 one zero goes before the "5", giving "05" and, once padded,
            // 0.050000000000000000.
            fraction = std::string(std::size_t(-exponent - 1), '0') + mantissa;
        }
        // The fraction is never longer than decimalsNeeded, which the condition above limits to
        // 18, so this unsigned subtraction cannot wrap.
        fraction.append(std::size_t(kFixedDecimals) - fraction.size(), '0');
        return sign + integerPart + "." + fraction;
    }
    // Reached for 1E18 and above or where 18 decimals are too few: mantissa "15" with exponent 20
    // gives "1.5E20".
    std::string scientific = sign + mantissa.substr(0, 1);
    if (mantissa.size() > 1)
        scientific += "." + mantissa.substr(1);
    return scientific + "E" + std::to_string(exponent);
}

bool ReadsBackAs(const std::string& text, Real value)
{
    Real parsed = 0;
    const auto [stop, error] = std::from_chars(text.data(), text.data() + text.size(), parsed);
    // The parse must consume the whole text. The sign is compared separately because 0 and -0 are
    // equal under ==.
    return error == std::errc() && stop == text.data() + text.size() && parsed == value
        && std::signbit(parsed) == std::signbit(value);
}

std::string ExtendedText(const Extended80& extended)
{
    // Only zero and normal numbers have text that reads back to the same
    // bits: the exponent 0x7FFF is infinity or NaN, and a significand
    // without its integer bit (a denormal, an unnormal) has no decimal of its own.
    const int exponent = (extended.Bytes[8] | (extended.Bytes[9] << 8)) & 0x7FFF;
    const bool integerBit = (extended.Bytes[7] & 0x80) != 0;
    // The sign bit was masked off above, so minus zero also counts as zero here and keeps its sign
    // through LayOutReal.
    bool zero = exponent == 0;
    for (int i = 0; i < 8 && zero; ++i)
        zero = extended.Bytes[static_cast<std::size_t>(i)] == 0;
    if (exponent == 0x7FFF || (!zero && (exponent == 0 || !integerBit)))
        throw FormError("an infinite, NaN or denormal extended float has no text form");
    const Real value = RealOf(extended);
    // Takes the fewest digits that read back. Where long double is the 80-bit type, an Extended
    // holding exactly the double nearest to 0.1 fails with 16 to 19 digits and comes out as
    // 1.0000000000000000555E-1, as its 20 decimals exceed the fixed layout.
    for (int digits = kFewestDigits; digits <= kMostDigits; ++digits) {
        const std::string text = LayOutReal(value, digits);
        if (ReadsBackAs(text, value))
            return text;
    }
    throw FormError("an extended float has no text that reads back exactly");
}

template <typename T> std::string ShortestText(T value)
{
    // Must come first: to_chars writes infinity as "inf" and from_chars reads that back, so the
    // check below would let it through.
    if (!std::isfinite(value))
        throw FormError("an infinite or NaN float has no text form");
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    T parsed = 0;
    const auto back = std::from_chars(buffer, result.ptr, parsed);
    // Comparing bytes also tells 0 from -0. That suits float and double, the types used here; a
    // type with padding bytes could differ although its value is equal.
    if (back.ec != std::errc() || back.ptr != result.ptr || std::memcmp(&parsed, &value, sizeof value) != 0)
        throw FormError("a float has no text that reads back exactly");
    return std::string(buffer, result.ptr);
}

// One character of a string as text shows it: itself inside quotes, or a
// #code outside them.
struct TextChar {
    bool IsCode;
    unsigned Code;
};

std::vector<TextChar> NarrowChars(std::string_view bytes)
{
    std::vector<TextChar> chars;
    chars.reserve(bytes.size());
    for (char c : bytes) {
        const unsigned code = static_cast<unsigned char>(c);
        // A quote becomes #39 instead of being doubled. Bytes from 0x80 up stay inside the quotes,
        // because a code above 127 would make the reader take the string for a WString.
        chars.push_back({ code < 0x20 || code == 0x7F || code == '\'', code });
    }
    return chars;
}

std::vector<TextChar> WideChars(std::u16string_view units)
{
    std::vector<TextChar> chars;
    chars.reserve(units.size());
    for (char16_t unit : units)
        chars.push_back({ unit < 0x20 || unit >= 0x7F || unit == '\'', unit });
    return chars;
}

// Switches between quotes and codes as it goes, so It's becomes 'It'#39's'. Each call opens and
// closes its own quotes, which lets Chars put the pieces on separate lines.
std::string RenderChars(const TextChar* first, const TextChar* last)
{
    if (first == last)
        return "''";
    std::string text;
    bool quoted = false;
    for (const TextChar* c = first; c != last; ++c) {
        if (c->IsCode) {
            if (quoted)
                text.push_back('\'');
            quoted = false;
            text.push_back('#');
            text += std::to_string(c->Code);
        } else {
            if (!quoted)
                text.push_back('\'');
            quoted = true;
            // The cast loses nothing: unquoted codes aside, narrow characters are at most 0xFF and
            // wide ones below 0x7F.
            text.push_back(char(c->Code));
        }
    }
    if (quoted)
        text.push_back('\'');
    return text;
}

// Type and Data are separate fields that may disagree, so a mismatch raises FormError here. The
// reference points into the given value and lives no longer than it does.
template <typename T> const T& PayloadOf(const StoredValue& value)
{
    if (const T* payload = std::get_if<T>(&value.Data))
        return *payload;
    throw FormError(std::string("a value of type ") + ValueTypeName(value.Type) + " holds no matching data");
}

// Holds the output while the tree is walked. The line break is only a view, so the string behind
// it must outlive the emitter. Take moves the text out and belongs after the last write.
class TextEmitter {
public:
    explicit TextEmitter(std::string_view lineBreak)
        : FBreak(lineBreak)
    {
    }

    std::string Take() { return std::move(FOut); }

    void Object(const StoredObject& object, std::size_t indent)
    {
        if (object.IsInherited && object.IsInline)
            throw FormError(
                "component \"" + Excerpt(object.Name) + "\" is both inherited and inline, which text cannot say");
        if (!IsClassName(object.ClassName) || IsStructureKeyword(object.ClassName))
            throw FormError("class name \"" + Excerpt(object.ClassName) + "\" cannot be written as text");
        // An empty name is allowed and leaves out the "Name: " part, so the header is just the
        // keyword and the class, as in "object TPanel".
        if (!object.Name.empty() && (!IsIdentifier(object.Name) || IsStructureKeyword(object.Name)))
            throw FormError("component name \"" + Excerpt(object.Name) + "\" cannot be written as text");
        std::string header = object.IsInherited ? "inherited " : object.IsInline ? "inline " : "object ";
        if (!object.Name.empty())
            header += object.Name + ": ";
        header += object.ClassName;
        if (object.ChildPos)
            header += " [" + std::to_string(object.ChildPos->Value) + "]";
        Line(indent, header);
        for (const StoredProperty& property : object.Properties)
            Property(property, indent + kIndentStep);
        for (const StoredObject& child : object.Children)
            Object(child, indent + kIndentStep);
        Line(indent, "end");
    }

private:
    static bool IsClassName(std::string_view name)
    {
        // Splits at the first slash only; whatever follows it must pass as one identifier.
        const std::size_t slash = name.find('/');
        if (slash == std::string_view::npos)
            return IsIdentifier(name);
        return IsIdentifier(name.substr(0, slash)) && IsIdentifier(name.substr(slash + 1));
    }

    void Line(std::size_t indent, std::string_view text)
    {
        FOut.append(indent, ' ');
        FOut += text;
        FOut += FBreak;
    }

    // Puts a closing bracket at the end of the line just written, as Delphi
    // glues ')' and '>' to the last element.
    void CloseLastLine(char bracket)
    {
        // Relies on the output ending with a line break, so callers use it only after writing at
        // least one element; empty values return earlier. Nested lists that end together give
        // "))".
        FOut.resize(FOut.size() - FBreak.size());
        FOut.push_back(bracket);
        FOut += FBreak;
    }

    void Property(const StoredProperty& property, std::size_t indent)
    {
        // Only the first segment can be mistaken for a structure word at the start of a line:
        // "End.Color" is refused, while "Font.End" passes this test.
        if (!IsIdentifierPath(property.Name) || IsStructureKeyword(FirstSegment(property.Name))) {
            throw FormError("property name \"" + Excerpt(property.Name) + "\" cannot be written as text");
        }
        // Value would refuse Null as well, but here the message can name the property.
        if (property.Value.Type == ValueType::Null)
            throw FormError("property " + Excerpt(property.Name) + " holds a Null value, which has no text form");
        Value(property.Value, indent, std::string(indent, ' ') + property.Name + " = ");
    }

    // Writes a value whose first line starts with head; lines that follow
    // are indented one step deeper than indent.
    void Value(const StoredValue& value, std::size_t indent, const std::string& head)
    {
        const std::size_t inner = indent + kIndentStep;
        switch (value.Type) {
        case ValueType::Null:
            throw FormError("a Null value has no text form");
        case ValueType::False:
            FOut += head + "False" + std::string(FBreak);
            return;
        case ValueType::True:
            FOut += head + "True" + std::string(FBreak);
            return;
        case ValueType::Nil:
            FOut += head + "nil" + std::string(FBreak);
            return;
        case ValueType::Int8:
        case ValueType::Int16:
        case ValueType::Int32:
        case ValueType::Int64:
            FOut += head + std::to_string(PayloadOf<std::int64_t>(value)) + std::string(FBreak);
            return;
        case ValueType::QWord:
            FOut += head + std::to_string(PayloadOf<std::uint64_t>(value)) + std::string(FBreak);
            return;
        case ValueType::Currency:
            // The payload is the amount already multiplied by 10000 and is written as it is: 12.5
            // is held as 125000 and becomes "125000c".
            FOut += head + std::to_string(PayloadOf<std::int64_t>(value)) + "c" + std::string(FBreak);
            return;
        case ValueType::Extended:
            FOut += head + ExtendedText(PayloadOf<Extended80>(value)) + std::string(FBreak);
            return;
        case ValueType::Double:
            // Shares the Extended path and gets no suffix, so by the reader's rules it comes back
            // as an Extended, not a Double.
            FOut += head + ExtendedText(Extended80::FromDouble(PayloadOf<double>(value))) + std::string(FBreak);
            return;
        case ValueType::Single:
            FOut += head + ShortestText(PayloadOf<float>(value)) + "s" + std::string(FBreak);
            return;
        case ValueType::Date:
            FOut += head + ShortestText(PayloadOf<double>(value)) + "d" + std::string(FBreak);
            return;
        case ValueType::String:
        case ValueType::LString:
            Chars(NarrowChars(PayloadOf<std::string>(value)), indent, head);
            return;
        case ValueType::UTF8String: {
            const std::string& bytes = PayloadOf<std::string>(value);
            const auto units = DecodeUtf8(bytes);
            // Bytes that do not decode as UTF-8 are written as they are instead of raising an
            // error.
            Chars(units ? WideChars(*units) : NarrowChars(bytes), indent, head);
            return;
        }
        case ValueType::WString:
        case ValueType::UString:
            Chars(WideChars(PayloadOf<std::u16string>(value)), indent, head);
            return;
        case ValueType::Ident: {
            const std::string& name = PayloadOf<std::string>(value);
            // True, false and nil are refused in any case, since as text they would stand for
            // those values and not for an identifier.
            if (!IsIdentifierPath(name) || IsStructureKeyword(FirstSegment(name))
                || IsKeyword(FirstSegment(name), { "true", "false", "nil" }))
                throw FormError("identifier \"" + Excerpt(name) + "\" cannot be written as text");
            FOut += head + name + std::string(FBreak);
            return;
        }
        case ValueType::Set: {
            std::string text = "[";
            for (const std::string& element : PayloadOf<std::vector<std::string>>(value)) {
                if (!IsIdentifier(element))
                    throw FormError("set element \"" + Excerpt(element) + "\" is not an identifier");
                // A size above 1 means an element already follows the "[", so a comma is due. An
                // empty set gives "[]".
                text += (text.size() > 1 ? ", " : "") + element;
            }
            FOut += head + text + "]" + std::string(FBreak);
            return;
        }
        case ValueType::Binary: {
            const auto& bytes = PayloadOf<std::vector<std::byte>>(value);
            if (bytes.empty()) {
                FOut += head + "{}" + std::string(FBreak);
                return;
            }
            FOut += head + "{" + std::string(FBreak);
            static constexpr char kHex[] = "0123456789ABCDEF";
            // Forty bytes give one line of 64 hex digits and one of 16, with the closing brace
            // glued to the second.
            for (std::size_t start = 0; start < bytes.size(); start += kBytesPerHexLine) {
                std::string line;
                const std::size_t stop = std::min(bytes.size(), start + kBytesPerHexLine);
                for (std::size_t i = start; i < stop; ++i) {
                    const auto byte = std::to_integer<unsigned>(bytes[i]);
                    line.push_back(kHex[byte >> 4]);
                    line.push_back(kHex[byte & 0x0F]);
                }
                Line(inner, line);
            }
            CloseLastLine('}');
            return;
        }
        case ValueType::List: {
            const auto& items = PayloadOf<std::vector<StoredValue>>(value);
            if (items.empty()) {
                FOut += head + "()" + std::string(FBreak);
                return;
            }
            FOut += head + "(" + std::string(FBreak);
            for (const StoredValue& item : items) {
                if (item.Type == ValueType::Null)
                    throw FormError("a Null value has no text form");
                Value(item, inner, std::string(inner, ' '));
            }
            CloseLastLine(')');
            return;
        }
        case ValueType::Collection: {
            const auto& items = PayloadOf<std::vector<StoredItem>>(value);
            if (items.empty()) {
                FOut += head + "<>" + std::string(FBreak);
                return;
            }
            FOut += head + "<" + std::string(FBreak);
            for (const StoredItem& item : items) {
                // The order value is optional and appears in brackets only when present.
                // Properties sit one step deeper than the item line, and the last item closes as
                // "end>".
                Line(inner, item.Order ? "item [" + std::to_string(item.Order->Value) + "]" : "item");
                for (const StoredProperty& property : item.Properties)
                    Property(property, inner + kIndentStep);
                Line(inner, "end");
            }
            CloseLastLine('>');
            return;
        }
        }
    }

    // A string on the head's line, or, when longer than one piece, on lines of
    // its own one step deeper, each piece but the last ending with " +".
    void Chars(const std::vector<TextChar>& chars, std::size_t indent, const std::string& head)
    {
        // Exactly 64 characters still fit on the head's line. A string of 150 is split into 64, 64
        // and 22, the first two ending with " +".
        if (chars.size() <= kPieceLength) {
            FOut += head + RenderChars(chars.data(), chars.data() + chars.size()) + std::string(FBreak);
            return;
        }
        FOut += head + std::string(FBreak);
        for (std::size_t start = 0; start < chars.size(); start += kPieceLength) {
            const std::size_t stop = std::min(chars.size(), start + kPieceLength);
            std::string piece = RenderChars(chars.data() + start, chars.data() + stop);
            if (stop < chars.size())
                piece += " +";
            Line(indent + kIndentStep, piece);
        }
    }

    std::string_view FBreak;
    std::string FOut;
};

} // namespace

// The root starts at column 0 and the text ends with a line break after its "end". A FormError
// from the walk passes through to the caller.
std::string WriteTextForm(const StoredObject& root, const TextWriteOptions& options)
{
    TextEmitter emitter(options.LineBreak);
    emitter.Object(root, 0);
    return emitter.Take();
}

} // namespace forms
