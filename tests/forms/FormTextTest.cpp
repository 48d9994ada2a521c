// SPDX-License-Identifier: MIT

#include "forms/BinaryFormReader.h"
#include "forms/BinaryFormWriter.h"
#include "forms/FormError.h"
#include "forms/TextFormReader.h"
#include "forms/TextFormWriter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using forms::StoredValue;
using forms::ValueType;

// Takes plain integers so that the tables can list bytes as 0x0E, since std::byte has no implicit
// conversion from int.
std::vector<std::byte> BytesOf(std::initializer_list<int> values)
{
    std::vector<std::byte> bytes;
    for (int value : values)
        bytes.push_back(std::byte(value));
    return bytes;
}

// Changes the type tag alone and leaves the payload as it is, so the new type has to use the same
// kind of payload: Int32 for an integer, LString or UTF8String for 8-bit text.
StoredValue Retyped(StoredValue value, ValueType type)
{
    value.Type = type;
    return value;
}

// Wraps the text as the one property of a small form and returns what the reader made of it. The
// text may span lines. If the form comes back without properties, the check fails and an empty
// value is returned, so nothing is indexed out of range.
StoredValue ValueOf(const std::string& text)
{
    const forms::StoredObject root = forms::ReadTextForm("object F: TF\n  P = " + text + "\nend\n");
    EXPECT_EQ(root.Properties.size(), 1u);
    return root.Properties.empty() ? StoredValue {} : root.Properties[0].Value;
}

struct ValueCase {
    const char* name;
    std::string text;
    StoredValue expected;
};

// Strings follow one rule: a character code above 127 makes the whole string wide, and raw UTF-8
// in it is then decoded, while raw UTF-8 without such a code stays as 8-bit bytes. So 'caf'#233 is
// wide, but #39 and #13#10 are not enough. Pieces joined with '+' give one string; the long case
// has 200 + 56 = 256 characters, more than a single length byte can count.
TEST(TextFormReader, ReadsEveryKindOfValue)
{
    // Numbers take the smallest type that fits, so $FF, which is 255, is an Int16. Sixteen hex
    // digits are read as a 64-bit pattern, which makes all ones -1, while the same amount in
    // decimal is too large for Int64 and becomes a QWord. A letter after the number, in either
    // case for a single, chooses single, date or currency; currency is given in its scaled
    // integer, and 2.5c rounds to 3.
    const ValueCase cases[] = {
        { "Int8", "-11", StoredValue::Integer(-11) },
        { "Int16", "473", { ValueType::Int16, std::int64_t(473) } },
        { "Int32", "70000", { ValueType::Int32, std::int64_t(70000) } },
        { "Int64", "-1099511627776", { ValueType::Int64, std::int64_t(-1099511627776) } },
        { "BeyondInt64", "18446744073709551615", { ValueType::QWord, ~std::uint64_t(0) } },
        { "Hex", "$FF", { ValueType::Int16, std::int64_t(255) } },
        { "HexAllOnes", "$FFFFFFFFFFFFFFFF", StoredValue::Integer(-1) },
        { "Extended", "25.000000000000000000", StoredValue::Float(forms::Extended80::FromDouble(25)) },
        { "ExtendedExponent", "-1.5E-3", StoredValue::Float(*forms::Extended80::FromDecimal("-0.0015")) },
        { "Single", "1.5s", { ValueType::Single, 1.5f } },
        { "SingleFromInteger", "5S", { ValueType::Single, 5.0f } },
        { "Date", "45000.5d", { ValueType::Date, 45000.5 } },
        { "CurrencyIsScaledInteger", "12345c", { ValueType::Currency, std::int64_t(12345) } },
        { "CurrencyFractionRounds", "2.5c", { ValueType::Currency, std::int64_t(3) } },
        { "True", "True", StoredValue::Boolean(true) },
        { "FalseAnyCase", "FALSE", StoredValue::Boolean(false) },
        { "Nil", "nil", StoredValue::Nil() },
        { "Ident", "clBtnFace", StoredValue::Identifier("clBtnFace") },
        { "IdentPath", "DataModule1.Table1", StoredValue::Identifier("DataModule1.Table1") },
        { "EmptyString", "''", StoredValue::Text("") },
        { "QuoteDoubled", "'can''t'", StoredValue::Text("can't") },
        { "QuoteAsCode", "'can'#39't'#13#10", StoredValue::Text("can't\r\n") },
        { "StartsWithCode", "#9'x'", StoredValue::Text("\tx") },
        { "Concatenation", "'ab' +\n    'cd'+#33", StoredValue::Text("abcd!") },
        { "LongConcatenationIsLString", "'" + std::string(200, 'a') + "' + '" + std::string(56, 'b') + "'",
            StoredValue::Text(std::string(200, 'a') + std::string(56, 'b')) },
        { "CodeAbove127IsWide", "'caf'#233", StoredValue::WideText(u"caf\u00E9") },
        { "CodeAbove255IsWide", "'(*'#8230'*)'", StoredValue::WideText(u"(*\u2026*)") },
        { "RawUtf8InWideString", "'\xE2\x80\x9Cw'#8230", StoredValue::WideText(u"\u201Cw\u2026") },
        { "RawBytesStay8Bit", "'\xE2\x80\x9Cw\xE2\x80\x9D'", StoredValue::Text("\xE2\x80\x9Cw\xE2\x80\x9D") },
        { "Set", "[biSystemMenu, biMinimize]", StoredValue::SetOf({ "biSystemMenu", "biMinimize" }) },
        { "EmptySet", "[]", StoredValue::SetOf({}) },
        { "List", "(\n 'a'\n 2\n ( x ) )",
            StoredValue::ListOf({ StoredValue::Text("a"), StoredValue::Integer(2),
                StoredValue::ListOf({ StoredValue::Identifier("x") }) }) },
        { "SplitListItem", "(\n  \n    'abc' +\n    'def'\n  'g')",
            StoredValue::ListOf({ StoredValue::Text("abcdef"), StoredValue::Text("g") }) },
        { "BinaryGlued", "{\n  0E10\n  00FF}", StoredValue::Bytes(BytesOf({ 0x0E, 0x10, 0x00, 0xFF })) },
        { "BinaryClosedOnOwnLine", "{\n  0a0B\n}", StoredValue::Bytes(BytesOf({ 0x0A, 0x0B })) },
        { "EmptyBinary", "{}", StoredValue::Bytes({}) },
        { "EmptyCollection", "<>", StoredValue::CollectionOf({}) },
        { "CollectionWithTrailingBlanks", "< \n  item  \n    Width = 300\n  end  \n  item\n  end>",
            StoredValue::CollectionOf({ { {}, { { "Width", StoredValue::Integer(300) } } }, { {}, {} } }) },
        { "CollectionOrders", "<item [2] end item[300] end>",
            StoredValue::CollectionOf({ { forms::StoredIndex { 2, ValueType::Int8 }, {} },
                { forms::StoredIndex { 300, ValueType::Int16 }, {} } }) },
    };
    for (const ValueCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ValueOf(c.text), c.expected);
    }
}

// Covers the ways a header can vary: a child position with or without a blank before it, a keyword
// in capitals, a class name without an object name, and a unit name before the class. The unit
// stays part of ClassName, as in "Unit1/TQuery".
TEST(TextFormReader, ReadsHeadersInDelphiAndLazarusSpelling)
{
    const forms::StoredObject root = forms::ReadTextForm("inherited Form2: TForm2\n"
                                                         "  Caption = 'x'\n"
                                                         "  object Label1: TLabel [1]\n"
                                                         "  end\n"
                                                         "  object Box: TCheckBox[2]\n"
                                                         "  end\n"
                                                         "  INLINE Frame: TFrame1\n"
                                                         "    inherited Inner: TPanel\n"
                                                         "    end\n"
                                                         "  end\n"
                                                         "  object TTimer\n"
                                                         "  end\n"
                                                         "  object Q: Unit1/TQuery\n"
                                                         "  end\n"
                                                         "end\n");
    EXPECT_TRUE(root.IsInherited);
    EXPECT_EQ(root.ClassName, "TForm2");
    // An assertion, since the lines below index the children and must not run with fewer than
    // five.
    ASSERT_EQ(root.Children.size(), 5u);
    EXPECT_EQ(root.Children[0].ChildPos, (forms::StoredIndex { 1, ValueType::Int8 }));
    EXPECT_EQ(root.Children[1].Name, "Box");
    EXPECT_EQ(root.Children[1].ChildPos, (forms::StoredIndex { 2, ValueType::Int8 }));
    EXPECT_TRUE(root.Children[2].IsInline);
    // Inline and inherited are separate flags: the INLINE keyword sets the one and leaves the
    // other clear, while an inherited object inside the frame has its own.
    EXPECT_FALSE(root.Children[2].IsInherited);
    ASSERT_EQ(root.Children[2].Children.size(), 1u);
    EXPECT_TRUE(root.Children[2].Children[0].IsInherited);
    // With no colon in the header, the single word is the class and the name stays empty.
    EXPECT_EQ(root.Children[3].Name, "");
    EXPECT_EQ(root.Children[3].ClassName, "TTimer");
    EXPECT_EQ(root.Children[4].ClassName, "Unit1/TQuery");
}

TEST(TextFormReader, LineEndsAndByteOrderMarkDoNotMatter)
{
    const std::string lines[] = { "object Form1: TForm1", "  Left = 473", "  Caption = 'x'", "end" };
    // Three line breaks, each with and without the byte order mark, give six texts that must all
    // read as the same tree. A lone CR counts as a full line break too.
    const char* breaks[] = { "\n", "\r\n", "\r" };
    forms::StoredObject first;
    for (const char* lineBreak : breaks) {
        for (const char* start : { "", "\xEF\xBB\xBF" }) {
            // The break is shown by its length, because the characters themselves would not be
            // visible in a failure message.
            SCOPED_TRACE(
                std::string("break ") + std::to_string(std::string(lineBreak).size()) + (start[0] ? " with BOM" : ""));
            std::string text = start;
            for (const std::string& line : lines)
                text += line + lineBreak;
            const forms::StoredObject root = forms::ReadTextForm(text);
            ASSERT_EQ(root.Properties.size(), 2u);
            // An empty class name marks that nothing is stored yet, so the first tree read becomes
            // the one the others are compared with. It works because the text names a class,
            // TForm1.
            if (first.ClassName.empty())
                first = root;
            EXPECT_EQ(root, first);
        }
    }
}

// Line and column count from 1. The reason is only a part of the expected message, so wording
// around it may change without breaking a case.
struct TextErrorCase {
    const char* name;
    std::string text;
    std::size_t line;
    std::size_t column;
    const char* reason;
};

class DamagedTextForm : public ::testing::TestWithParam<TextErrorCase> { };

// The position and the reason are checked apart, so a correct message at the wrong place fails as
// well. The line is optional in the error and is asserted before its value is taken.
TEST_P(DamagedTextForm, IsRejectedWithLineColumnAndReason)
{
    const TextErrorCase& c = GetParam();
    try {
        forms::ReadTextForm(c.text);
        FAIL() << "bad text was accepted";
    } catch (const forms::FormError& error) {
        ASSERT_TRUE(error.Line().has_value());
        EXPECT_EQ(*error.Line(), c.line) << error.what();
        EXPECT_EQ(*error.Column(), c.column) << error.what();
        EXPECT_NE(error.Reason().find(c.reason), std::string::npos) << error.what();
    }
}

std::string DeepLists(int depth)
{
    return "object F: TF\n  P = " + std::string(std::size_t(depth), '(') + std::string(std::size_t(depth), ')')
        + "\nend\n";
}

INSTANTIATE_TEST_SUITE_P(Cases, DamagedTextForm,
    ::testing::Values(TextErrorCase { "Empty", "", 1, 1, "must start with 'object'" },
        TextErrorCase { "NotAnObject", "form F: TF\nend", 1, 1, "must start with 'object'" },
        TextErrorCase { "NoClassName", "object F:\nend", 2, 1, "a class name expected" },
        TextErrorCase { "MissingEnd", "object F: TF\n  A = 1\n", 3, 1, "'end' expected" },
        TextErrorCase { "MissingEquals", "object F: TF\n  Left 473\nend", 2, 8, "'=' expected" },
        TextErrorCase { "MissingValue", "object F: TF\n  Left =\nend", 3, 1, "a value expected" },
        TextErrorCase { "UnclosedString", "object F: TF\n  C = 'abc", 2, 7, "string is not closed" },
        TextErrorCase { "LineBreakInString", "object F: TF\n  C = 'ab\n'\nend", 2, 10, "line break inside a string" },
        TextErrorCase { "CodeTooLarge", "object F: TF\n  C = 'a'#65536\nend", 2, 10, "character code out of range" },
        TextErrorCase { "HashWithoutDigits", "object F: TF\n  C = #x\nend", 2, 7, "digits expected after '#'" },
        TextErrorCase { "PlusWithoutString", "object F: TF\n  C = 'a' + 5\nend", 2, 13, "a string expected after '+'" },
        TextErrorCase { "OddHexDigits", "object F: TF\n  D = {\n    ABC}\nend", 3, 7, "odd number of hex digits" },
        TextErrorCase { "SpaceInsideHexPair", "object F: TF\n  D = {A B}\nend", 2, 8, "odd number of hex digits" },
        TextErrorCase { "NotHex", "object F: TF\n  D = {G0}\nend", 2, 8, "unexpected 'G' in binary data" },
        TextErrorCase { "BinaryNotClosed", "object F: TF\n  D = {00", 2, 10, "not closed with '}'" },
        TextErrorCase { "KeywordAsClassName", "object F: inline\nend", 1, 11, "a class name expected, found 'inline'" },
        TextErrorCase { "SetWithoutComma", "object F: TF\n  S = [a b]\nend", 2, 10, "',' or ']' expected" },
        TextErrorCase { "CollectionWithoutItem", "object F: TF\n  C = < x >\nend", 2, 9, "'item' or '>' expected" },
        TextErrorCase { "ItemNotClosed", "object F: TF\n  C = < item\n  >\nend", 3, 3, "a property or 'end' expected" },
        TextErrorCase { "NumberWithJunk", "object F: TF\n  N = 12x\nend", 2, 9, "after the number 12" },
        TextErrorCase { "IntegerTooLarge", "object F: TF\n  N = 99999999999999999999999\nend", 2, 7, "out of range" },
        TextErrorCase { "NegativeTooLarge", "object F: TF\n  N = -9223372036854775809\nend", 2, 7, "out of range" },
        TextErrorCase { "HexTooLong", "object F: TF\n  N = $10000000000000000\nend", 2, 7, "more than 16 digits" },
        TextErrorCase { "FloatTooLarge", "object F: TF\n  N = 1E99999\nend", 2, 7, "out of range" },
        TextErrorCase { "ChildPosNotInteger", "object F: TF [x]\nend", 1, 15, "a child position expected" },
        TextErrorCase { "ChildPosNotClosed", "object F: TF [1\nend", 2, 1, "']' expected" },
        TextErrorCase { "PropertyAfterChild", "object F: TF\n  object G: TG\n  end\n  A = 1\nend", 4, 3,
            "after the child objects" },
        TextErrorCase { "TextAfterEnd", "object F: TF\nend\nobject G: TG\nend", 3, 1, "after the final 'end'" },
        TextErrorCase { "StrayCharacter", "object F: TF\n  A = %\nend", 2, 7, "unexpected character '%'" },
        TextErrorCase { "NulByte", std::string("object F: TF\n  \0", 16), 2, 3, "unexpected character 0x00" },
        TextErrorCase { "DeepLists", DeepLists(70), 2, 7 + 63, "nesting deeper than 64" }),
    [](const auto& info) { return std::string(info.param.name); });

// Input that a message quotes is cut to its first characters: a message
// about a token of 100,000 characters is one short line that still shows
// where the token starts.
TEST(TextFormReader, QuotesLongInputByItsStartOnly)
{
    const std::string digits(100000, '7');
    const std::string letters(100000, 'q');
    // One row for each kind of message that quotes its input. The start text is what a reader
    // needs to find the token, so it must survive the cut.
    const struct {
        const char* name;
        std::string text;
        const char* start; // the part of the message before the quoted token
    } cases[] = {
        { "Integer", "object F: TF\n  N = " + digits + "\nend", "integer 7777" },
        { "NumberWithJunk", "object F: TF\n  N = " + digits + "x\nend", "after the number 7777" },
        { "Hex", "object F: TF\n  N = $" + std::string(100000, 'F') + "\nend", "hex integer $FFFF" },
        { "Float", "object F: TF\n  N = " + digits + "E99999\nend", "float 7777" },
        { "Currency", "object F: TF\n  N = " + digits + ".5c\nend", "currency 7777" },
        { "IdentifierForChildPosition", "object F: TF [" + letters + "]\nend", "found 'qqqq" },
        { "PropertyName", "object F: TF\n  " + letters + " 1\nend", "after the property name qqqq" },
        { "PropertyAfterChild", "object F: TF\n  object G: TG\n  end\n  " + letters + " = 1\nend", "property 'qqqq" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            forms::ReadTextForm(c.text);
            // Records the failure and lets the loop go on; FAIL would leave the test and hide the
            // remaining cases.
            ADD_FAILURE() << "accepted";
        } catch (const forms::FormError& error) {
            const std::string message = error.what();
            // The limit is for the whole message, including what surrounds the quoted part. The
            // failure output is shortened too, or a broken cut would print all 100,000 characters.
            EXPECT_LE(message.size(), 160u) << message.substr(0, 200);
            EXPECT_NE(message.find(c.start), std::string::npos) << message.substr(0, 200);
            EXPECT_NE(message.find("..."), std::string::npos) << message.substr(0, 200);
        }
    }
}

// The cut never splits a character of UTF-8 text.
TEST(FormError, ExcerptCutsLongTextAtACharacterBoundary)
{
    EXPECT_EQ(forms::Excerpt("short"), "short");
    // The limit itself is still allowed: a text of exactly kExcerptLength comes back unchanged,
    // and one more character brings the cut and the three dots, which are added on top of the
    // limit.
    const std::string exact(forms::kExcerptLength, 'a');
    EXPECT_EQ(forms::Excerpt(exact), exact);
    EXPECT_EQ(forms::Excerpt(exact + "b"), exact + "...");
    // Two-byte characters from the first byte on: the cut falls between them.
    std::string accents;
    for (std::size_t i = 0; i < forms::kExcerptLength; ++i)
        accents += "\xC3\xA9";
    // The x moves each two-byte character to an odd offset, so a cut at an even limit would split
    // one. The cut steps back a byte instead: with a limit of 8, x and 6 bytes of accents remain,
    // 7 in all. The expected value needs kExcerptLength to be even.
    const std::string cut = forms::Excerpt("x" + accents);
    EXPECT_EQ(cut, "x" + accents.substr(0, forms::kExcerptLength - 2) + "...");
}

// Shared by the layout test and the round trip. The layout test spells out the text for this tree
// line by line, so a change here needs the same change there. The types are the ones the text
// reader gives back, or reading the text would not return an equal tree.
forms::StoredObject Sample()
{
    forms::StoredObject root;
    root.ClassName = "TForm1";
    root.Name = "Form1";
    // Several lengths are chosen to pass a line limit by a little. Long has 63 letters, a quote
    // and two more letters, 66 in all, and breaks after 64. The second list item has 65 characters
    // and leaves one for its last line. Data has 33 bytes, where a line holds 32.
    root.Properties = {
        { "Left", StoredValue::Integer(473) },
        { "Caption", StoredValue::Text("TNimboCheck Example") },
        { "Font.Style", StoredValue::SetOf({ "fsBold", "fsItalic" }) },
        { "BorderIcons", StoredValue::SetOf({}) },
        { "Hint",
            StoredValue::Text("can't"
                              "\r\n") },
        { "Empty", StoredValue::Text("") },
        { "Wide", StoredValue::WideText(u"'\u2026'") },
        { "Long", StoredValue::Text(std::string(63, 'a') + "'bc") },
        { "Value", StoredValue::Float(forms::Extended80::FromDouble(25)) },
        { "Lines.Strings", StoredValue::ListOf({ StoredValue::Text("one"), StoredValue::Text(std::string(65, 'x')) }) },
        { "Data", StoredValue::Bytes(std::vector<std::byte>(33, std::byte(0xAB))) },
        { "Items",
            StoredValue::CollectionOf({ { {}, { { "Width", StoredValue::Integer(300) } } },
                { forms::StoredIndex { 1, ValueType::Int8 }, {} } }) },
        { "None", StoredValue::CollectionOf({}) },
        { "Prototype", StoredValue::Identifier("NimboCheck1") },
    };
    forms::StoredObject child;
    child.ClassName = "TLabel";
    child.Name = "Label1";
    // Typed as Int8 because the reader gives a position the smallest type that holds it; another
    // type would make the trees differ.
    child.ChildPos = forms::StoredIndex { 1, ValueType::Int8 };
    child.IsInherited = true;
    root.Children.push_back(child);
    return root;
}

TEST(TextFormWriter, LaysOutTextAsDelphiDoes)
{
    // Blanks at line ends are part of the layout. A string that needs several lines starts on a
    // line of its own, which leaves "Long = " with nothing after the blank, and in a list such an
    // item follows a line of blanks and is indented two further. Quotes inside strings are written
    // as #39 and not doubled, and the closing bracket of a list, binary block or collection sits
    // on the last line of its content.
    const std::string expected = "object Form1: TForm1\n"
                                 "  Left = 473\n"
                                 "  Caption = 'TNimboCheck Example'\n"
                                 "  Font.Style = [fsBold, fsItalic]\n"
                                 "  BorderIcons = []\n"
                                 "  Hint = 'can'#39't'#13#10\n"
                                 "  Empty = ''\n"
                                 "  Wide = #39#8230#39\n"
                                 "  Long = \n"
                                 "    'aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa'#39 +\n"
                                 "    'bc'\n"
                                 "  Value = 25.000000000000000000\n"
                                 "  Lines.Strings = (\n"
                                 "    'one'\n"
                                 "    \n"
                                 "      'xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx' +\n"
                                 "      'x')\n"
                                 "  Data = {\n"
                                 "    ABABABABABABABABABABABABABABABABABABABABABABABABABABABABABABABAB\n"
                                 "    AB}\n"
                                 "  Items = <\n"
                                 "    item\n"
                                 "      Width = 300\n"
                                 "    end\n"
                                 "    item [1]\n"
                                 "    end>\n"
                                 "  None = <>\n"
                                 "  Prototype = NimboCheck1\n"
                                 "  inherited Label1: TLabel [1]\n"
                                 "  end\n"
                                 "end\n";
    EXPECT_EQ(forms::WriteTextForm(Sample(), { "\n" }), expected);
    // Reads the expected text and not the writer's output, so the reader is checked even when the
    // writer fails above.
    EXPECT_EQ(forms::ReadTextForm(expected), Sample());
}

// A value gets 18 decimals, padded with zeros once enough digits are there to read back the same
// extended: 16.66666666666667 has 16 digits and gains four zeros. Very small and very large values
// use an exponent instead, as 1E-30 and 1E25 do.
TEST(TextFormWriter, ExtendedFloatsShowWhatReadsBackExactly)
{
    const struct {
        const char* name;
        forms::Extended80 value;
        const char* text;
    } cases[] = {
        { "Whole", forms::Extended80::FromDouble(25), "25.000000000000000000" },
        // Read from Delphi's text, so the nearest extended to what it shows.
        { "DelphiThird", *forms::Extended80::FromDecimal("16.66666666666667"), "16.666666666666670000" },
        { "NegativeZero", forms::Extended80::FromDouble(-0.0), "-0.000000000000000000" },
        { "Small", *forms::Extended80::FromDecimal("0.001"), "0.001000000000000000" },
        { "Tiny", *forms::Extended80::FromDecimal("1E-30"), "1E-30" },
        { "Huge", *forms::Extended80::FromDecimal("1E25"), "1E25" },
        { "NegativeFraction", forms::Extended80::FromDouble(-2.5), "-2.500000000000000000" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The braces fill a StoredObject in the order of its fields: class name, name, two flags,
        // child position, properties, children.
        const std::string text = forms::WriteTextForm(
            { "TF", "F", false, false, std::nullopt, { { "V", StoredValue::Float(c.value) } }, {} }, { "\n" });
        EXPECT_EQ(text, std::string("object F: TF\n  V = ") + c.text + "\nend\n");
        // Reads the table's own text back, which shows that the spelling loses no bit, including
        // the sign of -0.0.
        EXPECT_EQ(ValueOf(c.text), StoredValue::Float(c.value));
    }
    // The exact digits are checked only where long double has the extended format; on other
    // platforms this block is left out of the test.
    if constexpr (forms::kLongDoubleIsExtended) {
        // A double's third is not the extended nearest to 16 digits of it, so it takes 20.
        const std::string doubleThird
            = forms::WriteTextForm({ "TF", "F", false, false, std::nullopt,
                                       { { "V", StoredValue::Float(forms::Extended80::FromDouble(50.0 / 3.0)) } }, {} },
                { "\n" });
        EXPECT_EQ(doubleThird, "object F: TF\n  V = 16.666666666666667851\nend\n");
        // A value with more precision than a double needs more digits.
        const auto third = *forms::Extended80::FromDecimal("0.333333333333333333333");
        // No digits are expected here, only that the value comes back the same. The text is
        // printed if it does not.
        const std::string text = forms::WriteTextForm(
            { "TF", "F", false, false, std::nullopt, { { "V", StoredValue::Float(third) } }, {} });
        EXPECT_EQ(forms::ReadTextForm(text).Properties[0].Value, StoredValue::Float(third)) << text;
    }
}

// The writer must throw instead of producing text that would read back as something else or not at
// all. An identifier True would return as a boolean, and one named end would close the object.
TEST(TextFormWriter, RefusesWhatTextCannotHold)
{
    const StoredValue nan = StoredValue::Float(forms::Extended80::FromDouble(std::nan("")));
    struct RefusalCase {
        const char* name;
        std::string property;
        StoredValue value;
    };
    // Names are checked as well as values: End is refused as a property in spite of its capital,
    // because keywords are read in any case. NaN and infinity have no spelling as a number in the
    // text.
    const std::vector<RefusalCase> cases = {
        { "NullValue", "P", {} },
        { "NaN", "P", nan },
        { "InfiniteSingle", "P", { ValueType::Single, INFINITY } },
        { "IdentThatReadsAsKeyword", "P", StoredValue::Identifier("True") },
        { "IdentThatShapesText", "P", StoredValue::Identifier("end") },
        { "IdentNotPath", "P", StoredValue::Identifier("a b") },
        { "PropertyNamedLikeAKeyword", "End", StoredValue::Integer(1) },
        { "PropertyNameNotPath", "A..B", StoredValue::Integer(1) },
        { "SetElementNotIdentifier", "P", StoredValue::SetOf({ "1x" }) },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_THROW(forms::WriteTextForm({ "TF", "F", false, false, std::nullopt, { { c.property, c.value } }, {} }),
            forms::FormError);
    }
    // A text header begins with one keyword, object, inherited or inline, so an object with both
    // flags set cannot be written.
    forms::StoredObject both { "TF", "F", true, true, std::nullopt, {}, {} };
    EXPECT_THROW(forms::WriteTextForm(both), forms::FormError);
}

// What the binary form keeps apart but text cannot say comes back in the
// type text gives it; the text itself is stable.
TEST(TextFormWriter, TypesWithoutTextSpellingComeBackAsTheirTextType)
{
    // The field back is the value expected after one trip through text. It differs from value in
    // its type, and for the UTF-8 string also in its payload, which is decoded to UTF-16.
    struct TextTypeCase {
        const char* name;
        StoredValue value;
        StoredValue back;
    };
    // The UTF-8 string returns as a wide one because its é is written as a character code above
    // 127. The two wide strings have no such character, so nothing in their text marks them as
    // wide and they return as 8-bit text. A double is widened to an extended of the same value.
    const std::vector<TextTypeCase> cases = {
        { "AsciiWideString", StoredValue::WideText(u"ab"), StoredValue::Text("ab") },
        { "EmptyWideString", StoredValue::WideText(u""), StoredValue::Text("") },
        { "Utf8String", Retyped(StoredValue::Text("caf\xC3\xA9"), ValueType::UTF8String),
            StoredValue::WideText(u"caf\u00E9") },
        { "ShortLString", Retyped(StoredValue::Text("ab"), ValueType::LString), StoredValue::Text("ab") },
        { "WideInteger", Retyped(StoredValue::Integer(5), ValueType::Int32), StoredValue::Integer(5) },
        { "Double", { ValueType::Double, 0.1 }, StoredValue::Float(forms::Extended80::FromDouble(0.1)) },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const forms::StoredObject root { "TF", "F", false, false, std::nullopt, { { "P", c.value } }, {} };
        const std::string text = forms::WriteTextForm(root);
        const forms::StoredObject back = forms::ReadTextForm(text);
        EXPECT_EQ(back.Properties[0].Value, c.back);
        // After the first trip the types are those of the text, so writing again must not change a
        // character.
        EXPECT_EQ(forms::WriteTextForm(back), text);
    }
}

// The binary form is built from the parsed text and not from Sample directly, so each of the four
// steps, writing and reading in both encodings, has to keep the tree intact for the last text to
// equal the first.
TEST(TextFormRoundTrip, TextToBinaryToTextIsStable)
{
    const std::string first = forms::WriteTextForm(Sample());
    const std::vector<std::byte> binary = forms::WriteBinaryForm(forms::ReadTextForm(first));
    EXPECT_EQ(forms::WriteTextForm(forms::ReadBinaryForm(binary)), first);
}

} // namespace
