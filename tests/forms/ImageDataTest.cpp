// SPDX-License-Identifier: MIT

#include "forms/ImageData.h"
#include "forms/FormError.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// The start of a PNG file as far as the parser looks: the signature and the
// header chunk with its checksum (not checked here; the decoder checks it).
Bytes PngHead(std::uint32_t width, std::uint32_t height, std::uint8_t depth = 8, std::uint8_t colourType = 6)
{
    Bytes png { 0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R' };
    // Each side is written high byte first, so 234 becomes 0, 0, 0, 234. After the 16 bytes above,
    // width sits at offset 16 and height at 20.
    for (const std::uint32_t side : { width, height }) {
        for (int shift = 24; shift >= 0; shift -= 8)
            png.push_back(std::uint8_t(side >> shift));
    }
    // Depth lands at offset 24 and colour type at 25. The head is 33 bytes long whatever the
    // arguments, and the offsets expected below count on that.
    png.insert(png.end(), { depth, colourType, 0, 0, 0, 0xAA, 0xBB, 0xCC, 0xDD });
    return png;
}

const Bytes kBmp { 'B', 'M', 1, 2, 3 };

// Lowest byte first: 288 (0x120) in two bytes is 0x20, 0x01. The count must not exceed 4, as
// shifting a 32-bit value by 32 is undefined.
Bytes Little(std::uint32_t value, int count)
{
    Bytes out;
    for (int k = 0; k < count; ++k)
        out.push_back(std::uint8_t(value >> (8 * k)));
    return out;
}

// A part written as { 2 } is one byte of value 2, not two bytes, because braces pick the vector's
// list constructor.
Bytes Join(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes& part : parts)
        out.insert(out.end(), part.begin(), part.end());
    return out;
}

// Density and length take 2 + 4 bytes, so an entry holding a PngHead picture is 39 bytes long.
Bytes Entry(int dpi, const Bytes& png)
{
    return Join({ Little(std::uint32_t(dpi), 2), Little(std::uint32_t(png.size()), 4), png });
}

const Bytes kSetStart { 'N', 'D', 'P', 'I' };

TEST(ImageData, ASetRoundTripsByteForByteAndLeavesThePictureWhereAPlainReaderLooks)
{
    const std::vector<forms::DensityPicture> set {
        forms::MakeDensityPicture(120, PngHead(16, 96)),
        forms::MakeDensityPicture(288, PngHead(39, 234)),
    };
    const Bytes data = forms::EncodeImageData(kBmp, set);
    // Comparing with bytes put together by hand catches a mistake that encoder and parser share,
    // which a round trip alone would let through.
    EXPECT_EQ(data,
        Join({ Little(5, 4), kBmp, kSetStart, { 2 }, Entry(120, PngHead(16, 96)), Entry(288, PngHead(39, 234)) }));
    const forms::ImageData parsed = forms::ParseImageData(data);
    EXPECT_EQ(Bytes(parsed.Bmp.begin(), parsed.Bmp.end()), kBmp);
    EXPECT_EQ(parsed.Densities, set);
    EXPECT_EQ(parsed.Densities[1].Width, 39);
    EXPECT_EQ(parsed.Densities[1].Height, 234);
    EXPECT_EQ(forms::EncodeImageData(parsed.Bmp, parsed.Densities), data);
}

TEST(ImageData, WithoutASetTheDataIsTheCountAndThePicture)
{
    const Bytes data = forms::EncodeImageData(kBmp, {});
    EXPECT_EQ(data, Join({ Little(5, 4), kBmp }));
    EXPECT_TRUE(forms::ParseImageData(data).Densities.empty());
}

TEST(ImageData, DamagedDataIsRefusedWithTheOffsetOfTheFault)
{
    const Bytes head = Join({ Little(5, 4), kBmp });
    const Bytes png = PngHead(16, 96);
    struct Case {
        const char* name;
        Bytes data;
        std::size_t offset;
    };
    // Offsets count from the start of the data. The head fills 0 to 8, the set's signature 9 to 12
    // and its count 13. The first entry has its density at 14, its length at 16 and its picture at
    // 20, which puts the width at 20 + 16 = 36 and the depth at 20 + 24 = 44. A second entry
    // starts at 14 + 6 + 33 = 53. A height that is too large is still reported at 36, where the
    // size begins.
    const Case cases[] = {
        { "NoCount", { 5, 0 }, 0 },
        { "PictureBeyondTheEnd", Join({ Little(6, 4), kBmp }), 0 },
        { "TailThatIsNoSet", Join({ head, { 'X', 'D', 'P', 'I', 1 } }), 9 },
        { "SetSignatureOnly", Join({ head, kSetStart }), 9 },
        { "EmptySet", Join({ head, kSetStart, { 0 } }), 13 },
        { "CutInAPictureHeader", Join({ head, kSetStart, { 1 }, Little(120, 2) }), 14 },
        { "TheBaseDensityAgain", Join({ head, kSetStart, { 1 }, Entry(96, png) }), 14 },
        { "DensitiesOutOfOrder", Join({ head, kSetStart, { 2 }, Entry(192, png), Entry(144, png) }), 14 + 6 + 33 },
        { "PictureLongerThanTheData", Join({ head, kSetStart, { 1 }, Little(120, 2), Little(34, 4), png }), 16 },
        { "PictureThatIsNoPng", Join({ head, kSetStart, { 1 }, Entry(120, Bytes(33, 7)) }), 20 },
        { "SixteenBitPicture", Join({ head, kSetStart, { 1 }, Entry(120, PngHead(16, 96, 16)) }), 44 },
        { "PaletteOrGreyPicture", Join({ head, kSetStart, { 1 }, Entry(120, PngHead(16, 96, 8, 3)) }), 44 },
        { "EmptyPicture", Join({ head, kSetStart, { 1 }, Entry(120, PngHead(0, 96)) }), 36 },
        { "HugePicture", Join({ head, kSetStart, { 1 }, Entry(120, PngHead(16, 1u << 20)) }), 36 },
        { "DensityBeyondAnyScreen", Join({ head, kSetStart, { 1 }, Entry(9601, png) }), 20 },
        { "BytesAfterTheSet", Join({ head, kSetStart, { 1 }, Entry(120, png), { 0 } }), 14 + 6 + 33 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Stays empty unless a FormError arrives, which keeps accepted data apart from a refusal
        // at offset 0.
        std::optional<std::size_t> offset;
        try {
            (void)forms::ParseImageData(c.data);
        } catch (const forms::FormError& error) {
            offset = error.Offset();
        }
        // A failed ASSERT leaves the whole test, so the empty optional is never read below, but
        // the remaining cases do not run either.
        ASSERT_TRUE(offset.has_value()) << "accepted";
        EXPECT_EQ(*offset, c.offset);
    }
}

TEST(ImageData, AnEncoderRefusesASetAReaderWouldRefuse)
{
    const forms::DensityPicture at144 = forms::MakeDensityPicture(144, PngHead(20, 120));
    const forms::DensityPicture at120 = forms::MakeDensityPicture(120, PngHead(16, 96));
    // Both pictures are valid by themselves; only their falling order is refused.
    EXPECT_THROW((void)forms::EncodeImageData(kBmp, std::vector { at144, at120 }), forms::FormError);
    forms::DensityPicture misnamed = at120;
    // The PNG header still says 16, so the stored width now contradicts the picture's own bytes.
    misnamed.Width = 17;
    EXPECT_THROW((void)forms::EncodeImageData(kBmp, std::vector { misnamed }), forms::FormError);
    EXPECT_THROW((void)forms::MakeDensityPicture(96, PngHead(13, 78)), forms::FormError);
    EXPECT_THROW((void)forms::MakeDensityPicture(120, Bytes(40, 0)), forms::FormError);
}

} // namespace
