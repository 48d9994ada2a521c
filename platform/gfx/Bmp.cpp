// SPDX-License-Identifier: MIT

#include "platform/gfx/Bmp.h"

#include "platform/gfx/Error.h"

#include <array>
#include <bit>
#include <cstdint>
#include <string>

namespace gfx {

namespace {

// Turns the bytes of a BMP file into a Bitmap and back. DecodeBmp works in a fixed order:
// ReadLayout checks the headers and fills a Layout, ReadColorTable uses it to fetch the palette,
// and once the pixel bytes are known to lie within the file, DecodeRow converts them row by row.
// DecodeRow relies on those earlier checks and reads through a raw pointer. Input that is refused
// ends in Fail, which throws, so no partly decoded image is returned. EncodeBmp goes the other way
// and writes a 40-byte header followed by uncompressed pixels.
constexpr std::size_t kFileHeaderSize = 14;
constexpr std::uint32_t kCoreHeaderSize = 12;
constexpr std::uint32_t kInfoHeaderSize = 40;
constexpr std::uint32_t kCompressionNone = 0; // BI_RGB
constexpr std::uint32_t kCompressionBitFields = 3; // BI_BITFIELDS
constexpr std::uint32_t kCompressionAlphaFields = 6; // BI_ALPHABITFIELDS

[[noreturn]] void Fail(const std::string& what)
{
    throw Error("BMP: " + what);
}

// Little-endian fields at checked offsets; a field past the end is reported
// by name rather than read.
class Reader {
public:
    explicit Reader(std::span<const std::uint8_t> data)
        : FData(data)
    {
    }

    std::size_t Size() const { return FData.size(); }

    std::uint16_t U16(std::size_t offset, const char* what) const
    {
        Need(offset, 2, what);
        return std::uint16_t(FData[offset] | (FData[offset + 1] << 8));
    }

    std::uint32_t U32(std::size_t offset, const char* what) const
    {
        // Each byte is widened to 32 bits unsigned before its shift, because a byte of 0x80 or
        // more shifted left by 24 would not fit a signed int.
        Need(offset, 4, what);
        return std::uint32_t(FData[offset]) | (std::uint32_t(FData[offset + 1]) << 8)
            | (std::uint32_t(FData[offset + 2]) << 16) | (std::uint32_t(FData[offset + 3]) << 24);
    }

    // Reinterprets the same four bytes as two's complement: 0xFFFFFFFE reads as -2, which as a
    // height means two rows stored top-down.
    std::int32_t I32(std::size_t offset, const char* what) const { return std::int32_t(U32(offset, what)); }

    // Does no check of its own, so the caller first covers the range with Need or compares it with
    // Size().
    const std::uint8_t* At(std::size_t offset) const { return FData.data() + offset; }

    void Need(std::uint64_t offset, std::uint64_t count, const char* what) const
    {
        // The sum offset + count is not formed, as it could wrap around for large values. The
        // first test keeps the subtraction in the second from going below zero.
        if (offset > FData.size() || count > FData.size() - offset) {
            Fail(std::string("file truncated: ") + what + " needs " + std::to_string(count) + " bytes at offset "
                + std::to_string(offset) + ", the file has " + std::to_string(FData.size()));
        }
    }

private:
    std::span<const std::uint8_t> FData;
};

// One colour channel described by a bit mask within a pixel value.
class MaskChannel {
public:
    MaskChannel() = default;
    MaskChannel(std::uint32_t mask, int bitCount, const char* name)
        : FMask(mask)
    {
        if (mask == 0)
            return;
        // For the mask 0x7C00 the shift is 10 and the width 5 bits.
        FShift = std::countr_zero(mask);
        FBits = std::popcount(mask);
        // In a single run the ones counted from the lowest set bit are all the ones there are.
        // 0x0F0F fails: 8 bits are set but only 4 follow each other.
        if (std::countr_one(mask >> FShift) != FBits)
            Fail(std::string(name) + " mask " + Hex(mask) + " is not one run of bits");
        // The test for 32 comes first because shifting a 32-bit value by 32 is undefined; at that
        // width every mask fits anyway.
        if (bitCount < 32 && (mask >> bitCount) != 0)
            Fail(
                std::string(name) + " mask " + Hex(mask) + " does not fit " + std::to_string(bitCount) + "-bit pixels");
    }

    bool IsPresent() const { return FMask != 0; }
    std::uint32_t Mask() const { return FMask; }

    // An absent channel (a zero mask) reads as 0.
    std::uint8_t Extract(std::uint32_t pixel) const
    {
        if (FBits == 0)
            return 0;
        const std::uint64_t value = (pixel & FMask) >> FShift;
        // Wide channels keep their top 8 bits, so the 10-bit value 1023 becomes 255.
        if (FBits >= 8)
            return std::uint8_t(value >> (FBits - 8));
        // Narrow channels are scaled so that their maximum becomes 255, rounded to nearest: with 5
        // bits the maximum is 31, and 16 gives (16 * 255 + 15) / 31 = 132.
        const std::uint64_t maximum = (std::uint64_t(1) << FBits) - 1;
        return std::uint8_t((value * 255 + maximum / 2) / maximum);
    }

    static std::string Hex(std::uint32_t value)
    {
        static const char digits[] = "0123456789ABCDEF";
        std::string text = "0x";
        for (int shift = 28; shift >= 0; shift -= 4)
            text += digits[(value >> shift) & 0xF];
        return text;
    }

private:
    std::uint32_t FMask = 0;
    int FShift = 0;
    int FBits = 0;
};

// What the headers say, as far as decoding needs it. When ReadLayout returns one, both sides lie
// between 0 and kMaxDimension, and PixelOffset is not before TableStart. The channels are filled
// in for files with masks and for plain 16-bit pixels, and stay absent otherwise.
struct Layout {
    std::uint32_t HeaderSize = 0;
    std::int64_t Width = 0;
    std::int64_t Height = 0; // positive; TopDown says the order
    bool TopDown = false;
    int BitCount = 0;
    std::uint32_t Compression = kCompressionNone;
    std::uint32_t ColorsUsed = 0;
    std::size_t PixelOffset = 0;
    std::size_t TableStart = 0; // first byte after the headers and any masks
    std::size_t TableEntrySize = 4;
    MaskChannel Red, Green, Blue, Alpha;
};

// Offsets here count from the start of the file, so a field of the info header is found at its own
// offset plus 14. Compression and ColorsUsed keep their zero defaults for the core header, which
// has no such fields.
Layout ReadLayout(const Reader& in)
{
    if (in.Size() < kFileHeaderSize)
        Fail("not a bitmap file: " + std::to_string(in.Size()) + " bytes is shorter than the 14-byte file header");
    if (*in.At(0) != 'B' || *in.At(1) != 'M')
        Fail("not a bitmap file: the signature is not \"BM\"");

    Layout layout;
    layout.PixelOffset = in.U32(10, "the pixel data offset");
    layout.HeaderSize = in.U32(14, "the header size");
    const bool core = layout.HeaderSize == kCoreHeaderSize;
    if (!core && layout.HeaderSize != kInfoHeaderSize && layout.HeaderSize != 52 && layout.HeaderSize != 56
        && layout.HeaderSize != 108 && layout.HeaderSize != 124)
        Fail("unsupported header size " + std::to_string(layout.HeaderSize));
    // Makes sure the whole declared header is there, not just the fields read below: a 124-byte
    // header needs a file of at least 138 bytes.
    in.Need(kFileHeaderSize, layout.HeaderSize, "the bitmap header");

    std::uint16_t planes = 0;
    // The core header stores its sides as unsigned 16-bit numbers, so such an image cannot be
    // top-down. Its palette entries take three bytes instead of four.
    if (core) {
        layout.Width = in.U16(18, "the width");
        layout.Height = in.U16(20, "the height");
        planes = in.U16(22, "the plane count");
        layout.BitCount = in.U16(24, "the bit count");
        layout.TableEntrySize = 3;
    } else {
        layout.Width = in.I32(18, "the width");
        layout.Height = in.I32(22, "the height");
        planes = in.U16(26, "the plane count");
        layout.BitCount = in.U16(28, "the bit count");
        layout.Compression = in.U32(30, "the compression");
        layout.ColorsUsed = in.U32(46, "the colour count");
    }
    // The height is held in 64 bits, so even the lowest 32-bit value can be negated. This has to
    // come before the limit check, which compares only against the upper bound.
    if (layout.Height < 0) {
        layout.TopDown = true;
        layout.Height = -layout.Height;
    }
    if (planes != 1)
        Fail("plane count " + std::to_string(planes) + " is not 1");
    if (layout.Width < 0)
        Fail("negative width " + std::to_string(layout.Width));
    if (layout.Width > Bitmap::kMaxDimension || layout.Height > Bitmap::kMaxDimension) {
        Fail("image size " + std::to_string(layout.Width) + " x " + std::to_string(layout.Height)
            + " is beyond the limit of " + std::to_string(Bitmap::kMaxDimension) + " on each side");
    }

    const int bits = layout.BitCount;
    // 16 and 32 bits are accepted only with the longer headers.
    const bool knownBits = bits == 1 || bits == 4 || bits == 8 || bits == 24 || (!core && (bits == 16 || bits == 32));
    if (!knownBits)
        Fail("unsupported bit count " + std::to_string(bits));

    std::size_t masksEnd = kFileHeaderSize + layout.HeaderSize;
    switch (layout.Compression) {
    case kCompressionNone:
        // Plain 16-bit pixels carry no masks in the file, so the fixed five bits per channel are
        // set here and DecodeRow can treat them like masked ones. The top bit is ignored.
        if (bits == 16) {
            layout.Red = MaskChannel(0x7C00, 16, "red");
            layout.Green = MaskChannel(0x03E0, 16, "green");
            layout.Blue = MaskChannel(0x001F, 16, "blue");
        }
        break;
    case kCompressionBitFields:
    case kCompressionAlphaFields: {
        if (bits != 16 && bits != 32)
            Fail("bit-field masks with " + std::to_string(bits) + " bits per pixel");
        // A 40-byte header is followed by its masks; longer headers hold them.
        const std::size_t maskStart = kFileHeaderSize + kInfoHeaderSize;
        // Headers of 56 bytes or more have room for a fourth mask at offset 66, so alpha is read
        // from them under either compression value.
        const bool withAlpha = layout.Compression == kCompressionAlphaFields || layout.HeaderSize >= 56;
        // A 40-byte header ends at offset 54; three masks behind it move the start of the colour
        // table to 66, four move it to 70.
        if (layout.HeaderSize == kInfoHeaderSize)
            masksEnd = maskStart + (withAlpha ? 16 : 12);
        layout.Red = MaskChannel(in.U32(maskStart, "the red mask"), bits, "red");
        layout.Green = MaskChannel(in.U32(maskStart + 4, "the green mask"), bits, "green");
        layout.Blue = MaskChannel(in.U32(maskStart + 8, "the blue mask"), bits, "blue");
        if (withAlpha)
            layout.Alpha = MaskChannel(in.U32(maskStart + 12, "the alpha mask"), bits, "alpha");
        const std::uint32_t masks[]
            = { layout.Red.Mask(), layout.Green.Mask(), layout.Blue.Mask(), layout.Alpha.Mask() };
        // Compares each pair once. An absent channel has a zero mask and so overlaps nothing.
        for (int a = 0; a < 4; ++a) {
            for (int b = a + 1; b < 4; ++b) {
                if ((masks[a] & masks[b]) != 0)
                    Fail("colour masks overlap");
            }
        }
        break;
    }
    default:
        Fail("unsupported compression " + std::to_string(layout.Compression)
            + " (only uncompressed images and bit-field masks are read)");
    }
    layout.TableStart = masksEnd;
    // ReadColorTable subtracts TableStart from PixelOffset without a check and depends on this
    // one.
    if (layout.PixelOffset < masksEnd) {
        Fail("pixel data offset " + std::to_string(layout.PixelOffset) + " lies inside the headers, which end at "
            + std::to_string(masksEnd));
    }
    return layout;
}

// Returns an empty table above 8 bits per pixel, where pixels hold colours rather than indices.
// For the longer headers a colour count of 0 means the full table, such as 16 entries at 4 bits.
std::vector<Color> ReadColorTable(const Reader& in, const Layout& layout)
{
    if (layout.BitCount > 8)
        return {};
    const std::uint32_t possible = 1u << layout.BitCount;
    std::size_t count = possible;
    // With 1-bit pixels, a table at offset 26 and pixels at 32, (32 - 26) / 3 gives 2 entries. The
    // minimum keeps a wider gap before the pixels from being read as further colours.
    if (layout.TableEntrySize == 3) {
        // The core form has no colour count: the table runs up to the pixels.
        count = std::min<std::size_t>(possible, (layout.PixelOffset - layout.TableStart) / 3);
    } else if (layout.ColorsUsed != 0) {
        // Bounding the count here also bounds the table allocated below to 256 entries.
        if (layout.ColorsUsed > possible) {
            Fail("the colour table claims " + std::to_string(layout.ColorsUsed) + " entries, more than the "
                + std::to_string(possible) + " that " + std::to_string(layout.BitCount) + "-bit pixels can use");
        }
        count = layout.ColorsUsed;
    }
    in.Need(layout.TableStart, count * layout.TableEntrySize, "the colour table");
    std::vector<Color> table(count);
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t* entry = in.At(layout.TableStart + i * layout.TableEntrySize);
        // Entries are stored blue, green, red; a fourth byte, where there is one, is skipped over.
        table[i] = MakeColor(entry[2], entry[1], entry[0]);
    }
    return table;
}

// The caller guarantees that row points at enough bytes for out.size() pixels. The y passed in is
// the row in the finished image and serves only the error message.
void DecodeRow(
    const std::uint8_t* row, const Layout& layout, const std::vector<Color>& table, std::span<Color> out, int y)
{
    const int width = int(out.size());
    switch (layout.BitCount) {
    case 1:
    case 4:
    case 8: {
        const int bits = layout.BitCount;
        const int perByte = 8 / bits;
        const unsigned mask = (1u << bits) - 1;
        for (int x = 0; x < width; ++x) {
            // The leftmost pixel sits in the highest bits: at 4 bits, x = 0 shifts by 4 and x = 1
            // by 0; at 1 bit, x = 0 shifts by 7.
            const int shift = 8 - bits * (x % perByte + 1);
            const unsigned index = static_cast<unsigned>(row[x / perByte] >> shift) & mask;
            // A table may be shorter than the pixel width allows, so an index can be valid for the
            // bit count and still have no colour.
            if (index >= table.size()) {
                Fail("pixel (" + std::to_string(x) + ", " + std::to_string(y) + ") uses colour " + std::to_string(index)
                    + " of a table with " + std::to_string(table.size()) + " entries");
            }
            out[std::size_t(x)] = table[index];
        }
        break;
    }
    case 24:
        for (int x = 0; x < width; ++x) {
            const std::uint8_t* p = row + 3 * x;
            out[std::size_t(x)] = MakeColor(p[2], p[1], p[0]);
        }
        break;
    case 32:
        // Having no colour masks is how plain 32-bit pixels are told apart here. Their fourth byte
        // is taken as alpha, so what EncodeBmp writes at 32 bits keeps its alpha when read back.
        if (!layout.Red.IsPresent() && !layout.Green.IsPresent() && !layout.Blue.IsPresent()) {
            // Plain 32-bit pixels are B G R A exactly as a Bitmap holds them.
            for (int x = 0; x < width; ++x) {
                const std::uint8_t* p = row + 4 * x;
                out[std::size_t(x)] = MakeColor(p[2], p[1], p[0], p[3]);
            }
            break;
        }
        // 32-bit pixels with masks share the 16-bit path, which takes its pixel size from the bit
        // count.
        [[fallthrough]];
    case 16:
        for (int x = 0; x < width; ++x) {
            const int size = layout.BitCount / 8;
            std::uint32_t value = 0;
            // Builds the pixel from its lowest byte up: the bytes 00 7C give 0x7C00, which the
            // plain 16-bit masks read as full red.
            for (int b = 0; b < size; ++b)
                value |= std::uint32_t(row[size * x + b]) << (8 * b);
            // Without an alpha mask the pixel is opaque; Extract alone would give 0 for the absent
            // channel.
            const std::uint8_t alpha = layout.Alpha.IsPresent() ? layout.Alpha.Extract(value) : 255;
            out[std::size_t(x)]
                = MakeColor(layout.Red.Extract(value), layout.Green.Extract(value), layout.Blue.Extract(value), alpha);
        }
        break;
    default:
        Fail("unsupported bit count " + std::to_string(layout.BitCount));
    }
}

// Writes the low 16 bits, lowest byte first. Neither this nor Put32 checks the offset, so out must
// already be large enough.
void Put16(std::vector<std::uint8_t>& out, std::size_t offset, std::uint32_t value)
{
    out[offset] = std::uint8_t(value);
    out[offset + 1] = std::uint8_t(value >> 8);
}

void Put32(std::vector<std::uint8_t>& out, std::size_t offset, std::uint32_t value)
{
    for (int b = 0; b < 4; ++b)
        out[offset + std::size_t(b)] = std::uint8_t(value >> (8 * b));
}

} // namespace

Bitmap DecodeBmp(std::span<const std::uint8_t> data)
{
    const Reader in(data);
    const Layout layout = ReadLayout(in);
    const std::vector<Color> table = ReadColorTable(in, layout);

    // Pixel bits are rounded up to whole bytes and rows to multiples of four: 9 pixels at 1 bit
    // take 2 bytes and a stride of 4, so three rows need 4 * 2 + 2 = 10 bytes.
    const std::uint64_t rowBytes = (std::uint64_t(layout.Width) * std::uint64_t(layout.BitCount) + 7) / 8;
    const std::uint64_t stride = (rowBytes + 3) / 4 * 4;
    // The padding after the last row is often left out; nothing needs it.
    const std::uint64_t needed = layout.Height == 0 ? 0 : stride * std::uint64_t(layout.Height - 1) + rowBytes;
    // Comes before the bitmap is allocated, so a short file that claims a huge image is refused
    // without taking memory for it. It also covers every pointer handed to DecodeRow below.
    if (layout.PixelOffset > in.Size() || needed > in.Size() - layout.PixelOffset) {
        Fail("pixel data truncated: " + std::to_string(layout.Width) + " x " + std::to_string(layout.Height) + " at "
            + std::to_string(layout.BitCount) + " bits needs " + std::to_string(needed) + " bytes from offset "
            + std::to_string(layout.PixelOffset) + ", the file has " + std::to_string(in.Size()));
    }

    Bitmap bitmap(int(layout.Width), int(layout.Height));
    for (int row = 0; row < bitmap.Height(); ++row) {
        // Rows are read in file order and placed by y: in a bottom-up image of height 3, the first
        // row in the file becomes y = 2.
        const int y = layout.TopDown ? row : bitmap.Height() - 1 - row;
        DecodeRow(in.At(layout.PixelOffset + std::size_t(row) * stride), layout, table, bitmap.Row(y), y);
    }
    return bitmap;
}

std::vector<std::uint8_t> EncodeBmp(const Bitmap& bitmap, BmpFormat format)
{
    if (format.BitsPerPixel != 24 && format.BitsPerPixel != 32)
        Fail("cannot write " + std::to_string(format.BitsPerPixel) + " bits per pixel (only 24 and 32)");
    const std::size_t bytesPerPixel = std::size_t(format.BitsPerPixel / 8);
    // Three pixels at 24 bits take 9 bytes and are padded to 12.
    const std::size_t stride = (std::size_t(bitmap.Width()) * bytesPerPixel + 3) / 4 * 4;
    const std::size_t imageSize = stride * std::size_t(bitmap.Height());
    const std::size_t offset = kFileHeaderSize + kInfoHeaderSize;

    // Starting from zeros settles the row padding and the header fields that are not set below.
    std::vector<std::uint8_t> out(offset + imageSize, 0);
    out[0] = 'B';
    out[1] = 'M';
    // The largest bitmap at 32 bits gives 2^30 + 54 bytes, so the size fits the 32-bit field.
    Put32(out, 2, std::uint32_t(out.size()));
    Put32(out, 10, std::uint32_t(offset));
    Put32(out, 14, kInfoHeaderSize);
    Put32(out, 18, std::uint32_t(bitmap.Width()));
    // A negative height marks rows stored top-down. It is written as two's complement, which
    // ReadLayout turns back into a positive height and TopDown.
    Put32(out, 22, std::uint32_t(format.BottomUp ? bitmap.Height() : -bitmap.Height()));
    Put16(out, 26, 1);
    Put16(out, 28, std::uint32_t(format.BitsPerPixel));
    Put32(out, 30, kCompressionNone);
    Put32(out, 34, std::uint32_t(imageSize));
    // Resolution, colour count and important colours stay 0.

    for (int row = 0; row < bitmap.Height(); ++row) {
        const int y = format.BottomUp ? bitmap.Height() - 1 - row : row;
        std::uint8_t* p = out.data() + offset + std::size_t(row) * stride;
        for (const Color pixel : bitmap.Row(y)) {
            p[0] = BlueOf(pixel);
            p[1] = GreenOf(pixel);
            p[2] = RedOf(pixel);
            // At 24 bits there is no place for alpha, so it is lost in the file.
            if (bytesPerPixel == 4)
                p[3] = AlphaOf(pixel);
            p += bytesPerPixel;
        }
    }
    return out;
}

} // namespace gfx
