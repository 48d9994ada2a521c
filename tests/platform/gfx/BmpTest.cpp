// SPDX-License-Identifier: MIT

#include "platform/gfx/Bmp.h"

#include "platform/gfx/Error.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

using gfx::Bitmap;
using gfx::Color;

namespace {

using Bytes = std::vector<std::uint8_t>;

// Appends the low size bytes of value, lowest byte first, which is the byte order of BMP fields.
// Put(out, 4056, 4) appends D8 0F 00 00. A negative width or height is cast to unsigned by the
// caller and so lands in two's complement. The size must not exceed 4, since a shift by 32 or more
// is undefined for a 32-bit value.
void Put(Bytes& out, std::uint32_t value, int size)
{
    for (int b = 0; b < size; ++b)
        out.push_back(std::uint8_t(value >> (8 * b)));
}

// A bitmap file put together field by field, so that a test can get any
// field wrong on purpose.
struct BmpSpec {
    // Selects the layout in Build: 12 gives the short header with 16-bit sizes, and other values
    // give the 40-byte fields, padded with zeros up to this size.
    std::uint32_t headerSize = 40;
    std::int32_t width = 1;
    // A negative height marks rows stored top-down; a positive one means the lowest row comes
    // first.
    std::int32_t height = 1;
    std::uint16_t planes = 1;
    std::uint16_t bits = 24;
    // 0 is uncompressed and 3 announces bit-field masks. Build does not tie this to masks or bits,
    // so a case must set matching values itself, or leave them contradictory to provoke an error.
    std::uint32_t compression = 0;
    std::uint32_t colorsUsed = 0;
    std::vector<std::uint32_t> masks {}; // after a 40-byte header, inside a longer one
    // Entries are blue, green, red and a fourth byte, or just the three colours after a 12-byte
    // header.
    Bytes table {}; // the colour table as stored
    // Build adds no row padding, so a case spells out the bytes that bring each row to a multiple
    // of four.
    Bytes pixels {}; // the pixel rows as stored
    // When unset, the pixels are declared to start right behind the table. A set value goes into
    // the file header as it is, even if the pixels end up elsewhere.
    std::optional<std::uint32_t> pixelOffset {};
};

// Serialises the spec without checking it: file header, bitmap header, masks, table, filler,
// pixels. Contradictory fields go through unchanged, which is what the damaged-file cases depend
// on.
Bytes Build(const BmpSpec& spec)
{
    Bytes header;
    Put(header, spec.headerSize, 4);
    // The short header has no room for compression or a colour count, so those two fields and the
    // masks are ignored here.
    if (spec.headerSize == 12) {
        Put(header, std::uint32_t(spec.width), 2);
        Put(header, std::uint32_t(spec.height), 2);
        Put(header, spec.planes, 2);
        Put(header, spec.bits, 2);
    } else {
        Put(header, std::uint32_t(spec.width), 4);
        Put(header, std::uint32_t(spec.height), 4);
        Put(header, spec.planes, 2);
        Put(header, spec.bits, 2);
        Put(header, spec.compression, 4);
        Put(header, 0, 4); // image size
        Put(header, 0, 4); // resolution
        Put(header, 0, 4);
        Put(header, spec.colorsUsed, 4);
        Put(header, 0, 4); // important colours
        // With headerSize 40 the masks make the block longer than the size it declares: three
        // masks give 52 bytes under a size field of 40. With 124 they fall within the declared
        // size, and the loop below fills up the rest.
        for (const std::uint32_t mask : spec.masks)
            Put(header, mask, 4);
        while (header.size() < spec.headerSize)
            header.push_back(0);
    }
    // Uses the bytes really written, not spec.headerSize, so that masks behind a 40-byte header
    // are counted. Three masks put the table at 14 + 52 = 66, where headerSize alone would give
    // 54.
    const std::uint32_t tableStart = 14 + std::uint32_t(header.size());
    const std::uint32_t offset = spec.pixelOffset.value_or(tableStart + std::uint32_t(spec.table.size()));
    Bytes file { 'B', 'M' };
    Put(file, 0, 4); // file size: readers ignore it, and so do we
    Put(file, 0, 4);
    Put(file, offset, 4);
    file.insert(file.end(), header.begin(), header.end());
    file.insert(file.end(), spec.table.begin(), spec.table.end());
    // Fills the gap when pixelOffset lies beyond the table. An offset at or before the current end
    // adds nothing, and the pixels then simply follow the table.
    while (file.size() < offset)
        file.push_back(0);
    file.insert(file.end(), spec.pixels.begin(), spec.pixels.end());
    return file;
}

// Copies the row into a vector, so that EXPECT_EQ compares length and content together and can
// print both sides.
std::vector<Color> RowOf(const Bitmap& bitmap, int y)
{
    const auto row = bitmap.Row(y);
    return { row.begin(), row.end() };
}

// The reverse of Put: reads size bytes, lowest first. The index is unchecked, so callers make sure
// of the file size first.
std::uint32_t Field(const Bytes& bytes, std::size_t offset, int size)
{
    std::uint32_t value = 0;
    for (int b = 0; b < size; ++b)
        value |= std::uint32_t(bytes[offset + std::size_t(b)]) << (8 * b);
    return value;
}

// Each of the four channels follows its own function of x and y, so swapped channels or flipped
// rows show. Larger sizes wrap at 256: 12 * 40 = 480 is stored as 224. In the 5 x 3 pattern no
// channel goes above 160, so an alpha replaced by 255 is noticed in every pixel.
Bitmap Pattern(int width, int height)
{
    Bitmap bitmap(width, height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x)
            bitmap.SetPixel(x, y,
                gfx::MakeColor(
                    std::uint8_t(x * 40), std::uint8_t(y * 50), std::uint8_t(x * y + 7), std::uint8_t(x * 30 + y)));
    }
    return bitmap;
}

// Both carry full alpha because colours from a table are expected to be opaque, although the
// tables here store 0 as the fourth byte.
constexpr Color kBlack = 0xFF000000;
constexpr Color kWhite = 0xFFFFFFFF;

// --- Writing --------------------------------------------------------------

TEST(EncodeBmp, SkinStripLayoutIsByteExact)
{
    const Bitmap strip = Pattern(13, 78);
    // A row takes 13 * 4 = 52 bytes and needs no padding, so the image is 52 * 78 = 4056 bytes,
    // and 4110 with the 54 header bytes.
    const Bytes file = gfx::EncodeBmp(strip, { 32, true });
    // Must stop the test on a mismatch, since the iterators and offsets below rely on this size.
    ASSERT_EQ(file.size(), 4110u);
    const Bytes expectedHeader {
        'B', 'M', 0x0E, 0x10, 0, 0, // file size 4110
        0, 0, 0, 0, // reserved
        54, 0, 0, 0, // pixel offset
        40, 0, 0, 0, // header size
        13, 0, 0, 0, // width
        78, 0, 0, 0, // height: positive, rows bottom-up
        1, 0, 32, 0, // planes, bits
        0, 0, 0, 0, // uncompressed
        0xD8, 0x0F, 0, 0, // image size 4056
        0, 0, 0, 0, 0, 0, 0, 0, // resolution
        0, 0, 0, 0, 0, 0, 0, 0, // colours used, important
    };
    EXPECT_EQ(Bytes(file.begin(), file.begin() + 54), expectedHeader);
    // The first stored pixel is the bottom-left one, B G R A; the last the top-right.
    const Color bottomLeft = strip.Pixel(0, 77);
    // Reading B G R A lowest byte first gives 0xAARRGGBB, the layout of Color, so the field
    // compares directly with the pixel.
    EXPECT_EQ(Field(file, 54, 4), bottomLeft);
    EXPECT_EQ(Field(file, file.size() - 4, 4), strip.Pixel(12, 0));
}

TEST(EncodeBmp, TwentyFourBitRowsArePadded)
{
    const Bytes file = gfx::EncodeBmp(Pattern(5, 3), { 24, false });
    // Five pixels take 15 bytes, padded to 16.
    EXPECT_EQ(file.size(), 54u + 16u * 3u);
    EXPECT_EQ(Field(file, 22, 4), std::uint32_t(-3)); // top-down
    EXPECT_EQ(Field(file, 28, 2), 24u);
    // The image size field counts the padding too: 3 rows of 16 bytes.
    EXPECT_EQ(Field(file, 34, 4), 48u);
}

TEST(EncodeBmp, RefusesOtherBitCounts)
{
    // The decoder reads 1, 8 and 16 bits, but the encoder writes only 24 and 32; 0 and 33 are no
    // valid counts at all.
    for (const int bits : { 0, 1, 8, 16, 33 }) {
        SCOPED_TRACE(bits);
        EXPECT_THROW(gfx::EncodeBmp(Pattern(2, 2), { bits, true }), gfx::Error);
    }
}

struct RoundTripCase {
    const char* name;
    gfx::BmpFormat format;
    // False for 24 bits, where alpha is not stored and the decoder returns opaque pixels.
    bool keepsAlpha;
};

TEST(EncodeBmp, RoundTripsThroughTheDecoder)
{
    const RoundTripCase cases[] = {
        { "ThirtyTwoBottomUp", { 32, true }, true },
        { "ThirtyTwoTopDown", { 32, false }, true },
        { "TwentyFourBottomUp", { 24, true }, false },
        { "TwentyFourTopDown", { 24, false }, false },
    };
    const Bitmap original = Pattern(5, 3);
    for (const RoundTripCase& c : cases) {
        SCOPED_TRACE(c.name);
        const Bitmap decoded = gfx::DecodeBmp(gfx::EncodeBmp(original, c.format));
        Bitmap expected = original;
        // Applies the same loss to the expected bitmap, so the colours are still compared exactly.
        if (!c.keepsAlpha) {
            for (int y = 0; y < expected.Height(); ++y) {
                for (Color& pixel : expected.Row(y))
                    pixel |= 0xFF000000;
            }
        }
        EXPECT_EQ(decoded, expected);
    }
}

TEST(EncodeBmp, EmptyBitmapRoundTrips)
{
    const Bytes file = gfx::EncodeBmp(Bitmap(), {});
    // Headers only, with no pixel bytes behind them.
    EXPECT_EQ(file.size(), 54u);
    EXPECT_TRUE(gfx::DecodeBmp(file).IsEmpty());
}

// --- Reading hand-made files ----------------------------------------------

const Bytes kBlackWhiteTable { 0, 0, 0, 0, 255, 255, 255, 0 };

struct DecodeCase {
    // Becomes part of the test's name, so it must be unique within the suite and hold only
    // characters that GoogleTest accepts there.
    const char* name;
    BmpSpec spec;
    std::vector<std::vector<Color>> expected; // top row first
};

class DecodeBmp : public ::testing::TestWithParam<DecodeCase> { };

TEST_P(DecodeBmp, GivesTheExpectedPixels)
{
    const DecodeCase& c = GetParam();
    const Bitmap bitmap = gfx::DecodeBmp(Build(c.spec));
    // Stops before the loop could index past c.expected. The width is checked through the length
    // of each row, so the case with no rows checks the height alone.
    ASSERT_EQ(bitmap.Height(), int(c.expected.size()));
    for (int y = 0; y < bitmap.Height(); ++y)
        EXPECT_EQ(RowOf(bitmap, y), c.expected[std::size_t(y)]) << "row " << y;
}

// Some values worked out: 0xA0 starts with bits 1 0 1, giving white, black, white. Four-bit pixels
// take the high half first, so 0x21 0x00 is indices 2, 1, 0. In five-bit channels 31 becomes 255,
// and 16 becomes 0x84, as 16 * 255 / 31 is about 131.6. A zero mask leaves its colour channel at
// 0, while a missing alpha mask gives 255.
INSTANTIATE_TEST_SUITE_P(Forms, DecodeBmp,
    ::testing::Values(
        // Rows bottom-up: the first stored row (1 0 1) is the lowest.
        DecodeCase { "OneBit",
            { .width = 3,
                .height = 2,
                .bits = 1,
                .table = kBlackWhiteTable,
                .pixels = { 0xA0, 0, 0, 0, 0x60, 0, 0, 0 } },
            { { kBlack, kWhite, kWhite }, { kWhite, kBlack, kWhite } } },
        DecodeCase { "FourBitWithShortTable",
            { .width = 3,
                .height = 1,
                .bits = 4,
                .colorsUsed = 3,
                .table = { 0, 0, 0, 0, 255, 255, 255, 0, 0x30, 0x20, 0x10, 0 },
                .pixels = { 0x21, 0x00, 0, 0 } },
            { { 0xFF102030, kWhite, kBlack } } },
        DecodeCase { "EightBitTopDown",
            { .width = 2,
                .height = -2,
                .bits = 8,
                .colorsUsed = 2,
                .table = kBlackWhiteTable,
                .pixels = { 0, 1, 0, 0, 1, 1, 0, 0 } },
            { { kBlack, kWhite }, { kWhite, kWhite } } },
        DecodeCase { "TwentyFourBitPadded",
            { .width = 2, .height = 2, .bits = 24, .pixels = { 1, 2, 3, 4, 5, 6, 0, 0, 7, 8, 9, 10, 11, 12, 0, 0 } },
            { { 0xFF090807, 0xFF0C0B0A }, { 0xFF030201, 0xFF060504 } } },
        DecodeCase { "ThirtyTwoBitKeepsAlphaAsStored",
            { .width = 2, .height = 1, .bits = 32, .pixels = { 0x10, 0x20, 0x30, 0x00, 0xFF, 0xFF, 0xFF, 0x80 } },
            { { 0x00302010, 0x80FFFFFF } } },
        DecodeCase { "BitFieldsWithoutAlphaMaskAreOpaque",
            { .width = 1,
                .height = 1,
                .bits = 32,
                .compression = 3,
                .masks = { 0xFF0000, 0xFF00, 0xFF },
                .pixels = { 0x10, 0x20, 0x30, 0x00 } },
            { { 0xFF302010 } } },
        DecodeCase { "BitFieldsWithAnEmptyMask",
            { .width = 1,
                .height = 1,
                .bits = 32,
                .compression = 3,
                .masks = { 0, 0xFF00, 0xFF },
                .pixels = { 0x10, 0x20, 0x30, 0x40 } },
            { { 0xFF002010 } } },
        DecodeCase { "FifthHeaderWithAlphaMask",
            { .headerSize = 124,
                .width = 1,
                .height = 1,
                .bits = 32,
                .compression = 3,
                .masks = { 0xFF0000, 0xFF00, 0xFF, 0xFF000000 },
                .pixels = { 0x10, 0x20, 0x30, 0x40 } },
            { { 0x40302010 } } },
        DecodeCase { "SixteenBitFiveFiveFive",
            { .width = 3, .height = 1, .bits = 16, .pixels = { 0xFF, 0x7F, 0x1F, 0x00, 0x10, 0x00, 0, 0 } },
            { { kWhite, 0xFF0000FF, 0xFF000084 } } },
        DecodeCase { "SixteenBitFiveSixFiveMasks",
            { .width = 1,
                .height = 1,
                .bits = 16,
                .compression = 3,
                .masks = { 0xF800, 0x07E0, 0x001F },
                .pixels = { 0xE0, 0x07, 0, 0 } },
            { { 0xFF00FF00 } } },
        DecodeCase { "CoreHeaderWithThreeByteTable",
            { .headerSize = 12,
                .width = 2,
                .height = 1,
                .bits = 8,
                .table = { 0, 0, 0, 0x30, 0x20, 0x10 },
                .pixels = { 1, 0, 0, 0 } },
            { { 0xFF102030, kBlack } } },
        DecodeCase { "LastRowPaddingMayBeMissing",
            { .width = 1, .height = 2, .bits = 24, .pixels = { 1, 2, 3, 0, 4, 5, 6 } },
            { { 0xFF060504 }, { 0xFF030201 } } },
        DecodeCase { "NoPixels", { .width = 0, .height = 0, .bits = 32 }, {} }),
    [](const auto& info) { return std::string(info.param.name); });

// --- Damaged files ----------------------------------------------------------

struct DamageCase {
    const char* name;
    Bytes file;
    const char* message; // a part of the expected message
};

// The intact base for Cut and With: 70 bytes, made of 54 header bytes and two rows of 6 colour
// bytes plus 2 of padding.
Bytes Valid24()
{
    return Build({ .width = 2, .height = 2, .bits = 24, .pixels = Bytes(16, 0x55) });
}

// Works on its own copy. A size above the current one would append zeros instead of cutting.
Bytes Cut(Bytes file, std::size_t size)
{
    file.resize(size);
    return file;
}

// Overwrites size bytes in a copy, lowest first, and leaves the rest alone. The range must lie
// inside the file. Offset 0 is the signature and offset 10 the pixel offset.
Bytes With(Bytes file, std::size_t offset, std::uint32_t value, int size)
{
    for (int b = 0; b < size; ++b)
        file[offset + std::size_t(b)] = std::uint8_t(value >> (8 * b));
    return file;
}

class DamagedBmp : public ::testing::TestWithParam<DamageCase> { };

// Catches the error by hand because the message matters too: a file refused for a different reason
// than the intended one fails the test.
TEST_P(DamagedBmp, ThrowsSayingWhatIsWrong)
{
    const DamageCase& c = GetParam();
    try {
        gfx::DecodeBmp(c.file);
        // Records the failure and returns from the test, so a decode that succeeds cannot pass
        // unnoticed.
        FAIL() << "no error";
    } catch (const gfx::Error& error) {
        EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos) << error.what();
    }
}

// Some numbers are chosen with care. PixelDataCut removes 3 bytes because the last row ends in 2
// bytes of padding that may be missing. 0xFFFFFFF0 plus 16 bytes of rows wraps to 0 in 32 bits.
// INT_MIN has no positive counterpart in an int. Size 58 leaves the red mask whole and ends before
// the green one. Four bits allow 16 colours, so 17 is one too many. 200 table entries would need
// 800 bytes where 8 are present.
INSTANTIATE_TEST_SUITE_P(Files, DamagedBmp,
    ::testing::Values(DamageCase { "Empty", {}, "shorter than the 14-byte file header" },
        DamageCase { "WrongSignature", With(Valid24(), 0, 'X', 1), "signature" },
        DamageCase { "HeaderCut", Cut(Valid24(), 30), "the bitmap header" },
        DamageCase { "UnknownHeaderSize", Build({ .headerSize = 64, .pixels = Bytes(4, 0) }), "header size 64" },
        DamageCase { "TwoPlanes", Build({ .planes = 2, .pixels = Bytes(4, 0) }), "plane count 2" },
        DamageCase { "SevenBits", Build({ .bits = 7, .pixels = Bytes(4, 0) }), "bit count 7" },
        DamageCase { "ZeroBits", Build({ .bits = 0, .pixels = Bytes(4, 0) }), "bit count 0" },
        DamageCase {
            "CoreWithThirtyTwoBits", Build({ .headerSize = 12, .bits = 32, .pixels = Bytes(4, 0) }), "bit count 32" },
        DamageCase { "NegativeWidth", Build({ .width = -2, .pixels = Bytes(4, 0) }), "negative width" },
        DamageCase { "AbsurdWidth", Build({ .width = 100000, .pixels = Bytes(4, 0) }), "beyond the limit" },
        DamageCase { "SmallestHeight", Build({ .height = INT_MIN, .pixels = Bytes(4, 0) }), "beyond the limit" },
        DamageCase { "PixelDataCut", Cut(Valid24(), Valid24().size() - 3), "pixel data truncated" },
        DamageCase { "OffsetPastTheEnd", With(Valid24(), 10, 5000, 4), "pixel data truncated" },
        DamageCase { "OffsetNearTheLimit", With(Valid24(), 10, 0xFFFFFFF0, 4), "pixel data truncated" },
        DamageCase { "OffsetInsideTheHeaders", With(Valid24(), 10, 20, 4), "inside the headers" },
        DamageCase { "RunLengthCompressed", Build({ .bits = 8, .compression = 1, .pixels = Bytes(4, 0) }),
            "unsupported compression 1" },
        DamageCase { "MasksWithTwentyFourBits",
            Build({ .bits = 24, .compression = 3, .masks = { 0xFF0000, 0xFF00, 0xFF }, .pixels = Bytes(4, 0) }),
            "bit-field masks with 24 bits" },
        DamageCase { "MasksCut", Cut(Build({ .bits = 32, .compression = 3, .masks = { 0xFF0000, 0xFF00, 0xFF } }), 58),
            "the green mask" },
        DamageCase { "SplitMask",
            Build({ .bits = 32, .compression = 3, .masks = { 0xFF00FF, 0xFF00, 0xFF }, .pixels = Bytes(4, 0) }),
            "not one run of bits" },
        DamageCase { "OverlappingMasks",
            Build({ .bits = 32, .compression = 3, .masks = { 0xFFFF00, 0xFF00, 0xFF }, .pixels = Bytes(4, 0) }),
            "overlap" },
        DamageCase { "MaskWiderThanThePixel",
            Build({ .bits = 16, .compression = 3, .masks = { 0xF0000, 0xF00, 0xF }, .pixels = Bytes(4, 0) }),
            "does not fit 16-bit" },
        DamageCase { "IndexPastTheTable",
            Build({ .width = 2, .bits = 8, .colorsUsed = 2, .table = kBlackWhiteTable, .pixels = { 1, 5, 0, 0 } }),
            "pixel (1, 0) uses colour 5 of a table with 2 entries" },
        DamageCase { "TableClaimsTooMuch",
            Build({ .bits = 4, .colorsUsed = 17, .table = Bytes(68, 0), .pixels = Bytes(4, 0) }), "claims 17" },
        DamageCase { "TableCut", Build({ .bits = 8, .colorsUsed = 200, .table = Bytes(8, 0), .pixelOffset = 62 }),
            "the colour table" }),
    [](const auto& info) { return std::string(info.param.name); });

// The file has 14 + 40 + 16 + 8 = 78 bytes. Sizes 0 to 76 are tried, which ends the cuts within
// the headers, the table and the pixels in turn; 77 is left out as it lacks only padding.
TEST(DecodeBmp, EveryCutOfAValidFileIsRefused)
{
    const Bytes file = Build({ .width = 3,
        .height = 2,
        .bits = 8,
        .colorsUsed = 4,
        .table = Bytes(16, 0x40),
        .pixels = { 0, 1, 2, 0, 3, 2, 1, 0 } });
    // Shows that the whole file decodes, so that each refusal below comes from the cut and not
    // from a mistake in the spec.
    ASSERT_NO_THROW(gfx::DecodeBmp(file));
    // The last byte is row padding, which may be missing.
    for (std::size_t size = 0; size + 1 < file.size(); ++size) {
        SCOPED_TRACE(size);
        EXPECT_THROW(gfx::DecodeBmp(std::span(file.data(), size)), gfx::Error);
    }
}

} // namespace
