// SPDX-License-Identifier: MIT

#include "platform/gfx/Png.h"

#include "platform/gfx/Error.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include <sys/resource.h>

using gfx::Bitmap;
using gfx::Color;

namespace {

// Reads a PNG back with libpng, as B G R A pixels.
Bitmap ReadPng(const std::vector<std::uint8_t>& bytes)
{
    // The simplified libpng read API needs the struct zeroed and its version set before the first
    // call. The begin call then fills in width and height from the header, and these size the
    // bitmap.
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size()))
        throw gfx::Error(image.message);
    // The format has to be chosen between the two calls, because it decides how the finish call
    // lays out each pixel: four bytes, blue first.
    image.format = PNG_FORMAT_BGRA;
    Bitmap bitmap(int(image.width), int(image.height));
    // A row stride of 0 means tightly packed rows, here width times four bytes.
    if (!png_image_finish_read(&image, nullptr, bitmap.Data(), 0, nullptr))
        throw gfx::Error(image.message);
    return bitmap;
}

Bitmap Sample()
{
    Bitmap bitmap(3, 2);
    // Index i lands in column i % 3 of row i / 3, so 0x40404040 (i = 4) is pixel (1, 1). The
    // alphas 0xFF, 0x80, 0x40 and 0x00 would reveal lost or premultiplied alpha.
    const Color pixels[] = { 0xFF102030, 0x80FFFFFF, 0x00000000, 0xFF0000FF, 0x40404040, 0xFFFFFFFF };
    for (int i = 0; i < 6; ++i)
        bitmap.SetPixel(i % 3, i / 3, pixels[i]);
    return bitmap;
}

TEST(EncodePng, KeepsEveryChannel)
{
    const std::vector<std::uint8_t> bytes = gfx::EncodePng(Sample());
    // An ASSERT, because the comparison below reads eight bytes.
    ASSERT_GE(bytes.size(), 8u);
    EXPECT_EQ(std::memcmp(bytes.data(), "\x89PNG\r\n\x1a\n", 8), 0);
    EXPECT_EQ(ReadPng(bytes), Sample());
}

TEST(EncodePng, OpaqueDropsAlpha)
{
    Bitmap expected = Sample();
    for (int y = 0; y < expected.Height(); ++y) {
        // Only the alpha bits are forced on and the colour stays unscaled: 0x40404040 becomes
        // 0xFF404040, and the fully transparent pixel becomes black.
        for (Color& pixel : expected.Row(y))
            pixel |= 0xFF000000;
    }
    EXPECT_EQ(ReadPng(gfx::EncodePng(Sample(), gfx::PngAlpha::Opaque)), expected);
}

TEST(EncodePng, EmptyBitmapIsRefused)
{
    EXPECT_THROW(gfx::EncodePng(Bitmap()), gfx::Error);
    EXPECT_THROW(gfx::EncodePng(Bitmap(3, 0)), gfx::Error);
}

TEST(DecodePng, ReadsWhatEncodeWrites)
{
    // The limit equals the longer side of the 3 x 2 sample, so maxSide is inclusive.
    EXPECT_EQ(gfx::DecodePng(gfx::EncodePng(Sample()), 3), Sample());
    // An RGB file has no alpha: every pixel comes back opaque.
    const Bitmap opaque = gfx::DecodePng(gfx::EncodePng(Sample(), gfx::PngAlpha::Opaque), 3);
    EXPECT_EQ(opaque.Pixel(2, 0), 0xFF000000u);
    EXPECT_EQ(opaque.Pixel(1, 1), 0xFF404040u);
}

TEST(DecodePng, RefusesWhatIsNoImageOrTooLarge)
{
    // The cut cases are slices of one good file. Dropping the last 16 bytes removes the 12-byte
    // IEND chunk and four bytes before it; dropping the first byte breaks the signature.
    const std::vector<std::uint8_t> good = gfx::EncodePng(Sample());
    const struct {
        const char* name;
        std::vector<std::uint8_t> data;
        int maxSide;
    } cases[] = {
        { "wider than allowed", good, 2 },
        { "cut in its data", std::vector<std::uint8_t>(good.begin(), good.end() - 16), 3 },
        { "only the signature", std::vector<std::uint8_t>(good.begin(), good.begin() + 8), 3 },
        { "no PNG", std::vector<std::uint8_t>(good.begin() + 1, good.end()), 3 },
        { "nothing", {}, 3 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_THROW(gfx::DecodePng(c.data, c.maxSide), gfx::Error);
    }
    EXPECT_TRUE(gfx::IsPng(good));
    EXPECT_FALSE(gfx::IsPng(std::vector<std::uint8_t>(good.begin() + 1, good.end())));
    // Seven bytes are one short of the signature, so a matching beginning is not enough.
    EXPECT_FALSE(gfx::IsPng(std::vector<std::uint8_t>(good.begin(), good.begin() + 7)));
}

TEST(WritePng, WritesTheEncodedBytes)
{
    const std::filesystem::path path = std::filesystem::temp_directory_path() / "nimbo-png-test.png";
    gfx::WritePng(Sample(), path.string());
    std::ifstream file(path, std::ios::binary);
    const std::vector<std::uint8_t> written { std::istreambuf_iterator<char>(file), {} };
    std::filesystem::remove(path);
    EXPECT_EQ(written, gfx::EncodePng(Sample()));
}

TEST(WritePng, UnwritablePathThrows)
{
    EXPECT_THROW(gfx::WritePng(Sample(), "/nonexistent-folder/picture.png"), gfx::Error);
}

// A picture that cannot be written whole (here: a file-size limit of 10
// bytes) leaves the file it would have replaced as it was.
TEST(WritePng, FailedWriteKeepsTheOldFile)
{
    const std::filesystem::path path = std::filesystem::temp_directory_path() / "nimbo-png-failure-test.png";
    // The temporary stream closes at the end of this statement, so the three bytes are written
    // before the limit applies.
    std::ofstream(path, std::ios::binary) << "old";
    rlimit previous {};
    getrlimit(RLIMIT_FSIZE, &previous);
    rlimit limit = previous;
    // Only the soft limit is lowered; the unchanged hard limit lets the process raise it again.
    limit.rlim_cur = 10;
    setrlimit(RLIMIT_FSIZE, &limit);
    EXPECT_THROW(gfx::WritePng(Sample(), path.string()), gfx::Error);
    // The limit holds for the whole process, so it must be lifted before later tests write files.
    setrlimit(RLIMIT_FSIZE, &previous);
    std::ifstream file(path, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(file), {}), "old");
    std::filesystem::remove(path);
}

} // namespace
