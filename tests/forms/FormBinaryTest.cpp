// SPDX-License-Identifier: MIT

#include "forms/BinaryFormReader.h"
#include "forms/BinaryFormWriter.h"
#include "forms/FormError.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::byte>;

// Builds byte strings from a mix of numbers and text pieces.
struct Piece {
    // Both constructors are implicit, so a braced list may mix numbers, character literals and
    // text. A number becomes one byte and keeps only its low eight bits, so wider values have to
    // be spelled out low byte first: 473 (0x01D9) is given as 0xD9, 0x01.
    Piece(int value)
        : Data { std::byte(value) }
    {
    }
    // Copies the text up to its terminating zero and adds neither a length nor a terminator.
    // Callers write length bytes themselves, and a zero byte has to be given as a number.
    Piece(const char* text)
    {
        for (const char* c = text; *c; ++c)
            Data.push_back(std::byte(*c));
    }
    Bytes Data;
};

// Joins the pieces in order with nothing between them: Make({ 5, "Form1" }) gives six bytes, the
// length and the five letters.
Bytes Make(std::initializer_list<Piece> pieces)
{
    Bytes bytes;
    for (const Piece& piece : pieces)
        bytes.insert(bytes.end(), piece.Data.begin(), piece.Data.end());
    return bytes;
}

Bytes operator+(Bytes a, const Bytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// "TPF0", a root TForm1 named Form1 holding the given property bytes, no children.
Bytes FormWith(const Bytes& properties)
{
    // The signature and the two counted names take 4 + 1 + 6 + 1 + 5 = 17 bytes, so the properties
    // start at offset 17; the damaged cases below count on this. The two closing zeros end the
    // property list and the child list.
    return Make({ "TPF0", 6, "TForm1", 5, "Form1" }) + properties + Make({ 0, 0 });
}

// The tree that matches FormWith: the same class and name, one property, no children. The names
// here and there must stay the same, or the comparisons between tree and bytes fail.
forms::StoredObject RootWith(std::string name, forms::StoredValue value)
{
    forms::StoredObject root;
    root.ClassName = "TForm1";
    root.Name = "Form1";
    root.Properties.push_back({ std::move(name), std::move(value) });
    return root;
}

std::vector<std::byte> Repeat(std::size_t count, int value)
{
    return std::vector<std::byte>(count, std::byte(value));
}

struct EncodingCase {
    const char* name;
    // The type is part of the value, so an Int16 holding 5 and an Int8 holding 5 are different
    // cases with different bytes.
    forms::StoredValue value;
    Bytes encoded; // the value's bytes after the property name
};

// Values written by the writer must give exactly the bytes Delphi writes,
// and read back to the same value.
TEST(BinaryFormEncoding, WritesDelphiBytesAndReadsThemBack)
{
    // Ten bytes: a length of 6, then six bytes that start with "BM". The ImagesData case puts the
    // length of the whole block, 10, in front of this inner length, so both appear in the expected
    // bytes.
    std::vector<std::byte> bitmap = Make({ 6, 0, 0, 0, "BM", 6, 0, 0, 0 });
    // One character more than a one-byte length can count, which makes Text choose the form with a
    // four-byte length (0x0C) instead of 0x06.
    const std::string long256(256, 'x');
    // Numbers are stored low byte first, and Integer takes the narrowest type that fits: 127 still
    // goes into one byte, while -129 needs two and becomes 0x7F, 0xFF. The Extended case can be
    // checked by hand: 9999 is 0x270F, fourteen bits, which shifted to the top of the mantissa
    // gives 0x9C3C followed by zeros; the exponent is 16383 + 13 = 0x400C.
    const EncodingCase cases[] = {
        { "NegativeInt8", forms::StoredValue::Integer(-11), Make({ 0x02, 0xF5 }) },
        { "Int16", forms::StoredValue::Integer(473), Make({ 0x03, 0xD9, 0x01 }) },
        { "Int16Width", forms::StoredValue::Integer(460), Make({ 0x03, 0xCC, 0x01 }) },
        { "Int8Top", forms::StoredValue::Integer(127), Make({ 0x02, 0x7F }) },
        { "Int16Bottom", forms::StoredValue::Integer(-129), Make({ 0x03, 0x7F, 0xFF }) },
        { "Int32", forms::StoredValue::Integer(70000), Make({ 0x04, 0x70, 0x11, 0x01, 0x00 }) },
        { "Int64", forms::StoredValue::Integer(std::int64_t(1) << 40), Make({ 0x13, 0, 0, 0, 0, 0, 1, 0, 0 }) },
        { "True", forms::StoredValue::Boolean(true), Make({ 0x09 }) },
        { "False", forms::StoredValue::Boolean(false), Make({ 0x08 }) },
        { "Nil", forms::StoredValue::Nil(), Make({ 0x0D }) },
        { "Ident", forms::StoredValue::Identifier("clBtnFace"), Make({ 0x07, 9, "clBtnFace" }) },
        { "Set", forms::StoredValue::SetOf({ "biSystemMenu", "biMinimize" }),
            Make({ 0x0B, 12, "biSystemMenu", 10, "biMinimize", 0 }) },
        { "EmptySet", forms::StoredValue::SetOf({}), Make({ 0x0B, 0 }) },
        { "String", forms::StoredValue::Text("Form1"), Make({ 0x06, 5, "Form1" }) },
        { "EmptyString", forms::StoredValue::Text(""), Make({ 0x06, 0 }) },
        { "LongString", forms::StoredValue::Text(long256),
            Make({ 0x0C, 0x00, 0x01, 0, 0 }) + Bytes(256, std::byte('x')) },
        { "WideString", forms::StoredValue::WideText(u"a\u2026"), Make({ 0x12, 2, 0, 0, 0, 'a', 0, 0x26, 0x20 }) },
        // A bitmap property's data: the 4-byte length of the BMP, then the BMP.
        { "ImagesData", forms::StoredValue::Bytes(bitmap), Make({ 0x0A, 10, 0, 0, 0, 6, 0, 0, 0, "BM", 6, 0, 0, 0 }) },
        { "List", forms::StoredValue::ListOf({ forms::StoredValue::Text("1:1"), forms::StoredValue::Integer(2) }),
            Make({ 0x01, 0x06, 3, "1:1", 0x02, 2, 0 }) },
        { "Collection",
            forms::StoredValue::CollectionOf({ { {}, { { "Width", forms::StoredValue::Integer(300) } } }, { {}, {} } }),
            Make({ 0x0E, 0x01, 5, "Width", 0x03, 0x2C, 0x01, 0x00, 0x01, 0x00, 0x00 }) },
        { "CollectionWithOrder",
            forms::StoredValue::CollectionOf({ { forms::StoredIndex { 3, forms::ValueType::Int8 }, {} } }),
            Make({ 0x0E, 0x02, 3, 0x01, 0x00, 0x00 }) },
        { "Extended", forms::StoredValue::Float(forms::Extended80::FromDouble(9999)),
            Make({ 0x05, 0, 0, 0, 0, 0, 0, 0x3C, 0x9C, 0x0C, 0x40 }) },
        { "Single", { forms::ValueType::Single, 1.5f }, Make({ 0x0F, 0, 0, 0xC0, 0x3F }) },
        { "Currency", { forms::ValueType::Currency, std::int64_t(12345) },
            Make({ 0x10, 0x39, 0x30, 0, 0, 0, 0, 0, 0 }) },
        { "Date", { forms::ValueType::Date, 2.0 }, Make({ 0x11, 0, 0, 0, 0, 0, 0, 0, 0x40 }) },
        { "Double", { forms::ValueType::Double, 2.0 }, Make({ 0x15, 0, 0, 0, 0, 0, 0, 0, 0x40 }) },
        { "UTF8String", { forms::ValueType::UTF8String, std::string("\xC3\xA9") },
            Make({ 0x14, 2, 0, 0, 0, 0xC3, 0xA9 }) },
        // Types wider than needed are kept, so a stream is written back as it was read.
        { "WideInt16Kept", { forms::ValueType::Int16, std::int64_t(5) }, Make({ 0x03, 5, 0 }) },
        { "ShortLStringKept", { forms::ValueType::LString, std::string("ab") }, Make({ 0x0C, 2, 0, 0, 0, "ab" }) },
        { "NullProperty", {}, Make({ 0x00 }) },
    };
    for (const EncodingCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The value sits behind the counted name "Prop" in an otherwise fixed form, so a mismatch
        // can only come from the value's own encoding.
        const Bytes expected = FormWith(Make({ 4, "Prop" }) + c.encoded);
        const forms::StoredObject root = RootWith("Prop", c.value);
        // Each direction is checked against the table rather than against the other, so an error
        // made alike by writer and reader does not cancel out.
        EXPECT_EQ(forms::WriteBinaryForm(root), expected);
        EXPECT_EQ(forms::ReadBinaryForm(expected), root);
    }
}

// Only writing is checked, because the tree does not survive the round trip: a QWord of 5 goes out
// as 0x02, 5, which reads back as an Int8.
TEST(BinaryFormEncoding, WriterWidensValuesTheirTypeCannotHold)
{
    struct WideningCase {
        const char* name;
        forms::StoredValue value;
        Bytes encoded;
    };
    // 473 does not fit Int8 and moves up to the two-byte code 0x03; 256 characters move from the
    // one-byte length to the four-byte one. The last two types have no code in Delphi's numbering,
    // so the number is written as the narrowest signed integer and the text as a wide string
    // (0x12), whose count is in UTF-16 units.
    const std::vector<WideningCase> cases = {
        { "Int8TooSmall", { forms::ValueType::Int8, std::int64_t(473) }, Make({ 0x03, 0xD9, 0x01 }) },
        { "StringTooLong", { forms::ValueType::String, std::string(256, 'x') },
            Make({ 0x0C, 0x00, 0x01, 0, 0 }) + Bytes(256, std::byte('x')) },
        { "QWordInDelphiStream", { forms::ValueType::QWord, std::uint64_t(5) }, Make({ 0x02, 5 }) },
        { "UStringInDelphiStream", { forms::ValueType::UString, std::u16string(u"a") },
            Make({ 0x12, 1, 0, 0, 0, 'a', 0 }) },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(forms::WriteBinaryForm(RootWith("Prop", c.value)), FormWith(Make({ 4, "Prop" }) + c.encoded));
    }
}

TEST(BinaryFormEncoding, ComponentHeadersCarryFlagsAndChildPosition)
{
    forms::StoredObject root;
    root.ClassName = "TForm2";
    root.Name = "Form2";
    root.IsInherited = true;
    forms::StoredObject label;
    label.ClassName = "TLabel";
    label.Name = "Label1";
    // The position carries its integer type as well as its number, so that the same width is
    // written back: here 0x02, 0x00.
    label.ChildPos = forms::StoredIndex { 0, forms::ValueType::Int8 };
    forms::StoredObject frame;
    frame.ClassName = "TFrame1";
    frame.Name = "Frame";
    frame.IsInline = true;
    forms::StoredObject moved;
    moved.ClassName = "TEdit";
    moved.Name = "E";
    moved.IsInherited = true;
    // 300 is 0x012C and needs two bytes, giving 0x03, 0x2C, 0x01 after the flag byte.
    moved.ChildPos = forms::StoredIndex { 300, forms::ValueType::Int16 };
    forms::StoredObject unnamed;
    // No name is set. An unnamed component is still valid and has a zero length byte where the
    // name would be.
    unnamed.ClassName = "TTimer";
    root.Children = { label, frame, moved, unnamed };

    // A flag byte is 0xF0 plus 1 for inherited, 2 for a child position and 4 for inline, so the
    // inherited and positioned edit gets 0xF3. It comes before the class name and is left out when
    // no flag is set, as for the timer. Each child ends with two zeros, for its properties and its
    // children; the timer has a third for its empty name. The last zero closes the root's child
    // list.
    const Bytes expected = Make({ "TPF0", 0xF1, 6, "TForm2", 5, "Form2", 0, //
        0xF2, 0x02, 0x00, 6, "TLabel", 6, "Label1", 0, 0, //
        0xF4, 7, "TFrame1", 5, "Frame", 0, 0, //
        0xF3, 0x03, 0x2C, 0x01, 5, "TEdit", 1, "E", 0, 0, //
        6, "TTimer", 0, 0, 0, //
        0 });
    EXPECT_EQ(forms::WriteBinaryForm(root), expected);
    EXPECT_EQ(forms::ReadBinaryForm(expected), root);
}

TEST(BinaryFormContainer, ResourceHeaderWrapsTheStream)
{
    const forms::StoredObject root = RootWith("Left", forms::StoredValue::Integer(473));
    const Bytes stream = forms::WriteBinaryForm(root);
    // 17 bytes of header, 5 for the counted name "Left", 3 for the Int16 and 2 closing zeros. The
    // size is asserted first because the expected resource header below contains it as a literal.
    ASSERT_EQ(stream.size(), 27u);
    const Bytes file = forms::WriteBinaryForm(root, { forms::ValueNumbering::Delphi, "TFORM1" });
    EXPECT_EQ(file, Make({ 0xFF, 0x0A, 0x00, "TFORM1", 0, 0x30, 0x10, 27, 0, 0, 0 }) + stream);

    const forms::BinaryFormLocation location = forms::LocateBinaryForm(file);
    // The stream begins after 3 bytes of type, 6 of name, its terminating zero, 2 of flags and 4
    // of size.
    EXPECT_EQ(location.Offset, 16u);
    EXPECT_EQ(location.Size, 27u);
    EXPECT_EQ(location.ResourceName, "TFORM1");
    // The reader gets the whole file with no hint about the container and has to find the stream
    // by itself.
    EXPECT_EQ(forms::ReadBinaryForm(file), root);
}

// A 32-bit .res file: the empty opening entry, then one RCDATA entry named
// "TFORM1" in UTF-16 holding the stream.
Bytes Res32File(const Bytes& stream)
{
    // The opening entry is 32 bytes long: a data size of 0, a header size of 0x20, an empty type
    // and name, and 16 further zero bytes.
    Bytes file = Make({ 0, 0, 0, 0, 0x20, 0, 0, 0, 0xFF, 0xFF, 0, 0, 0xFF, 0xFF, 0, 0 }) + Repeat(16, 0);
    // Six letters and a terminating zero, two bytes each, so 14 bytes in all.
    const Bytes nameUnits = Make({ 'T', 0, 'F', 0, 'O', 0, 'R', 0, 'M', 0, '1', 0, 0, 0 });
    // Two sizes (8), the type (4), the name (14), padding (2) and the fixed tail (16) make 44. The
    // padding is there because 8 + 4 + 14 = 26 is not a multiple of 4; a name of another length
    // may need a different amount, here and in the bytes below.
    const std::size_t headerSize = 8 + 4 + nameUnits.size() + 2 + 16; // padded to a multiple of 4
    // The data size is written as one byte and three zeros, so the stream has to be shorter than
    // 256 bytes. The streams used here have 27.
    return file + Make({ int(stream.size()), 0, 0, 0, int(headerSize), 0, 0, 0, 0xFF, 0xFF, 0x0A, 0 }) + nameUnits
        + Repeat(2, 0) + Repeat(16, 0) + stream;
}

TEST(BinaryFormContainer, ReadsTheFirstEntryOfA32BitResourceFile)
{
    const forms::StoredObject root = RootWith("Left", forms::StoredValue::Integer(473));
    const Bytes file = Res32File(forms::WriteBinaryForm(root));

    const forms::BinaryFormLocation location = forms::LocateBinaryForm(file);
    // The 32 bytes of the opening entry plus the 44 of the second entry's header: the stream
    // starts at 76.
    EXPECT_EQ(location.Offset, 32u + 8 + 4 + 14 + 2 + 16);
    EXPECT_EQ(location.ResourceName, "TFORM1");
    EXPECT_EQ(forms::ReadBinaryForm(file), root);
}

// A whole file of each kind, cut short at every length: every cut is refused,
// and the offset it names lies inside what is there (a reader that started
// or ran past the end would name a place beyond it, or read there).
TEST(BinaryFormContainer, EveryCutOfEveryContainerIsRefusedWithinTheData)
{
    const forms::StoredObject root = RootWith("Left", forms::StoredValue::Integer(473));
    const Bytes stream = forms::WriteBinaryForm(root);
    const struct {
        const char* name;
        Bytes file;
    } kinds[] = {
        { "BareStream", stream },
        { "Resource16", forms::WriteBinaryForm(root, { forms::ValueNumbering::Delphi, "TFORM1" }) },
        { "Resource32", Res32File(stream) },
    };
    for (const auto& kind : kinds) {
        // The uncut file has to be readable first; otherwise a refusal below could have a cause
        // other than the cut.
        ASSERT_EQ(forms::ReadBinaryForm(kind.file), root) << kind.name;
        // Runs from the empty file to one byte short of the whole; the full length is left out
        // because it is valid.
        for (std::size_t length = 0; length < kind.file.size(); ++length) {
            SCOPED_TRACE(std::string(kind.name) + " cut to " + std::to_string(length) + " bytes");
            // A copy of exactly that size, so that a read past its end is one
            // the sanitizers see.
            const Bytes cut(kind.file.begin(), kind.file.begin() + std::ptrdiff_t(length));
            try {
                forms::ReadBinaryForm(cut);
                // Records the failure without leaving the test, so that the remaining lengths are
                // still tried.
                ADD_FAILURE() << "a cut file was accepted";
            } catch (const forms::FormError& error) {
                // Stops the test when there is no offset, since the next line dereferences it.
                ASSERT_TRUE(error.Offset().has_value()) << error.what();
                // An offset equal to the length is allowed: it is where the next byte was expected
                // when the data ran out, as in the SignatureOnly case below, which reports 4 for
                // four bytes.
                EXPECT_LE(*error.Offset(), length) << error.what();
            }
        }
    }
}

TEST(BinaryFormNumbering, FreePascalCodesNeedTheFreePascalNumbering)
{
    // The same code 0x15 that stands for a double in a Delphi stream is a UTF-16 string here: a
    // four-byte count of units, then the units.
    const Bytes uString = FormWith(Make({ 1, "U", 0x15, 1, 0, 0, 0, 'z', 0 }));
    // All bits set, the largest unsigned 64-bit value, which a reader that took it as signed would
    // turn into -1.
    const Bytes qWord = FormWith(Make({ 1, "Q", 0x16, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF }));
    const Bytes dbl = FormWith(Make({ 1, "D", 0x17, 0, 0, 0, 0, 0, 0, 0, 0x40 }));
    const forms::BinaryReadOptions fpc { forms::ValueNumbering::FreePascal };
    // The absent resource name makes the writer produce the bare stream, without a resource
    // header, so the result can be compared with the input bytes.
    const forms::BinaryWriteOptions fpcWrite { forms::ValueNumbering::FreePascal, std::nullopt };

    const forms::StoredObject u = forms::ReadBinaryForm(uString, fpc);
    // The extra parentheses are needed because the macro would otherwise split its arguments at
    // the comma inside the braces.
    EXPECT_EQ(u.Properties[0].Value, (forms::StoredValue { forms::ValueType::UString, std::u16string(u"z") }));
    EXPECT_EQ(forms::WriteBinaryForm(u, fpcWrite), uString);
    const forms::StoredObject q = forms::ReadBinaryForm(qWord, fpc);
    EXPECT_EQ(q.Properties[0].Value, (forms::StoredValue { forms::ValueType::QWord, ~std::uint64_t(0) }));
    EXPECT_EQ(forms::WriteBinaryForm(q, fpcWrite), qWord);
    // This value is also too large for Int64, so it cannot be turned into a signed integer as the
    // QWord of 5 is in the widening test.
    EXPECT_THROW(forms::WriteBinaryForm(q), forms::FormError); // a Delphi stream has no unsigned 64-bit type
    const forms::StoredObject d = forms::ReadBinaryForm(dbl, fpc);
    EXPECT_EQ(d.Properties[0].Value, (forms::StoredValue { forms::ValueType::Double, 2.0 }));
    EXPECT_EQ(forms::WriteBinaryForm(d, fpcWrite), dbl);

    // In a Delphi stream 21 is a double, 22 and 23 do not exist.
    const forms::StoredObject delphi
        = forms::ReadBinaryForm(FormWith(Make({ 1, "D", 0x15, 0, 0, 0, 0, 0, 0, 0, 0x40 })));
    EXPECT_EQ(delphi.Properties[0].Value, (forms::StoredValue { forms::ValueType::Double, 2.0 }));
    // The same bytes were accepted above; only the numbering differs, and 0x16 has no meaning in
    // the default one.
    EXPECT_THROW(forms::ReadBinaryForm(qWord), forms::FormError);
}

TEST(BinaryFormNumbering, UnitQualifiedClassNamesMakeATpf1Stream)
{
    // In this form the class name is preceded by the string type code 0x06 as well as its length,
    // 12. The property is an empty UTF-16 string: its four-byte count is zero, and the last two
    // zeros close the lists.
    const Bytes stream = Make({ "TPF1", 0x06, 12, "Unit1/TForm1", 5, "Form1", //
        1, "U", 0x15, 0, 0, 0, 0, 0, 0 });
    const forms::StoredObject root = forms::ReadBinaryForm(stream);
    EXPECT_EQ(root.ClassName, "Unit1/TForm1");
    // No numbering was passed to the reader, so it must take the Free Pascal meaning of 0x15 from
    // the signature.
    EXPECT_EQ(root.Properties[0].Value.Type, forms::ValueType::UString);
    // No options are passed here either, so the writer has to choose the signature from the tree.
    // The string's type alone does not decide it: in the widening test a UString under an ordinary
    // class name is written as a Delphi wide string.
    EXPECT_EQ(forms::WriteBinaryForm(root), stream);
}

struct DamagedCase {
    const char* name;
    Bytes data;
    std::size_t offset; // of the first byte that makes no sense
    const char* reason; // part of the message
};

// Holds no state; it gives the parameterised test its name and parameter type.
class DamagedBinaryForm : public ::testing::TestWithParam<DamagedCase> { };

TEST_P(DamagedBinaryForm, IsRejectedWithOffsetAndReason)
{
    const DamagedCase& c = GetParam();
    try {
        forms::ReadBinaryForm(c.data);
        FAIL() << "damaged data was accepted";
    } catch (const forms::FormError& error) {
        ASSERT_TRUE(error.Offset().has_value());
        EXPECT_EQ(*error.Offset(), c.offset) << error.what();
        // The reason is matched as a part of the message, so wording around it may change, but the
        // fragments in the table must stay in it.
        EXPECT_NE(error.Reason().find(c.reason), std::string::npos) << error.what();
    }
}

// Opens and closes the same number of lists, so that depth is the only thing wrong. The first
// list's type byte is at offset 19, after the one-letter name, and each deeper one is a byte
// further on.
Bytes NestedLists(int depth)
{
    return FormWith(Make({ 1, "L" }) + Repeat(std::size_t(depth), 0x01) + Repeat(std::size_t(depth), 0x00));
}

// Each level is a collection whose one item holds a property "C" with the next level.
Bytes NestedCollections(int depth)
{
    // Each level adds four bytes: the collection code, the start of an item and the counted name
    // "C", whose value is the next level. The innermost value is True (0x09), and every level
    // needs two zeros to close, one for the item and one for the collection.
    Bytes bytes = Make({ 1, "C" });
    for (int i = 0; i < depth; ++i)
        bytes = bytes + Make({ 0x0E, 0x01, 1, "C" });
    return FormWith(bytes + Make({ 0x09 }) + Repeat(std::size_t(2 * depth), 0x00));
}

Bytes NestedChildren(int depth)
{
    // Each component takes five bytes: the counted class name, an empty name and an empty property
    // list. The next one follows where the child list begins, and the zeros at the end close all
    // the child lists.
    Bytes bytes = Make({ "TPF0" });
    for (int i = 0; i < depth; ++i)
        bytes = bytes + Make({ 2, "TX", 0, 0 });
    return bytes + Repeat(std::size_t(depth), 0);
}

// With FormWith and a one-letter property name, the name's length is at 17, the value's type at 19
// and its contents at 20. An offset names the start of the element that fails, not the exact byte
// inside it: MalformedUtf8 reports 20, where the string's length begins, though the bad byte comes
// later. Where data simply stops between elements, it is the end of the data. The names become
// test names, so googletest needs them unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Cases, DamagedBinaryForm,
    ::testing::Values(DamagedCase { "Empty", {}, 0, "no form signature" },
        DamagedCase { "WrongSignature", Make({ "TPF2", 6, "TForm1" }), 0, "no form signature" },
        DamagedCase { "SignatureOnly", Make({ "TPF0" }), 4, "unexpected end of data in a component header" },
        DamagedCase { "ClassNamePastEnd", Make({ "TPF0", 6, "TFo" }), 4, "runs past the end" },
        DamagedCase { "ClassNameNotIdentifier", Make({ "TPF0", 3, "T-1", 0 }), 4, "class name" },
        DamagedCase { "UnknownFlags", Make({ "TPF0", 0xF8, 2, "TX", 0, 0, 0 }), 4, "unknown component flags" },
        DamagedCase { "ChildPosNotInteger", Make({ "TPF0", 0xF2, 0x06, 0 }), 5, "child position" },
        DamagedCase { "PropertyListNotClosed", Make({ "TPF0", 6, "TForm1", 5, "Form1" }), 17, "the property list" },
        DamagedCase { "PropertyNameNotPath", FormWith(Make({ 4, "1abc", 0x09 })), 17, "property name" },
        DamagedCase { "PropertyNameWithEmptySegment", FormWith(Make({ 4, "A..b", 0x09 })), 17, "property name" },
        DamagedCase { "UnknownValueType", FormWith(Make({ 1, "P", 0x30 })), 19, "unknown value type 0x30" },
        DamagedCase { "FreePascalCodeInDelphiStream", FormWith(Make({ 1, "P", 0x17 })), 19, "Free Pascal" },
        DamagedCase {
            "IntegerCut", Make({ "TPF0", 6, "TForm1", 5, "Form1", 1, "P", 0x04, 1, 2 }), 20, "32-bit integer" },
        DamagedCase { "StringPastEnd", FormWith(Make({ 1, "P", 0x06, 200, "abc" })), 20, "runs past the end" },
        DamagedCase {
            "LStringPastEnd", FormWith(Make({ 1, "P", 0x0C, 0xFF, 0xFF, 0xFF, 0xFF })), 20, "runs past the end" },
        DamagedCase { "WStringPastEnd", FormWith(Make({ 1, "P", 0x12, 0, 0, 0, 0x80 })), 20, "runs past the end" },
        DamagedCase { "BinaryPastEnd", FormWith(Make({ 1, "P", 0x0A, 5, 0, 0, 0, 1, 2 })), 20, "runs past the end" },
        DamagedCase {
            "MalformedUtf8", FormWith(Make({ 1, "P", 0x14, 2, 0, 0, 0, 0xC3, 0x28 })), 20, "malformed UTF-8" },
        DamagedCase { "IdentNotPath", FormWith(Make({ 1, "P", 0x07, 2, "a b" })), 20, "identifier" },
        DamagedCase { "SetElementNotIdentifier", FormWith(Make({ 1, "P", 0x0B, 1, "-", 0 })), 20, "set element" },
        DamagedCase { "ItemWithoutStart", FormWith(Make({ 1, "P", 0x0E, 0x09 })), 20, "collection item" },
        DamagedCase { "ListNotClosed", Make({ "TPF0", 6, "TForm1", 5, "Form1", 1, "P", 0x01, 0x09 }), 21, "a list" },
        DamagedCase { "TrailingBytes", FormWith({}) + Make({ 0x00 }), 19, "after the end of the root" },
        // The first list is one level below the root, the 64th is one too many.
        DamagedCase { "DeepLists", NestedLists(80), 19 + 63, "nesting deeper than 64" },
        // A collection and its item's property take two levels each: the 33rd goes too deep.
        DamagedCase { "DeepCollections", NestedCollections(40), 19 + 32 * 4, "nesting deeper than 64" },
        DamagedCase { "DeepChildren", NestedChildren(80), 4 + 64 * 5, "nesting deeper than 64" },
        DamagedCase { "ResourceNotRcData", Make({ 0xFF, 0x0E, 0x00, "X", 0, 0x30, 0x10, 0, 0, 0, 0 }), 1, "RCDATA" },
        DamagedCase { "ResourceSizePastEnd", Make({ 0xFF, 0x0A, 0x00, "X", 0, 0x30, 0x10, 9, 0, 0, 0, "TPF0" }), 7,
            "runs past the end of the file" },
        DamagedCase { "ResourceTrailingBytes", Make({ 0xFF, 0x0A, 0x00, "X", 0, 0x30, 0x10, 1, 0, 0, 0, "TP" }), 12,
            "after the resource data" },
        DamagedCase { "ResourceNameCut", Make({ 0xFF, 0x0A, 0x00, "TFO" }), 6, "the resource name" },
        DamagedCase { "Resource32OpeningEntryCut", Make({ 0, 0, 0, 0, 0x20, 0, 0, 0 }), 0,
            "the empty entry that opens a 32-bit resource file (needs 32 bytes, 8 left)" }),
    [](const auto& info) { return std::string(info.param.name); });

TEST(BinaryFormWriter, RefusesTreesNoStreamCanHold)
{
    forms::StoredObject longClass;
    longClass.ClassName = std::string(240, 'T'); // its length byte would read as a component prefix
    forms::StoredObject emptyClass;
    // A null value is allowed as a property (see NullProperty above) but not in a list, where its
    // zero byte would read as the end of the list.
    forms::StoredObject listWithNull = RootWith("L", forms::StoredValue::ListOf({ forms::StoredValue {} }));
    // A zero length byte in place of a property name is what closes the property list, so an empty
    // name would cut the list short.
    forms::StoredObject emptyName = RootWith("", forms::StoredValue::Integer(1));
    // The length of a property name is a single byte, so 255 is the most it can count.
    forms::StoredObject longName = RootWith(std::string(256, 'a'), forms::StoredValue::Integer(1));
    // As with property names, a zero length ends the set.
    forms::StoredObject emptyElement = RootWith("S", forms::StoredValue::SetOf({ "" }));
    // The type says Int8 while the payload is a string; the writer must notice this instead of
    // trusting the type.
    forms::StoredObject mismatched = RootWith("P", { forms::ValueType::Int8, std::string("x") });
    // The cases refer to the trees above without copying them, so those have to be named variables
    // that outlive the loop.
    const struct {
        const char* name;
        const forms::StoredObject& root;
    } cases[] = {
        { "ClassNameAsLongAsAPrefix", longClass },
        { "NoClassName", emptyClass },
        { "NullInList", listWithNull },
        { "EmptyPropertyName", emptyName },
        { "PropertyNameTooLong", longName },
        { "EmptySetElement", emptyElement },
        { "PayloadOfAnotherType", mismatched },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_THROW(forms::WriteBinaryForm(c.root), forms::FormError);
    }
    // The tree itself is valid here, so the refusal comes from the empty resource name. Leaving
    // the name out altogether is different: it asks for a bare stream.
    EXPECT_THROW(
        forms::WriteBinaryForm(RootWith("A", forms::StoredValue::Integer(1)), { forms::ValueNumbering::Delphi, "" }),
        forms::FormError);
}

} // namespace
