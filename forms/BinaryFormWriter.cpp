// SPDX-License-Identifier: MIT

#include "forms/BinaryFormWriter.h"

#include "forms/BinaryFormatInternal.h"
#include "forms/FormError.h"

#include <bit>
#include <cstring>
#include <limits>

namespace forms {

namespace {

using namespace binary;

// Turns a tree of stored objects into the bytes of a binary form stream, optionally behind a
// 16-bit resource header. WriteBinaryForm picks the stream mark and the value numbering, then
// hands the root to one BinaryEmitter, whose Component, Properties and Value methods call each
// other down the tree and append to a single buffer. Nothing is patched afterwards, so each length
// goes out before its data and each nested run is closed by a zero byte. That zero is why empty
// names and nulls in lists raise FormError. An exception discards the partial buffer.
constexpr std::size_t kShortStringMax = 255;
// A class name's length byte must stay below 0xF0, or a reader takes it for
// the prefix that carries the component flags.
constexpr std::size_t kClassNameMax = 0xEF;
constexpr std::uint16_t kResourceMemoryFlags = 0x1030;

// Tells Value where its output lands, because a Null is legal as a property's value but not inside
// a list.
enum class Place { Property, ListItem };

// Guards against a tree whose type tag and variant content disagree: the mismatch becomes a
// FormError that names the type instead of a std::bad_variant_access.
template <typename T> const T& PayloadOf(const StoredValue& value)
{
    if (const T* payload = std::get_if<T>(&value.Data))
        return *payload;
    throw FormError(std::string("a value of type ") + ValueTypeName(value.Type) + " holds no matching data");
}

class BinaryEmitter {
public:
    explicit BinaryEmitter(ValueNumbering numbering)
        : FNumbering(numbering)
    {
    }

    // Hands the buffer over by move, so call it last; the emitter is not meant to be written to
    // afterwards.
    std::vector<std::byte> Take() { return std::move(FOut); }

    void Byte(std::uint8_t value) { FOut.push_back(std::byte(value)); }

    // Writes the low bytes of the value, lowest first, whatever the byte order of the host: 0x1234
    // with size 2 gives 34 12. Negative numbers arrive converted to unsigned, so -2 with size 1
    // gives FE. Higher bytes are dropped silently; the caller has to check the range.
    void Unsigned(std::uint64_t value, std::size_t size)
    {
        for (std::size_t i = 0; i < size; ++i)
            Byte(std::uint8_t(value >> (8 * i)));
    }

    void Raw(const void* data, std::size_t size)
    {
        // An empty vector may hand over a null pointer, which memcpy must not receive even for
        // zero bytes.
        if (size == 0)
            return;
        const std::size_t at = FOut.size();
        FOut.resize(at + size);
        std::memcpy(FOut.data() + at, data, size);
    }

    // Writes one length byte and then the text. The limit must not exceed 255, or the cast of the
    // size below would lose its high bits.
    void ShortString(std::string_view text, const char* what, std::size_t limit = kShortStringMax)
    {
        if (text.size() > limit)
            throw FormError(
                std::string(what) + " \"" + Excerpt(text) + "\" is longer than " + std::to_string(limit) + " bytes");
        Byte(std::uint8_t(text.size()));
        Raw(text.data(), text.size());
    }

    // Writes the four-byte count that precedes long data. The unit is the caller's: Text and
    // Binary pass bytes, Wide passes UTF-16 units.
    void Length(std::size_t size, const char* what)
    {
        if (size > std::numeric_limits<std::uint32_t>::max())
            throw FormError(std::string(what) + " is longer than 4 GB");
        Unsigned(size, 4);
    }

    void Index(const StoredIndex& index)
    {
        // Keeps the index's own type while the value fits it, so it is written back in the same
        // width. Int64 is not kept: a 5 tagged Int64 goes out as Int8. A tag that is no integer
        // type also fails IntegerFits and gets the smallest type.
        const ValueType type = IntegerFits(index.Value, index.Type) && index.Type != ValueType::Int64
            ? index.Type
            : SmallestIntegerType(index.Value);
        Integer(index.Value, type);
    }

    // Writes the type code and then the number in that width, without a range check; callers
    // settle the type with IntegerFits or SmallestIntegerType first. Any type other than the three
    // narrow ones is written as Int64.
    void Integer(std::int64_t value, ValueType type)
    {
        switch (type) {
        case ValueType::Int8:
            Byte(0x02);
            Unsigned(std::uint64_t(value), 1);
            break;
        case ValueType::Int16:
            Byte(0x03);
            Unsigned(std::uint64_t(value), 2);
            break;
        case ValueType::Int32:
            Byte(0x04);
            Unsigned(std::uint64_t(value), 4);
            break;
        default:
            Byte(0x13);
            Unsigned(std::uint64_t(value), 8);
            break;
        }
    }

    // Writes one component and, by recursion, its children: optional flag byte and position, class
    // name, name, properties with their closing zero, children, and a last zero that ends the
    // child list.
    void Component(const StoredObject& object, bool qualifiedClassNames)
    {
        const std::uint8_t flags = (object.IsInherited ? kFlagInherited : 0) | (object.ChildPos ? kFlagChildPos : 0)
            | (object.IsInline ? kFlagInline : 0);
        // The prefix byte is left out when no flag is set. An inherited component with a child
        // position gets 0xF0 | 0x01 | 0x02 = 0xF3, followed by the position as a tagged integer.
        if (flags != 0) {
            Byte(kPrefixMark | flags);
            if (object.ChildPos)
                Index(*object.ChildPos);
        }
        if (object.ClassName.empty())
            throw FormError("component \"" + Excerpt(object.Name) + "\" has no class name");
        // A qualified class name is written as a tagged string value. Its first byte is then 0x06
        // or 0x0C, which cannot be mistaken for a flag prefix, so the kClassNameMax limit is
        // needed only in the other branch.
        if (qualifiedClassNames) {
            if (object.ClassName.size() <= kShortStringMax) {
                Byte(0x06);
                ShortString(object.ClassName, "class name");
            } else {
                Byte(0x0C);
                Length(object.ClassName.size(), "class name");
                Raw(object.ClassName.data(), object.ClassName.size());
            }
        } else {
            ShortString(object.ClassName, "class name", kClassNameMax);
        }
        ShortString(object.Name, "component name");
        Properties(object.Properties);
        for (const StoredObject& child : object.Children)
            Component(child, qualifiedClassNames);
        Byte(0);
    }

    void Properties(const std::vector<StoredProperty>& properties)
    {
        for (const StoredProperty& property : properties) {
            // An empty name would be written as a lone zero length byte, the same byte that ends
            // the property list.
            if (property.Name.empty())
                throw FormError("a property has an empty name");
            ShortString(property.Name, "property name");
            Value(property.Value, Place::Property);
        }
        Byte(0);
    }

    void Text(ValueType type, std::string_view text)
    {
        // Only String has the one-byte length form. A String of 300 bytes falls through to code
        // 0x0C with the length 2C 01 00 00, while a short LString keeps its long form so that its
        // type survives.
        if (type == ValueType::String && text.size() <= kShortStringMax) {
            Byte(0x06);
            ShortString(text, "string");
            return;
        }
        Byte(type == ValueType::UTF8String ? 0x14 : 0x0C);
        Length(text.size(), "string");
        Raw(text.data(), text.size());
    }

    void Wide(ValueType type, std::u16string_view units)
    {
        // Code 0x15 means UString only in the Free Pascal numbering; Value writes it for Double in
        // the Delphi one. A UString in a Delphi stream therefore goes out under the WString code
        // 0x12.
        Byte(type == ValueType::UString && FNumbering == ValueNumbering::FreePascal ? 0x15 : 0x12);
        Length(units.size(), "wide string");
        for (char16_t unit : units)
            Unsigned(unit, 2);
    }

    // Writes the type code and then the payload, recursing for lists and, through Properties, for
    // collections. The codes are spelled out here because some of them depend on the numbering.
    void Value(const StoredValue& value, Place place)
    {
        switch (value.Type) {
        case ValueType::Null:
            if (place == Place::ListItem)
                throw FormError("a Null value cannot stand in a list, where its code ends the list");
            Byte(0x00);
            break;
        case ValueType::False:
            Byte(0x08);
            break;
        case ValueType::True:
            Byte(0x09);
            break;
        case ValueType::Nil:
            Byte(0x0D);
            break;
        case ValueType::Int8:
        case ValueType::Int16:
        case ValueType::Int32:
        case ValueType::Int64: {
            const std::int64_t number = PayloadOf<std::int64_t>(value);
            // A number that has outgrown its tag is widened rather than cut: 200 tagged Int8 is
            // written as Int16.
            Integer(number, IntegerFits(number, value.Type) ? value.Type : SmallestIntegerType(number));
            break;
        }
        case ValueType::QWord: {
            const std::uint64_t number = PayloadOf<std::uint64_t>(value);
            if (FNumbering == ValueNumbering::FreePascal) {
                Byte(0x16);
                // Without a QWord code in the Delphi numbering, the value is written as a signed
                // integer of the smallest type. That works up to 2^63 - 1; anything larger raises
                // an error rather than turning negative.
                Unsigned(number, 8);
            } else if (number <= std::uint64_t(std::numeric_limits<std::int64_t>::max())) {
                Integer(std::int64_t(number), SmallestIntegerType(std::int64_t(number)));
            } else {
                throw FormError("unsigned value " + std::to_string(number) + " does not fit a Delphi stream");
            }
            break;
        }
        case ValueType::Currency:
            Byte(0x10);
            Unsigned(std::uint64_t(PayloadOf<std::int64_t>(value)), 8);
            break;
        case ValueType::Extended: {
            const Extended80& extended = PayloadOf<Extended80>(value);
            Byte(0x05);
            Raw(extended.Bytes.data(), extended.Bytes.size());
            break;
        }
        case ValueType::Single:
            Byte(0x0F);
            // bit_cast keeps the exact bit pattern, including the sign of zero and the payload of
            // a NaN.
            Unsigned(std::bit_cast<std::uint32_t>(PayloadOf<float>(value)), 4);
            break;
        case ValueType::Double:
            Byte(FNumbering == ValueNumbering::FreePascal ? 0x17 : 0x15);
            Unsigned(std::bit_cast<std::uint64_t>(PayloadOf<double>(value)), 8);
            break;
        case ValueType::Date:
            Byte(0x11);
            Unsigned(std::bit_cast<std::uint64_t>(PayloadOf<double>(value)), 8);
            break;
        case ValueType::String:
        case ValueType::LString:
        case ValueType::UTF8String:
            Text(value.Type, PayloadOf<std::string>(value));
            break;
        case ValueType::WString:
        case ValueType::UString:
            Wide(value.Type, PayloadOf<std::u16string>(value));
            break;
        case ValueType::Ident: {
            const std::string& name = PayloadOf<std::string>(value);
            if (name.empty())
                throw FormError("an identifier value is empty");
            Byte(0x07);
            ShortString(name, "identifier");
            break;
        }
        case ValueType::Binary: {
            const auto& bytes = PayloadOf<std::vector<std::byte>>(value);
            Byte(0x0A);
            Length(bytes.size(), "binary data");
            Raw(bytes.data(), bytes.size());
            break;
        }
        case ValueType::Set:
            Byte(0x0B);
            for (const std::string& element : PayloadOf<std::vector<std::string>>(value)) {
                // A zero length byte closes the set, so an empty element would end it early.
                if (element.empty())
                    throw FormError("a set element has an empty name");
                ShortString(element, "set element");
            }
            Byte(0);
            break;
        case ValueType::List:
            Byte(0x01);
            for (const StoredValue& item : PayloadOf<std::vector<StoredValue>>(value))
                Value(item, Place::ListItem);
            Byte(0);
            break;
        case ValueType::Collection:
            Byte(0x0E);
            for (const StoredItem& item : PayloadOf<std::vector<StoredItem>>(value)) {
                // The optional index comes before the item mark. Its type code (0x02, 0x03, 0x04
                // or 0x13) differs from both kItemStart and the closing zero, so the three cases
                // can be told apart by one byte.
                if (item.Order)
                    Index(*item.Order);
                Byte(kItemStart);
                Properties(item.Properties);
            }
            Byte(0);
            break;
        }
    }

private:
    ValueNumbering FNumbering;
    std::vector<std::byte> FOut;
};

// Searches the whole tree, since a single slash in a nested class name changes the format of the
// entire stream.
bool HasQualifiedClassName(const StoredObject& object)
{
    if (object.ClassName.find('/') != std::string::npos)
        return true;
    for (const StoredObject& child : object.Children) {
        if (HasQualifiedClassName(child))
            return true;
    }
    return false;
}

void WriteResourceHeader(BinaryEmitter& out, const std::string& name, std::size_t size)
{
    // A first byte of 0xFF is the mark of a numbered entry, as written for the type below, and an
    // embedded zero would end the name early.
    if (name.empty() || static_cast<unsigned char>(name.front()) == 0xFF || name.find('\0') != std::string::npos)
        throw FormError("resource name \"" + Excerpt(name) + "\" cannot be written in a resource header");
    // 0xFF announces a numeric resource type instead of a type name. The header takes 10 bytes
    // plus the name, so 16 for a name of six characters.
    out.Byte(0xFF);
    out.Unsigned(kRcData, 2);
    out.Raw(name.data(), name.size());
    out.Byte(0);
    out.Unsigned(kResourceMemoryFlags, 2);
    out.Length(size, "form stream");
}

} // namespace

std::vector<std::byte> WriteBinaryForm(const StoredObject& root, const BinaryWriteOptions& options)
{
    // Unit-qualified class names exist only in Free Pascal's "TPF1" streams,
    // which always use its numbering of the value types.
    const bool qualified = HasQualifiedClassName(root);
    BinaryEmitter stream(qualified ? ValueNumbering::FreePascal : options.Numbering);
    stream.Raw(qualified ? "TPF1" : "TPF0", 4);
    stream.Component(root, qualified);
    std::vector<std::byte> bytes = stream.Take();
    if (!options.ResourceName)
        return bytes;
    // The stream is finished first because the header has to state its size. This second emitter
    // writes only raw bytes and plain numbers, so its numbering has no effect.
    BinaryEmitter file(options.Numbering);
    WriteResourceHeader(file, *options.ResourceName, bytes.size());
    file.Raw(bytes.data(), bytes.size());
    return file.Take();
}

} // namespace forms
