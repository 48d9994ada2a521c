// SPDX-License-Identifier: MIT

#include "forms/BinaryFormReader.h"

#include "forms/BinaryFormatInternal.h"
#include "forms/FormError.h"

#include <bit>
#include <cstdio>
#include <cstring>

namespace forms {

namespace {

using namespace binary;

// Finds a binary form in a buffer and turns it into a tree of stored objects. The stream may stand
// bare or be wrapped in a 16-bit or 32-bit resource; the locating functions work out where it
// starts and how long it is, and the parser then walks it once from front to back. Components,
// properties and values are read by methods that call each other recursively and share one cursor,
// so each must leave the position exactly behind what it read. Bad input ends the reading with a
// FormError that carries an offset into the whole buffer.
constexpr std::size_t kMaxNesting = 64;
constexpr std::size_t kSignatureSize = 4;
// Flag bits outside this mask are refused, not skipped, because an unknown flag could mean extra
// data that the parser would then misread.
constexpr std::uint8_t kKnownFlags = kFlagInherited | kFlagChildPos | kFlagInline;
// Res32Name spells an ordinal as "#" and decimal digits, so the resource type is compared as text.
constexpr std::string_view kRcDataNumber = "#10";
constexpr std::size_t kRes32EmptyHeaderSize = 32;

// The empty entry that opens every 32-bit .res file: no data, a 32-byte
// header, type and name both the ordinal 0.
constexpr std::uint8_t kRes32Start[8] = { 0x00, 0x00, 0x00, 0x00, 0x20, 0x00, 0x00, 0x00 };

// Does no bounds check of its own: the caller must have made sure that offset is below
// data.size().
std::uint8_t ByteAt(std::span<const std::byte> data, std::size_t offset)
{
    return std::to_integer<std::uint8_t>(data[offset]);
}

// A buffer shorter than the signature simply does not match. The length comes from strlen, so a
// signature with a zero byte in it cannot be tested this way; kRes32Start is compared with memcmp
// instead.
bool StartsWith(std::span<const std::byte> data, const char* signature)
{
    const std::size_t length = std::strlen(signature);
    if (data.size() < length)
        return false;
    for (std::size_t i = 0; i < length; ++i) {
        if (ByteAt(data, i) != static_cast<unsigned char>(signature[i]))
            return false;
    }
    return true;
}

// Pads to two digits, so 6 becomes "0x06"; larger values take as many digits as they need.
std::string Hex(unsigned value)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%02X", value);
    return text;
}

// Bounds-checked little-endian reading over one buffer; every failure names
// what was being read and where.
class ByteCursor {
public:
    // A start past the end would make the count of bytes left wrap around
    // and every check after it pass, so it is refused here, once for all.
    ByteCursor(std::span<const std::byte> data, std::size_t position)
        : FData(data)
        , FPosition(position)
    {
        // A position equal to the size is allowed: the cursor is then at the end, and the first
        // read reports the missing data.
        if (position > data.size()) {
            FPosition = data.size();
            Fail("unexpected end of data: nothing at byte " + std::to_string(position), data.size());
        }
    }

    std::size_t Position() const { return FPosition; }
    // Cannot wrap around, because FPosition never exceeds the size: the constructor checks it and
    // each read checks the count before moving on.
    std::size_t Remaining() const { return FData.size() - FPosition; }
    bool AtEnd() const { return FPosition == FData.size(); }

    [[noreturn]] void Fail(const std::string& message, std::size_t offset) const { throw FormError(message, offset); }

    // Compares count with what is left instead of adding it to the position, so a huge count
    // cannot overflow the test.
    void Need(std::size_t count, const char* what) const
    {
        if (Remaining() < count) {
            Fail(std::string("unexpected end of data in ") + what + " (needs " + std::to_string(count) + " bytes, "
                    + std::to_string(Remaining()) + " left)",
                FPosition);
        }
    }

    // Leaves the position alone. The list loops use it to test for the closing zero, and a byte
    // that is not zero stays in place for the method that reads the next element.
    std::uint8_t Peek(const char* what) const
    {
        Need(1, what);
        return ByteAt(FData, FPosition);
    }

    std::uint8_t Byte(const char* what)
    {
        Need(1, what);
        return ByteAt(FData, FPosition++);
    }

    // Puts the value together from the low byte up, so the bytes 34 12 give 0x1234 whatever the
    // byte order of the host. The size must be at most 8, or the shift would exceed the 64-bit
    // value. Signed types are made by the caller, which casts the result to the stored width.
    std::uint64_t Unsigned(std::size_t size, const char* what)
    {
        Need(size, what);
        std::uint64_t value = 0;
        for (std::size_t i = 0; i < size; ++i)
            value |= std::uint64_t(ByteAt(FData, FPosition + i)) << (8 * i);
        FPosition += size;
        return value;
    }

    // Reads count bytes after checking that they are there; lengthOffset is
    // where the length came from, so a length that runs past the end is
    // reported at the length itself.
    std::span<const std::byte> Bytes(std::uint64_t count, const char* what, std::size_t lengthOffset)
    {
        // The comparison is made in 64 bits, before count is narrowed to std::size_t, so the casts
        // below cannot cut off a length that was too large.
        if (count > Remaining()) {
            Fail(std::string("length ") + std::to_string(count) + " of " + what + " runs past the end of the data ("
                    + std::to_string(Remaining()) + " bytes left)",
                lengthOffset);
        }
        const auto bytes = FData.subspan(FPosition, std::size_t(count));
        FPosition += std::size_t(count);
        return bytes;
    }

    // One length byte, then that many bytes with no terminator, so the text has 0 to 255 bytes.
    // They are taken as they are, with no check of the encoding. An empty string is valid here;
    // callers that need a name check for it themselves.
    std::string ShortString(const char* what)
    {
        const std::size_t lengthOffset = FPosition;
        const std::uint8_t length = Byte(what);
        const auto bytes = Bytes(length, what, lengthOffset);
        return { reinterpret_cast<const char*>(bytes.data()), bytes.size() };
    }

private:
    std::span<const std::byte> FData;
    std::size_t FPosition;
};

// Parses one "TPF0"/"TPF1" stream into the model.
class BinaryParser {
public:
    // The cursor starts at the stream, not at the start of data, so the offsets it reports count
    // any resource header in front.
    BinaryParser(std::span<const std::byte> data, std::size_t start, ValueNumbering numbering)
        : FCursor(data, start)
        , FNumbering(numbering)
    {
    }

    StoredObject ReadStream()
    {
        const std::size_t start = FCursor.Position();
        FCursor.Need(kSignatureSize, "the signature");
        const std::string signature
            = std::string(reinterpret_cast<const char*>(FCursor.Bytes(kSignatureSize, "the signature", start).data()),
                kSignatureSize);
        // This signature overrides the numbering the caller asked for and switches to class names
        // stored as typed string values. Both must be set before the root is read, since the two
        // kinds of stream differ from the first byte of the component on.
        if (signature == "TPF1") {
            FQualifiedClassNames = true;
            FNumbering = ValueNumbering::FreePascal;
        } else if (signature != "TPF0") {
            FCursor.Fail("no form signature: expected \"TPF0\"", start);
        }
        StoredObject root = ReadComponent(0);
        // The data must end with the stream. For a 32-bit resource file the caller has already cut
        // the span at the end of the entry's data, so further entries do not count as leftovers.
        if (!FCursor.AtEnd())
            FCursor.Fail("unexpected bytes after the end of the root component", FCursor.Position());
        return root;
    }

private:
    // Recursion follows the data, so this limit keeps a deeply nested stream from exhausting the
    // stack. Depths 0 to 63 pass and 64 fails. Components, lists and collections draw on the same
    // count.
    void CheckDepth(std::size_t depth, std::size_t offset) const
    {
        if (depth >= kMaxNesting)
            FCursor.Fail("nesting deeper than " + std::to_string(kMaxNesting) + " levels", offset);
    }

    // Reads, in this order, an optional prefix, the class name, the component name, the properties
    // up to a zero byte and the children up to another zero byte. The depth is checked before
    // anything is read, so the error points at the start of the component that is too deep.
    StoredObject ReadComponent(std::size_t depth)
    {
        CheckDepth(depth, FCursor.Position());
        StoredObject object;
        const std::uint8_t first = FCursor.Peek("a component header");
        // The first byte is either a prefix or already the start of the class name; the mark bits
        // decide which, so it is only peeked at until that is known.
        if ((first & kPrefixMark) == kPrefixMark) {
            const std::size_t prefixOffset = FCursor.Position();
            const std::uint8_t flags = FCursor.Byte("a component prefix") & 0x0F;
            if ((flags & ~kKnownFlags) != 0)
                FCursor.Fail("unknown component flags in prefix " + Hex(0xF0 | flags), prefixOffset);
            object.IsInherited = (flags & kFlagInherited) != 0;
            object.IsInline = (flags & kFlagInline) != 0;
            // The child position comes straight after the prefix byte and must be taken before the
            // class name, or its bytes would be read as the name.
            if ((flags & kFlagChildPos) != 0)
                object.ChildPos = ReadIndex("a child position");
        }
        const std::size_t classOffset = FCursor.Position();
        object.ClassName = FQualifiedClassNames ? ReadQualifiedClassName() : FCursor.ShortString("a class name");
        if (!IsClassName(object.ClassName))
            FCursor.Fail("class name is not an identifier", classOffset);
        const std::size_t nameOffset = FCursor.Position();
        object.Name = FCursor.ShortString("a component name");
        // A component may be stored without a name, so only a name that is present has to be an
        // identifier.
        if (!object.Name.empty() && !IsIdentifier(object.Name))
            FCursor.Fail("component name is not an identifier", nameOffset);
        object.Properties = ReadProperties(depth, "the property list");
        // A child starts with a prefix or with its class name, neither of which may begin with
        // zero, so a zero byte can only be the end of the list.
        while (FCursor.Peek("the child list") != 0)
            object.Children.push_back(ReadComponent(depth + 1));
        FCursor.Byte("the child list");
        return object;
    }

    // The class name carries a value type here: 0x06 is followed by a one-byte length, 0x0C by a
    // four-byte length. Other types are refused.
    std::string ReadQualifiedClassName()
    {
        const std::size_t typeOffset = FCursor.Position();
        const std::uint8_t type = FCursor.Byte("a class name");
        if (type == 0x06)
            return FCursor.ShortString("a class name");
        if (type == 0x0C) {
            // Taken before the length is read, so that a length running past the end is reported
            // where it is stored.
            const std::size_t lengthOffset = FCursor.Position();
            const auto bytes = FCursor.Bytes(FCursor.Unsigned(4, "a class name"), "a class name", lengthOffset);
            return { reinterpret_cast<const char*>(bytes.data()), bytes.size() };
        }
        FCursor.Fail("class name must be a string value, found type " + Hex(type), typeOffset);
    }

    // Accepts a plain identifier or two parts around a slash, as in "Unit1/TForm1", where each
    // part must be an identifier. Only the first slash splits the name. The same test serves both
    // signatures.
    static bool IsClassName(std::string_view name)
    {
        const std::size_t slash = name.find('/');
        if (slash == std::string_view::npos)
            return IsIdentifier(name);
        return IsIdentifier(name.substr(0, slash)) && IsIdentifier(name.substr(slash + 1));
    }

    // Properties until the zero byte that ends the list (a name is never empty).
    std::vector<StoredProperty> ReadProperties(std::size_t depth, const char* list)
    {
        std::vector<StoredProperty> properties;
        while (FCursor.Peek(list) != 0) {
            const std::size_t nameOffset = FCursor.Position();
            StoredProperty property;
            property.Name = FCursor.ShortString("a property name");
            // A path rather than a single identifier, because a stored property can belong to a
            // sub-object, as in "Font.Name".
            if (!IsIdentifierPath(property.Name))
                FCursor.Fail("property name is not an identifier path", nameOffset);
            // Values sit one level below their component: a list in a property of the root is
            // checked at depth 1.
            property.Value = ReadValue(depth + 1);
            properties.push_back(std::move(property));
        }
        FCursor.Byte(list);
        return properties;
    }

    // Reads a type code and an integer of that width, and returns the width with the number so
    // that the model keeps how it was stored. The cast to the signed type extends the sign: the
    // bytes 02 FF give -1.
    StoredIndex ReadIndex(const char* what)
    {
        const std::size_t typeOffset = FCursor.Position();
        const std::uint8_t code = FCursor.Byte(what);
        switch (code) {
        case 0x02:
            return { std::int8_t(FCursor.Unsigned(1, what)), ValueType::Int8 };
        case 0x03:
            return { std::int16_t(FCursor.Unsigned(2, what)), ValueType::Int16 };
        case 0x04:
            return { std::int32_t(FCursor.Unsigned(4, what)), ValueType::Int32 };
        default:
            FCursor.Fail(
                std::string(what) + " must be an 8, 16 or 32-bit integer, found type " + Hex(code), typeOffset);
        }
    }

    // Codes 0 to 20 mean the same in both numberings and are cast directly, so those enumerators
    // of ValueType must keep their stored codes as values. Above that the numberings part: 21 is a
    // Double for Delphi but a UString for Free Pascal, whose Double is 23.
    ValueType TypeOfCode(std::uint8_t code, std::size_t offset) const
    {
        if (code <= 20)
            return static_cast<ValueType>(code);
        if (FNumbering == ValueNumbering::Delphi) {
            if (code == 21)
                return ValueType::Double;
            if (code == 22 || code == 23)
                FCursor.Fail("value type " + Hex(code) + " exists only in Free Pascal streams", offset);
        } else {
            if (code == 21)
                return ValueType::UString;
            if (code == 22)
                return ValueType::QWord;
            if (code == 23)
                return ValueType::Double;
        }
        FCursor.Fail("unknown value type " + Hex(code), offset);
    }

    std::string LongString(const char* what)
    {
        const std::size_t lengthOffset = FCursor.Position();
        const auto bytes = FCursor.Bytes(FCursor.Unsigned(4, what), what, lengthOffset);
        return { reinterpret_cast<const char*>(bytes.data()), bytes.size() };
    }

    // The stored length counts 16-bit units, not bytes. Doubling it cannot overflow, since a
    // four-byte count is doubled in 64 bits. Surrogate pairs are not checked.
    std::u16string WideString(const char* what)
    {
        const std::size_t lengthOffset = FCursor.Position();
        const std::uint64_t count = FCursor.Unsigned(4, what);
        const auto bytes = FCursor.Bytes(count * 2, what, lengthOffset);
        // Allocated only after Bytes has confirmed the data is there, so a false count cannot ask
        // for more memory than the input backs up.
        std::u16string units(std::size_t(count), u'\0');
        for (std::size_t i = 0; i < units.size(); ++i)
            units[i] = char16_t(ByteAt(bytes, 2 * i) | (ByteAt(bytes, 2 * i + 1) << 8));
        return units;
    }

    // Reads one type byte and the data that belongs to it. The depth matters only to lists and
    // collections, the two kinds that can hold further values.
    StoredValue ReadValue(std::size_t depth)
    {
        const std::size_t typeOffset = FCursor.Position();
        const ValueType type = TypeOfCode(FCursor.Byte("a value type"), typeOffset);
        StoredValue value;
        value.Type = type;
        switch (type) {
        // For these the type is the whole value: no bytes follow, and Data keeps its initial
        // state.
        case ValueType::Null:
        case ValueType::False:
        case ValueType::True:
        case ValueType::Nil:
            break;
        case ValueType::List: {
            CheckDepth(depth, typeOffset);
            std::vector<StoredValue> items;
            // A type byte of zero closes the list, so an item can never have type code 0.
            while (FCursor.Peek("a list") != 0)
                items.push_back(ReadValue(depth + 1));
            FCursor.Byte("a list");
            value.Data = std::move(items);
            break;
        }
        case ValueType::Int8:
            // The inner cast gives the byte its sign before it is widened: 0xFE becomes -2, where
            // widening it directly would give 254.
            value.Data = std::int64_t(std::int8_t(FCursor.Unsigned(1, "an 8-bit integer")));
            break;
        case ValueType::Int16:
            value.Data = std::int64_t(std::int16_t(FCursor.Unsigned(2, "a 16-bit integer")));
            break;
        case ValueType::Int32:
            value.Data = std::int64_t(std::int32_t(FCursor.Unsigned(4, "a 32-bit integer")));
            break;
        case ValueType::Int64:
            value.Data = std::int64_t(FCursor.Unsigned(8, "a 64-bit integer"));
            break;
        case ValueType::QWord:
            // Kept unsigned, so that values above the signed 64-bit maximum survive.
            value.Data = FCursor.Unsigned(8, "an unsigned 64-bit integer");
            break;
        case ValueType::Currency:
            // Kept as the stored integer; no scaling or conversion to a float is done, so no
            // digits are lost.
            value.Data = std::int64_t(FCursor.Unsigned(8, "a currency value"));
            break;
        case ValueType::Extended: {
            Extended80 extended;
            const auto bytes = FCursor.Bytes(extended.Bytes.size(), "an extended float", FCursor.Position());
            // The bytes are copied as they stand, so the full precision survives on hosts whose
            // long double has another format.
            std::memcpy(extended.Bytes.data(), bytes.data(), bytes.size());
            value.Data = extended;
            break;
        }
        case ValueType::Single:
            // Unsigned has already put the bytes in the host's order, so the bits can be taken
            // over as a float directly.
            value.Data = std::bit_cast<float>(std::uint32_t(FCursor.Unsigned(4, "a single float")));
            break;
        case ValueType::Double:
            value.Data = std::bit_cast<double>(FCursor.Unsigned(8, "a double float"));
            break;
        case ValueType::Date:
            value.Data = std::bit_cast<double>(FCursor.Unsigned(8, "a date"));
            break;
        case ValueType::String:
            value.Data = FCursor.ShortString("a string");
            break;
        case ValueType::LString:
            value.Data = LongString("a long string");
            break;
        case ValueType::UTF8String: {
            const std::size_t lengthOffset = FCursor.Position();
            std::string text = LongString("a UTF-8 string");
            // Decoding serves only as a test here; the model keeps the original UTF-8 bytes.
            if (!DecodeUtf8(text))
                FCursor.Fail("UTF-8 string holds malformed UTF-8", lengthOffset);
            value.Data = std::move(text);
            break;
        }
        // Both are stored alike, and value.Type still tells them apart.
        case ValueType::WString:
        case ValueType::UString:
            value.Data = WideString("a wide string");
            break;
        case ValueType::Ident: {
            const std::size_t nameOffset = FCursor.Position();
            std::string name = FCursor.ShortString("an identifier");
            if (!IsIdentifierPath(name))
                FCursor.Fail("identifier value is not an identifier path", nameOffset);
            value.Data = std::move(name);
            break;
        }
        case ValueType::Binary: {
            const std::size_t lengthOffset = FCursor.Position();
            const auto bytes = FCursor.Bytes(FCursor.Unsigned(4, "binary data"), "binary data", lengthOffset);
            value.Data = std::vector<std::byte>(bytes.begin(), bytes.end());
            break;
        }
        case ValueType::Set: {
            std::vector<std::string> elements;
            while (true) {
                const std::size_t nameOffset = FCursor.Position();
                std::string element = FCursor.ShortString("a set element");
                // An empty name, a single zero byte, closes the set. An empty set is therefore
                // just that byte.
                if (element.empty())
                    break;
                if (!IsIdentifier(element))
                    FCursor.Fail("set element is not an identifier", nameOffset);
                elements.push_back(std::move(element));
            }
            value.Data = std::move(elements);
            break;
        }
        case ValueType::Collection: {
            // Checked once for the whole collection, before any item; the items' values are
            // checked at their own, deeper level.
            CheckDepth(depth, typeOffset);
            std::vector<StoredItem> items;
            while (true) {
                const std::uint8_t next = FCursor.Peek("a collection");
                if (next == 0)
                    break;
                StoredItem item;
                // The order number is optional and shows itself by an integer type code. ReadIndex
                // consumes that code itself, which is why the byte has only been peeked at.
                if (next == 0x02 || next == 0x03 || next == 0x04)
                    item.Order = ReadIndex("a collection item order");
                const std::size_t startOffset = FCursor.Position();
                if (FCursor.Byte("a collection item") != kItemStart)
                    FCursor.Fail("collection item does not start with " + Hex(kItemStart), startOffset);
                // This consumes the zero that ends the item's properties. The zero that ends the
                // collection is a separate one, so after the last item two zeros follow each
                // other.
                item.Properties = ReadProperties(depth + 1, "a collection item");
                items.push_back(std::move(item));
            }
            FCursor.Byte("a collection");
            value.Data = std::move(items);
            break;
        }
        }
        return value;
    }

    ByteCursor FCursor;
    // The caller's choice holds for "TPF0" only; ReadStream replaces it for "TPF1" before any
    // value is read.
    ValueNumbering FNumbering;
    bool FQualifiedClassNames = false;
};

// Reads a type or name field: either the marker FF FF and a 16-bit ordinal, or UTF-16 text up to a
// zero unit. FF FF 0A 00 gives "#10".
std::string Res32Name(ByteCursor& cursor, const char* what)
{
    if (cursor.Peek(what) == 0xFF) {
        const std::uint64_t marker = cursor.Unsigned(2, what);
        // A first byte of FF announces the marker, so both bytes must be FF. The cursor has passed
        // them by now, hence the step back of two in the reported offset.
        if (marker != 0xFFFF)
            cursor.Fail(std::string("malformed ") + what, cursor.Position() - 2);
        std::string number = "#";
        number += std::to_string(cursor.Unsigned(2, what));
        return number;
    }
    std::string name;
    while (true) {
        const std::uint64_t unit = cursor.Unsigned(2, what);
        if (unit == 0)
            return name;
        // Characters outside ASCII become '?', one for each 16-bit unit, so such a name is only
        // good for display.
        name.push_back(unit < 0x80 ? char(unit) : '?');
    }
}

// Skips the empty opening entry and examines the one after it, which must be RCDATA. Entries
// further on are not looked at.
BinaryFormLocation LocateRes32(std::span<const std::byte> data)
{
    ByteCursor(data, 0).Need(kRes32EmptyHeaderSize, "the empty entry that opens a 32-bit resource file");
    ByteCursor cursor(data, kRes32EmptyHeaderSize);
    const std::size_t entry = cursor.Position();
    const std::uint64_t dataSize = cursor.Unsigned(4, "the resource entry header");
    const std::uint64_t headerSize = cursor.Unsigned(4, "the resource entry header");
    const std::size_t typeOffset = cursor.Position();
    const std::string type = Res32Name(cursor, "the resource type");
    if (type != kRcDataNumber)
        cursor.Fail("resource is not of type RCDATA", typeOffset);
    std::string name = Res32Name(cursor, "the resource name");
    // The header must cover at least the fields just read and must end within the file. This has
    // to come before the data size test, whose subtraction could otherwise wrap around. In a
    // 200-byte file with the entry at 32 and a 40-byte header, up to 128 bytes of data fit, and
    // the stream starts at 72.
    if (headerSize < cursor.Position() - entry || headerSize > data.size() - entry)
        cursor.Fail("resource header size " + std::to_string(headerSize) + " does not fit the file", entry + 4);
    if (dataSize > data.size() - entry - headerSize)
        cursor.Fail("resource data size " + std::to_string(dataSize) + " runs past the end of the file", entry);
    // An ordinal name such as "#1" is returned as empty, as the 16-bit reader does.
    return { entry + std::size_t(headerSize), std::size_t(dataSize), name.starts_with('#') ? std::string() : name };
}

// Starts behind the leading 0xFF, which the caller has already tested. The bytes FF 0A 00, the
// name "TFORM1" with its zero, two bytes of flags and four of size make 3 + 7 + 2 + 4 = 16, so the
// stream starts at 16.
BinaryFormLocation LocateRes16(std::span<const std::byte> data)
{
    ByteCursor cursor(data, 1);
    const std::size_t typeOffset = cursor.Position();
    if (cursor.Unsigned(2, "the resource header") != kRcData)
        cursor.Fail("resource is not of type RCDATA", typeOffset);
    std::string name;
    // 0xFF introduces a two-byte ordinal, which is read only to get past it; the name stays empty.
    // Otherwise the name is text that ends with a zero byte.
    if (cursor.Peek("the resource name") == 0xFF) {
        cursor.Byte("the resource name");
        cursor.Unsigned(2, "the resource name");
    } else {
        while (true) {
            const char c = char(cursor.Byte("the resource name"));
            if (c == 0)
                break;
            name.push_back(c);
        }
    }
    cursor.Unsigned(2, "the resource header"); // memory flags: not checked, they change nothing here
    const std::size_t sizeOffset = cursor.Position();
    const std::uint64_t size = cursor.Unsigned(4, "the resource header");
    if (size > cursor.Remaining())
        cursor.Fail("resource size " + std::to_string(size) + " runs past the end of the file ("
                + std::to_string(cursor.Remaining()) + " bytes left)",
            sizeOffset);
    // The resource must fill the rest of the file exactly. The error points at the first byte too
    // many.
    if (size < cursor.Remaining())
        cursor.Fail("unexpected bytes after the resource data", cursor.Position() + std::size_t(size));
    return { cursor.Position(), std::size_t(size), name };
}

} // namespace

// A quick look at the opening bytes only. True does not promise that the form can be read, since
// sizes and contents are left to ReadBinaryForm.
bool LooksLikeBinaryForm(std::span<const std::byte> data)
{
    if (StartsWith(data, "TPF0") || StartsWith(data, "TPF1"))
        return true;
    if (data.size() >= 3 && ByteAt(data, 0) == 0xFF && ByteAt(data, 1) == kRcData && ByteAt(data, 2) == 0)
        return true;
    return data.size() >= sizeof kRes32Start && std::memcmp(data.data(), kRes32Start, sizeof kRes32Start) == 0;
}

BinaryFormLocation LocateBinaryForm(std::span<const std::byte> data)
{
    if (StartsWith(data, "TPF0") || StartsWith(data, "TPF1"))
        return { 0, data.size(), {} };
    // Looser than the test in LooksLikeBinaryForm: any leading 0xFF is taken for a 16-bit
    // resource, so one of another type gets an error about its type instead of a missing
    // signature.
    if (!data.empty() && ByteAt(data, 0) == 0xFF)
        return LocateRes16(data);
    if (data.size() >= sizeof kRes32Start && std::memcmp(data.data(), kRes32Start, sizeof kRes32Start) == 0)
        return LocateRes32(data);
    throw FormError("no form signature: expected \"TPF0\" or a resource header", 0);
}

StoredObject ReadBinaryForm(std::span<const std::byte> data, BinaryReadOptions options)
{
    // Throws when no form is found. The offset and size it returns have been checked against the
    // buffer, which the call to first() below depends on.
    const BinaryFormLocation location = LocateBinaryForm(data);
    // The parser sees the stream only, but offsets stay those of the whole buffer.
    BinaryParser parser(data.first(location.Offset + location.Size), location.Offset, options.Numbering);
    return parser.ReadStream();
}

} // namespace forms
