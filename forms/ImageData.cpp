// SPDX-License-Identifier: MIT

#include "forms/ImageData.h"

#include "forms/FormError.h"

#include <array>
#include <cstring>
#include <string>
#include <utility>

namespace forms {

namespace {

// Takes stored bitmap data apart into its base picture and its pictures for denser screens, and
// puts such data together again. Reading, writing and making a single picture go through the same
// check of density, PNG header and side length, so what one direction refuses the other refuses
// too. Pixels are not decoded here; the check stops at the PNG's header fields. The base picture
// comes back as a view into the caller's bytes, while the denser pictures are copied.
constexpr std::array<std::uint8_t, 4> kSetSignature { 'N', 'D', 'P', 'I' };
constexpr std::array<std::uint8_t, 8> kPngSignature { 0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n' };
// The PNG header chunk: its length (13) and type, then width, height, bit
// depth and colour type; 8 bits of RGBA (type 6) are what the pictures hold.
constexpr std::array<std::uint8_t, 8> kHeaderChunk { 0, 0, 0, 13, 'I', 'H', 'D', 'R' };
// The signature takes 8 bytes, the chunk's length and type 8 more, then width 4, height 4, depth 1
// and colour type 1. With these 26 bytes present, index 25 is the last one CheckPicture reads.
constexpr std::size_t kPngHeaderEnd = 8 + 8 + 10;
constexpr std::uint8_t kBitDepth = 8;
constexpr std::uint8_t kRgbaColourType = 6;

// Checks no bounds, so the caller must know that count bytes exist from at on. The bytes C0 00
// read with a count of 2 give 192.
std::uint32_t ReadLittle(std::span<const std::uint8_t> bytes, std::size_t at, int count)
{
    std::uint32_t value = 0;
    for (int k = 0; k < count; ++k)
        value |= std::uint32_t(bytes[at + std::size_t(k)]) << (8 * k);
    return value;
}

std::uint32_t ReadBig(std::span<const std::uint8_t> bytes, std::size_t at)
{
    return (std::uint32_t(bytes[at]) << 24) | (std::uint32_t(bytes[at + 1]) << 16) | (std::uint32_t(bytes[at + 2]) << 8)
        | std::uint32_t(bytes[at + 3]);
}

// Bits above the count written are dropped. Two bytes are enough for a density because
// CheckPicture has limited it to 9600 by then.
void WriteLittle(std::vector<std::uint8_t>& out, std::uint32_t value, int count)
{
    for (int k = 0; k < count; ++k)
        out.push_back(std::uint8_t(value >> (8 * k)));
}

bool StartsWith(std::span<const std::uint8_t> bytes, std::span<const std::uint8_t> prefix)
{
    // The sizes are compared first, so memcmp never reads past the end of bytes.
    return bytes.size() >= prefix.size() && std::memcmp(bytes.data(), prefix.data(), prefix.size()) == 0;
}

struct PictureSize {
    int Width;
    int Height;
};

// The size a PNG's header states; offset is where the PNG starts, for errors.
PictureSize CheckPicture(int pixelsPerInch, std::span<const std::uint8_t> png, std::size_t offset)
{
    if (pixelsPerInch <= kBaseDensity || pixelsPerInch > kLargestDensity)
        throw FormError("a density picture is for " + std::to_string(pixelsPerInch) + " dpi, not above "
                + std::to_string(kBaseDensity) + " and up to " + std::to_string(kLargestDensity),
            offset);
    // The length test has to come first: it makes the subspan and the fixed indices up to 25
    // valid.
    if (png.size() < kPngHeaderEnd || !StartsWith(png, kPngSignature)
        || !StartsWith(png.subspan(kPngSignature.size()), kHeaderChunk))
        throw FormError("the picture for " + std::to_string(pixelsPerInch) + " dpi is no PNG file", offset);
    const std::uint32_t width = ReadBig(png, 16);
    const std::uint32_t height = ReadBig(png, 20);
    // The sides are compared while still unsigned. After the cast to int, 0x80000000 would be
    // negative and pass an upper limit.
    if (width == 0 || height == 0 || width > std::uint32_t(kLargestPictureSide)
        || height > std::uint32_t(kLargestPictureSide))
        throw FormError("the picture for " + std::to_string(pixelsPerInch) + " dpi is " + std::to_string(width) + " x "
                + std::to_string(height) + " pixels, not 1 to " + std::to_string(kLargestPictureSide) + " a side",
            offset + 16);
    if (png[24] != kBitDepth || png[25] != kRgbaColourType)
        throw FormError("the picture for " + std::to_string(pixelsPerInch) + " dpi is not 8-bit RGBA", offset + 24);
    return { int(width), int(height) };
}

} // namespace

ImageData ParseImageData(std::span<const std::uint8_t> data)
{
    if (data.size() < 4)
        throw FormError("bitmap data is too short", 0);
    const std::uint32_t size = ReadLittle(data, 0, 4);
    // Subtracting from the real size, known to be at least 4, cannot wrap, whereas adding 4 to a
    // stated size near 2^32 could.
    if (size > data.size() - 4)
        throw FormError("bitmap data is shorter than its stated size", 0);
    ImageData parsed;
    parsed.Bmp = data.subspan(4, size);
    std::size_t at = 4 + std::size_t(size);
    if (at == data.size())
        return parsed;
    if (!StartsWith(data.subspan(at), kSetSignature) || data.size() - at < kSetSignature.size() + 1)
        throw FormError("bitmap data goes on after its picture with no density set", at);
    at += kSetSignature.size();
    const int count = data[at++];
    if (count == 0)
        throw FormError("a density set holds no picture", at - 1);
    // Starting from 96 makes one comparison cover both rules: the first density must be above the
    // base, and a repeated density fails like a smaller one.
    int previous = kBaseDensity;
    for (int k = 0; k < count; ++k) {
        if (data.size() - at < 6)
            throw FormError("a density set ends inside a picture's header", at);
        const auto pixelsPerInch = int(ReadLittle(data, at, 2));
        const std::uint32_t length = ReadLittle(data, at + 2, 4);
        if (pixelsPerInch <= previous)
            throw FormError("the densities of a set do not ascend from " + std::to_string(kBaseDensity), at);
        // The header test above guarantees 6 bytes from here on, so this subtraction does not go
        // below zero.
        if (length > data.size() - at - 6)
            throw FormError(
                "the picture for " + std::to_string(pixelsPerInch) + " dpi is longer than the data left", at + 2);
        const std::span<const std::uint8_t> png = data.subspan(at + 6, length);
        const PictureSize picture = CheckPicture(pixelsPerInch, png, at + 6);
        parsed.Densities.push_back({ pixelsPerInch, picture.Width, picture.Height, { png.begin(), png.end() } });
        previous = pixelsPerInch;
        at += 6 + length;
    }
    if (at != data.size())
        throw FormError("bitmap data goes on after its density set", at);
    return parsed;
}

std::vector<std::uint8_t> EncodeImageData(std::span<const std::uint8_t> bmp, std::span<const DensityPicture> densities)
{
    std::vector<std::uint8_t> out;
    WriteLittle(out, std::uint32_t(bmp.size()), 4);
    out.insert(out.end(), bmp.begin(), bmp.end());
    if (densities.empty())
        return out;
    if (densities.size() > 255)
        throw FormError("a density set holds at most 255 pictures");
    out.insert(out.end(), kSetSignature.begin(), kSetSignature.end());
    out.push_back(std::uint8_t(densities.size()));
    int previous = kBaseDensity;
    for (const DensityPicture& picture : densities) {
        // Errors give the position in the output where the picture's header would have started.
        const std::size_t offset = out.size();
        if (picture.PixelsPerInch <= previous)
            throw FormError("the densities of a set do not ascend from " + std::to_string(kBaseDensity), offset);
        const PictureSize size = CheckPicture(picture.PixelsPerInch, picture.Png, offset);
        if (size.Width != picture.Width || size.Height != picture.Height)
            throw FormError(
                "the picture for " + std::to_string(picture.PixelsPerInch) + " dpi is not of the size it is said to be",
                offset);
        WriteLittle(out, std::uint32_t(picture.PixelsPerInch), 2);
        WriteLittle(out, std::uint32_t(picture.Png.size()), 4);
        out.insert(out.end(), picture.Png.begin(), picture.Png.end());
        previous = picture.PixelsPerInch;
    }
    return out;
}

DensityPicture MakeDensityPicture(int pixelsPerInch, std::vector<std::uint8_t> png)
{
    // The size has to be read before the bytes are moved into the result.
    const PictureSize size = CheckPicture(pixelsPerInch, png, 0);
    return { pixelsPerInch, size.Width, size.Height, std::move(png) };
}

} // namespace forms
