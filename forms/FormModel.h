// SPDX-License-Identifier: MIT

#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace forms {

// The kinds of stored values. Null to Double carry the ordinal that the binary
// stream uses for them (Delphi's numbering); UString and QWord exist only in
// streams written by Free Pascal, whose codes from 21 on differ (see
// ValueNumbering in BinaryFormReader.h).
enum class ValueType : std::uint8_t {
    Null,
    List,
    Int8,
    Int16,
    Int32,
    Extended,
    String,
    Ident,
    False,
    True,
    Binary,
    Set,
    LString,
    Nil,
    Collection,
    Single,
    Currency,
    Date,
    WString,
    Int64,
    UTF8String,
    Double,
    UString,
    QWord,
};

const char* ValueTypeName(ValueType type);

// Which meaning the binary codes from 21 on have. Delphi, the producer of the
// forms we embed, uses 21 for Double; Free Pascal uses 21 for UString, 22 for
// QWord and 23 for Double. Nothing in a "TPF0" stream tells the two apart, so
// the caller says; a "TPF1" stream is always Free Pascal's.
enum class ValueNumbering { Delphi, FreePascal };

// An 80-bit x87 extended float exactly as stored: 64-bit significand with an
// explicit integer bit, then sign and 15-bit exponent, little-endian.
struct Extended80 {
    std::array<std::uint8_t, 10> Bytes {};

    // Truncates the significand to 52 bits; an exponent of 0 gives 0 and the
    // all-ones exponent gives an infinity or a NaN.
    double ToDouble() const;
    static Extended80 FromDouble(double value);
    // Decimal text ("12.5", "-3E-7") rounded to the nearest extended value;
    // nothing for malformed or out-of-range text. Exact where long double is
    // the x87 type, else through double.
    static std::optional<Extended80> FromDecimal(std::string_view text);

    bool operator==(const Extended80&) const = default;
};

// True where long double is the 80-bit x87 type, so extended values convert
// to and from text without loss.
inline constexpr bool kLongDoubleIsExtended
    = std::numeric_limits<long double>::digits == 64 && std::numeric_limits<long double>::max_exponent == 16384;

struct StoredItem;

// One stored value with the type it was stored as, so that writing it again
// gives the same bytes.
//   Int8..Int64, Currency (value x 10000)  -> std::int64_t
//   QWord                                  -> std::uint64_t
//   Single                                 -> float
//   Double, Date                           -> double
//   Extended                               -> Extended80
//   String, LString, UTF8String, Ident     -> std::string (8-bit bytes; UTF-8 for UTF8String)
//   WString, UString                       -> std::u16string (UTF-16 code units)
//   Binary                                 -> std::vector<std::byte>
//   Set                                    -> std::vector<std::string> (element names)
//   List                                   -> std::vector<StoredValue>
//   Collection                             -> std::vector<StoredItem>
//   Null, False, True, Nil                 -> std::monostate
struct StoredValue {
    using Payload = std::variant<std::monostate, std::int64_t, std::uint64_t, float, double, Extended80, std::string,
        std::u16string, std::vector<std::byte>, std::vector<std::string>, std::vector<StoredValue>,
        std::vector<StoredItem>>;

    ValueType Type = ValueType::Null;
    Payload Data;

    // Integers take the smallest type that holds them, as the stream writers do.
    static StoredValue Integer(std::int64_t value);
    // 8-bit text: String up to 255 bytes, LString beyond.
    static StoredValue Text(std::string bytes);
    static StoredValue WideText(std::u16string units);
    static StoredValue Identifier(std::string name);
    static StoredValue Boolean(bool value);
    static StoredValue Nil();
    static StoredValue Float(Extended80 value);
    static StoredValue Bytes(std::vector<std::byte> bytes);
    static StoredValue SetOf(std::vector<std::string> elements);
    static StoredValue ListOf(std::vector<StoredValue> items);
    static StoredValue CollectionOf(std::vector<StoredItem> items);

    bool IsInteger() const; // Int8, Int16, Int32, Int64: the payload is a std::int64_t (QWord is not)
    bool IsFloat() const; // Extended, Single, Double, Date, Currency
    bool IsText() const; // any of the string types

    // Floats compare by their bits, so a NaN equals itself.
    bool operator==(const StoredValue& other) const;
};

struct StoredProperty {
    std::string Name; // a dotted path: "Font.Height", "Items.Strings"
    StoredValue Value;

    bool operator==(const StoredProperty&) const = default;
};

// A position number (child position, collection item order) with the integer
// type it was stored as.
struct StoredIndex {
    std::int32_t Value = 0;
    ValueType Type = ValueType::Int8;

    bool operator==(const StoredIndex&) const = default;
};

// One item of a collection value.
struct StoredItem {
    std::optional<StoredIndex> Order;
    std::vector<StoredProperty> Properties;

    bool operator==(const StoredItem&) const = default;
};

// One component of a stored form: its header, its properties in stored order
// and its children in order.
struct StoredObject {
    std::string ClassName; // "TForm1"; "Unit/TClass" from Free Pascal's unit-qualified streams
    std::string Name; // empty for an unnamed component
    bool IsInherited = false; // created by the ancestor's stream; found by name
    bool IsInline = false; // an embedded frame
    std::optional<StoredIndex> ChildPos;
    std::vector<StoredProperty> Properties;
    std::vector<StoredObject> Children;

    bool operator==(const StoredObject&) const = default;
};

// Identifiers as the stream formats know them: a letter or underscore, then
// letters, digits and underscores. Bytes from 0x80 up count as letters so that
// UTF-8 names of Unicode tool chains pass.
bool IsIdentifier(std::string_view text);
// Identifiers joined by single dots: "Font.Height", "DataModule1.Table1".
bool IsIdentifierPath(std::string_view text);

// UTF-8 <-> UTF-16 for the wide and UTF-8 string types. Decoding gives
// nothing for malformed UTF-8 (overlong forms, surrogates, cut sequences);
// encoding turns an unpaired surrogate into U+FFFD.
std::optional<std::u16string> DecodeUtf8(std::string_view text);
std::string EncodeUtf8(std::u16string_view units);

// The smallest of Int8, Int16, Int32 and Int64 that holds the value.
ValueType SmallestIntegerType(std::int64_t value);
bool IntegerFits(std::int64_t value, ValueType type);

} // namespace forms
