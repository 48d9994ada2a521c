// SPDX-License-Identifier: MIT

#include "forms/FormModel.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>

namespace {

// Fills the ten bytes from the lowest up: eight of significand, then two of exponent with the sign
// in the top bit. ExtendedOf(kIntegerBit, 0x3FFF), which is 1.0, gives seven zero bytes, then
// 0x80, 0xFF and 0x3F.
forms::Extended80 ExtendedOf(std::uint64_t significand, std::uint16_t signAndExponent)
{
    forms::Extended80 value;
    for (int i = 0; i < 8; ++i)
        value.Bytes[i] = std::uint8_t(significand >> (8 * i));
    value.Bytes[8] = std::uint8_t(signAndExponent);
    value.Bytes[9] = std::uint8_t(signAndExponent >> 8);
    return value;
}

// The extended format stores the leading 1 of the significand, which a double leaves implied, so a
// normal number needs this bit set.
constexpr std::uint64_t kIntegerBit = std::uint64_t(1) << 63;

TEST(Extended80, ConvertsToAndFromDouble)
{
    // Each row must convert both ways. For -2.5, which is -1.25 times 2, the exponent is 0x3FFF +
    // 1 with the sign bit, so 0xC000, and the quarter is the bit two below the integer bit. The
    // smallest subnormal double is a normal number here, as the extended exponent reaches much
    // further down.
    const struct {
        const char* name;
        double value;
        forms::Extended80 extended;
    } cases[] = {
        { "One", 1.0, ExtendedOf(kIntegerBit, 0x3FFF) },
        { "MinusTwoAndAHalf", -2.5, ExtendedOf(kIntegerBit | (kIntegerBit >> 2), 0xC000) },
        { "Zero", 0.0, ExtendedOf(0, 0) },
        { "NegativeZero", -0.0, ExtendedOf(0, 0x8000) },
        { "Bytes9999", 9999.0, ExtendedOf(0x9C3C000000000000, 0x400C) },
        { "SmallestSubnormalDouble", std::numeric_limits<double>::denorm_min(),
            ExtendedOf(kIntegerBit, 0x3FFF - 1074) },
        { "Infinity", -INFINITY, ExtendedOf(kIntegerBit, 0xFFFF) },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(forms::Extended80::FromDouble(c.value), c.extended);
        // Compares bits, because == would take -0.0 for 0.0.
        EXPECT_EQ(std::bit_cast<std::uint64_t>(c.extended.ToDouble()), std::bit_cast<std::uint64_t>(c.value));
    }
}

TEST(Extended80, ToDoubleTruncatesAndFlushesWhatADoubleCannotHold)
{
    // Significand bits below the 52 a double keeps are dropped, not rounded.
    EXPECT_EQ(ExtendedOf(~std::uint64_t(0), 0x3FFF).ToDouble(), std::nextafter(2.0, 0.0));
    // An exponent of 2000 is above the double's limit of 1023, and -2000 on the next line is below
    // its smallest subnormal at -1074.
    EXPECT_EQ(ExtendedOf(kIntegerBit, 0x3FFF + 2000).ToDouble(), INFINITY);
    EXPECT_EQ(ExtendedOf(kIntegerBit, 0x3FFF - 2000).ToDouble(), 0.0);
    EXPECT_EQ(ExtendedOf(kIntegerBit | (kIntegerBit >> 1), 0x3FFF - 1074).ToDouble(),
        std::numeric_limits<double>::denorm_min()); // 1.5 times the smallest subnormal, truncated
    EXPECT_EQ(ExtendedOf(kIntegerBit | 1, 0).ToDouble(), 0.0); // a denormal extended
    // The top exponent with a fraction bit set is a NaN; with the integer bit alone it is an
    // infinity.
    EXPECT_TRUE(std::isnan(ExtendedOf(kIntegerBit | 1, 0x7FFF).ToDouble()));
}

TEST(Extended80, FromDecimalRejectsWhatIsNotANumber)
{
    EXPECT_EQ(forms::Extended80::FromDecimal("1"), forms::Extended80::FromDouble(1.0));
    EXPECT_EQ(forms::Extended80::FromDecimal("-2.5E0"), forms::Extended80::FromDouble(-2.5));
    // The whole input must be a number in range: a leading blank is not skipped, trailing
    // characters are not ignored, and a value too large for the type gives no result instead of
    // infinity.
    for (const char* bad : { "", "1x", "--1", "1E99999", " 1" }) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(forms::Extended80::FromDecimal(bad).has_value());
    }
}

TEST(FormModel, IntegersTakeTheSmallestType)
{
    // The rows sit at the limits of the types: 127 still takes Int8, while 128 needs Int16.
    const struct {
        std::int64_t value;
        forms::ValueType type;
    } cases[] = {
        { 127, forms::ValueType::Int8 },
        { -128, forms::ValueType::Int8 },
        { 128, forms::ValueType::Int16 },
        { -32768, forms::ValueType::Int16 },
        { 32768, forms::ValueType::Int32 },
        { std::numeric_limits<std::int32_t>::min(), forms::ValueType::Int32 },
        { std::int64_t(std::numeric_limits<std::int32_t>::max()) + 1, forms::ValueType::Int64 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(forms::StoredValue::Integer(c.value).Type, c.type);
        EXPECT_TRUE(forms::IntegerFits(c.value, c.type));
    }
    EXPECT_FALSE(forms::IntegerFits(128, forms::ValueType::Int8));
    // IsInteger promises a std::int64_t payload, which an unsigned 64-bit value does not have.
    EXPECT_FALSE((forms::StoredValue { forms::ValueType::QWord, std::uint64_t(1) }).IsInteger());
    EXPECT_TRUE((forms::StoredValue { forms::ValueType::Int16, std::int64_t(300) }).IsInteger());
    EXPECT_FALSE(forms::IntegerFits(1, forms::ValueType::String));
}

TEST(FormModel, FloatsCompareByTheirBits)
{
    // Under == a NaN would differ from itself, and a tree that holds one could not equal its own
    // copy.
    const forms::StoredValue nan { forms::ValueType::Double, std::nan("") };
    EXPECT_EQ(nan, nan);
    EXPECT_NE((forms::StoredValue { forms::ValueType::Single, 0.0f }),
        (forms::StoredValue { forms::ValueType::Single, -0.0f }));
    EXPECT_NE(
        (forms::StoredValue { forms::ValueType::Date, 1.0 }), (forms::StoredValue { forms::ValueType::Double, 1.0 }));
}

TEST(FormModel, IdentifiersAndPaths)
{
    const struct {
        const char* text;
        bool identifier;
        bool path;
    } cases[] = {
        { "Font", true, true },
        { "_x9", true, true },
        { "Font.Height", false, true },
        { "\xC3\xA9t\xC3\xA9", true, true },
        { "", false, false },
        { "9a", false, false },
        { "a.", false, false },
        { ".a", false, false },
        { "a..b", false, false },
        { "a b", false, false },
        { "a-b", false, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(forms::IsIdentifier(c.text), c.identifier);
        EXPECT_EQ(forms::IsIdentifierPath(c.text), c.path);
    }
}

TEST(FormModel, Utf8DecodesValidTextOnly)
{
    EXPECT_EQ(forms::DecodeUtf8("a\xC3\xA9\xE2\x80\xA6\xF0\x9F\x98\x80"), std::u16string(u"a\u00E9\u2026\U0001F600"));
    // In order: a lead byte cut short, a lead byte without its continuation, an overlong zero, a
    // surrogate, a code point above U+10FFFF and a byte that UTF-8 does not use.
    for (const char* bad : { "\xC3", "\xC3\x28", "\xC0\x80", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\xFF" }) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(forms::DecodeUtf8(bad).has_value());
    }
    EXPECT_EQ(forms::EncodeUtf8(u"a\u00E9\u2026\U0001F600"), "a\xC3\xA9\xE2\x80\xA6\xF0\x9F\x98\x80");
    // Encoding does not fail on a lone surrogate; it writes U+FFFD, the replacement character.
    EXPECT_EQ(forms::EncodeUtf8(std::u16string(1, char16_t(0xD800))), "\xEF\xBF\xBD");
}

} // namespace
