// SPDX-License-Identifier: MIT

#include "platform/gfx/Error.h"
#include "tools/skingen/Canvas.h"
#include "tools/skingen/Icon.h"
#include "tools/skingen/Output.h"
#include "tools/skingen/Skins.h"

#include <gtest/gtest.h>

#include <png.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <string>

#include <sys/resource.h>

namespace {

using gfx::MakeColor;
using skingen::kFrameSize;
using skingen::Skin;

// Tests the skin and icon generator at three levels: the bytes of its files, the pixels of its
// pictures, and the canvas and writer beneath them. GeneratedFile draws a file when first asked
// and shares the bytes between tests, while DrawStrip, DrawIcon and DrawThemeIcon give fresh
// pictures to compare with them. Frame and FrameAt cut single frames out of a strip, and DecodePng
// lets libpng judge the PNG files. Most expected numbers belong to the 96-dpi art; the density
// table states what they become at other scales.
constexpr std::size_t kStripFileSize = 4110;
// A 14-byte file header and a 40-byte info header come before the pixels. With 13 x 78 pixels of 4
// bytes, 54 + 4056 gives the file size of 4110.
constexpr std::size_t kPixelOffset = 54;
// Six frames of 13 rows, one above the other.
constexpr int kStripHeight = 78;

std::uint32_t U32At(const std::vector<std::uint8_t>& bytes, std::size_t at)
{
    // Little-endian: the bytes 0E 10 00 00 read as 4110. Each byte is widened first, because a
    // plain byte would become a signed int and the shift by 24 could reach its sign bit. A file
    // that is too short makes at() throw, which fails the test instead of reading past the end.
    return std::uint32_t(bytes.at(at)) | std::uint32_t(bytes.at(at + 1)) << 8 | std::uint32_t(bytes.at(at + 2)) << 16
        | std::uint32_t(bytes.at(at + 3)) << 24;
}

unsigned U16At(const std::vector<std::uint8_t>& bytes, std::size_t at)
{
    return unsigned(bytes.at(at)) | unsigned(bytes.at(at + 1)) << 8;
}

std::vector<std::uint8_t> ReadFile(const std::filesystem::path& path)
{
    std::ifstream stream(path, std::ios::binary);
    // A file that cannot be opened gives an empty vector, which the caller must tell from a file
    // that is really empty. The stream-buffer iterators keep every byte, where formatted reading
    // would skip white space.
    return { std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>() };
}

// Pixel (x, y) of a strip file, y counted from the image's top row while the
// file stores the bottom row first.
gfx::Color FilePixel(const std::vector<std::uint8_t>& file, int x, int y)
{
    // Pixel (0, 77), in the bottom row, is at offset 54; pixel (0, 0) is 77 rows of 52 bytes
    // further on, at 4058.
    return U32At(file, kPixelOffset + (std::size_t(kStripHeight - 1 - y) * kFrameSize + std::size_t(x)) * 4);
}

gfx::Bitmap Frame(const gfx::Bitmap& strip, int frame)
{
    // Frame 2, for example, is copied from strip rows 26 to 38. This holds for 96-dpi strips only;
    // FrameAt takes the side of the frame for the others.
    gfx::Bitmap result(kFrameSize, kFrameSize);
    for (int y = 0; y < kFrameSize; ++y) {
        for (int x = 0; x < kFrameSize; ++x)
            result.SetPixel(x, y, strip.Pixel(x, frame * kFrameSize + y));
    }
    return result;
}

// The smallest rectangle holding every pixel whose alpha is not 0.
gfx::Rect VisibleBounds(const gfx::Bitmap& frame)
{
    // The edges start inside out, so the first visible pixel sets all four. If there is none,
    // right stays 0, is not greater than left, and the empty rectangle is returned.
    int left = frame.Width(), top = frame.Height(), right = 0, bottom = 0;
    for (int y = 0; y < frame.Height(); ++y) {
        for (int x = 0; x < frame.Width(); ++x) {
            if (gfx::AlphaOf(frame.Pixel(x, y)) == 0)
                continue;
            left = std::min(left, x);
            top = std::min(top, y);
            // Right and bottom are exclusive: a visible pixel in column 9 gives a right edge of
            // 10.
            right = std::max(right, x + 1);
            bottom = std::max(bottom, y + 1);
        }
    }
    return right > left ? gfx::Rect::FromEdges(left, top, right, bottom) : gfx::Rect {};
}

std::string StripName(Skin skin)
{
    return skingen::StripFileName(skin);
}

// The generator's list of files; each is drawn only when a test asks for it.
const std::vector<skingen::OutputFile>& Generated()
{
    static const std::vector<skingen::OutputFile> files = skingen::GenerateFiles();
    return files;
}

// A generated file's bytes, drawn once for the whole test program.
const std::vector<std::uint8_t>& GeneratedFile(const std::string& path)
{
    // A map keeps its elements in place when others are added, so references handed out earlier
    // stay valid while more files are drawn.
    static std::map<std::string, std::vector<std::uint8_t>> drawn;
    if (const auto found = drawn.find(path); found != drawn.end())
        return found->second;
    for (const skingen::OutputFile& file : Generated()) {
        // The right side of the assignment is evaluated first, so a Draw that throws leaves no
        // empty entry for a later test to find.
        if (file.Path == path)
            return drawn[path] = file.Draw();
    }
    // The function returns a reference, so the empty result has to outlive the call. The failure
    // is recorded without leaving the function, because the ASSERT macros cannot be used where a
    // value is returned.
    static const std::vector<std::uint8_t> none;
    ADD_FAILURE() << "the generator writes no " << path;
    return none;
}

// A PNG file's pixels as 8-bit R G B A with straight alpha, read by libpng
// itself rather than by anything of ours.
struct RgbaImage {
    int Width = 0;
    int Height = 0;
    std::vector<std::uint8_t> Pixels;

    bool operator==(const RgbaImage&) const = default;
    std::array<int, 4> At(int x, int y) const
    {
        // Four bytes per pixel, rows from the top: in an image 16 wide, pixel (1, 2) starts at (2
        // * 16 + 1) * 4 = 132. at() guards only the end of the buffer; an x past the width would
        // read from the next row.
        const std::size_t at = (std::size_t(y) * std::size_t(Width) + std::size_t(x)) * 4;
        return { Pixels.at(at), Pixels.at(at + 1), Pixels.at(at + 2), Pixels.at(at + 3) };
    }
};

std::optional<RgbaImage> DecodePng(const std::vector<std::uint8_t>& bytes)
{
    png_image image {};
    // libpng refuses a png_image whose version is not set; the other fields must start as zero.
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size()))
        return std::nullopt;
    // Chosen before the buffer is sized, because PNG_IMAGE_SIZE depends on the format: 16 x 16
    // pixels take 1024 bytes as RGBA. libpng converts whatever the file holds to this format.
    image.format = PNG_FORMAT_RGBA;
    RgbaImage result { int(image.width), int(image.height), std::vector<std::uint8_t>(PNG_IMAGE_SIZE(image)) };
    // A row stride of 0 means rows packed without gaps, top row first, which is the layout At
    // expects. The null pointers stand for no background colour and no colour map.
    if (!png_image_finish_read(&image, nullptr, result.Pixels.data(), 0, nullptr)) {
        png_image_free(&image);
        return std::nullopt;
    }
    return result;
}

std::string ThemeIconPath(int size)
{
    // Has to spell the path as the generator does, such as icons/16x16.png, since GeneratedFile
    // looks for an exact match.
    return "icons/" + std::to_string(size) + "x" + std::to_string(size) + ".png";
}

// ---- The files as stored ----

TEST(SkinStripFile, HeaderBytesDescribeA13By78BottomUp32BitImage)
{
    struct Field {
        const char* name;
        std::size_t offset;
        std::uint32_t value;
        bool wide;
    };
    // The sizes depend on one another: 13 pixels of 4 bytes make rows of 52 bytes, already a
    // multiple of 4 and so without padding, and 78 rows make 4056. Entries marked wide are read as
    // four bytes, the others as two.
    const Field fields[] = {
        { "file size", 2, 4110, true },
        { "reserved", 6, 0, true },
        { "pixel offset", 10, 54, true },
        { "info header size", 14, 40, true },
        { "width", 18, 13, true },
        { "height, positive for bottom-up", 22, 78, true },
        { "planes", 26, 1, false },
        { "bits per pixel", 28, 32, false },
        { "compression", 30, 0, true },
        { "image size", 34, 4056, true },
        { "horizontal resolution", 38, 0, true },
        { "vertical resolution", 42, 0, true },
        { "colours used", 46, 0, true },
        { "important colours", 50, 0, true },
    };
    for (const Skin skin : skingen::kAllSkins) {
        SCOPED_TRACE(StripName(skin));
        const std::vector<std::uint8_t>& file = GeneratedFile("skins/" + StripName(skin));
        // Stops this test on a wrong size, since file[0] and file[1] below are read without a
        // range check.
        ASSERT_EQ(file.size(), kStripFileSize);
        EXPECT_EQ(file[0], 'B');
        EXPECT_EQ(file[1], 'M');
        for (const Field& field : fields) {
            SCOPED_TRACE(field.name);
            EXPECT_EQ(field.wide ? U32At(file, field.offset) : U16At(file, field.offset), field.value);
        }
    }
}

TEST(SkinStripFile, StoresTheBottomRowFirstAndEveryPixelAsDrawn)
{
    for (const Skin skin : skingen::kAllSkins) {
        SCOPED_TRACE(StripName(skin));
        // Drawn anew and compared with the encoded file, so a failure here points to the encoding,
        // not to the look of the skin.
        const gfx::Bitmap strip = skingen::DrawStrip(skin);
        ASSERT_EQ(strip.Dimensions(), (gfx::Size { kFrameSize, kStripHeight }));
        const std::vector<std::uint8_t>& file = GeneratedFile("skins/" + StripName(skin));
        ASSERT_EQ(file.size(), kStripFileSize);
        for (int y = 0; y < kStripHeight; ++y) {
            for (int x = 0; x < kFrameSize; ++x)
                ASSERT_EQ(FilePixel(file, x, y), strip.Pixel(x, y)) << "at " << x << ", " << y;
        }
    }
}

TEST(SkinStripFile, CheckedInFilesEqualWhatTheGeneratorDrawsNow)
{
    const std::filesystem::path demo = std::filesystem::path(NIMBO_SOURCE_DIR) / "demo";
    std::vector<std::string> paths;
    for (const skingen::OutputFile& file : Generated()) {
        SCOPED_TRACE(file.Path);
        paths.push_back(file.Path);
        const std::vector<std::uint8_t> stored = ReadFile(demo / file.Path);
        // A missing file ends the test at once, while stale ones are only noted and the loop goes
        // on, so one run can list several of them.
        ASSERT_FALSE(stored.empty()) << "missing; run skingen demo from the top of the tree";
        const std::vector<std::uint8_t>& drawn = GeneratedFile(file.Path);
        if (file.Path.ends_with(".png")) {
            // Another zlib may pack the same pixels into other bytes, so PNG
            // files are compared by what they show.
            const auto storedImage = DecodePng(stored);
            ASSERT_TRUE(storedImage.has_value()) << "not a PNG file";
            // If the fresh file could not be decoded, the right side would be empty and so differ
            // from the stored image.
            EXPECT_TRUE(storedImage == DecodePng(drawn)) << "stale; run skingen demo from the top of the tree";
        } else {
            EXPECT_TRUE(stored == drawn) << "stale; run skingen demo from the top of the tree";
        }
    }
    // The whole list in the generator's order: five skins with one BMP and four PNG files each,
    // the program icon, and eight theme icons, 34 in all. A file added to the generator, dropped
    // from it or moved has to be changed here too.
    EXPECT_EQ(paths,
        (std::vector<std::string> { "skins/NimboCheck1.bmp", "skins/NimboCheck1-120dpi.png",
            "skins/NimboCheck1-144dpi.png", "skins/NimboCheck1-192dpi.png", "skins/NimboCheck1-288dpi.png",
            "skins/NimboCheck8.bmp", "skins/NimboCheck8-120dpi.png", "skins/NimboCheck8-144dpi.png",
            "skins/NimboCheck8-192dpi.png", "skins/NimboCheck8-288dpi.png", "skins/NimboCheck4.bmp",
            "skins/NimboCheck4-120dpi.png", "skins/NimboCheck4-144dpi.png", "skins/NimboCheck4-192dpi.png",
            "skins/NimboCheck4-288dpi.png", "skins/NimboCheck5.bmp", "skins/NimboCheck5-120dpi.png",
            "skins/NimboCheck5-144dpi.png", "skins/NimboCheck5-192dpi.png", "skins/NimboCheck5-288dpi.png",
            "skins/NimboCheck6.bmp", "skins/NimboCheck6-120dpi.png", "skins/NimboCheck6-144dpi.png",
            "skins/NimboCheck6-192dpi.png", "skins/NimboCheck6-288dpi.png", "MainIcon.ico", "icons/16x16.png",
            "icons/22x22.png", "icons/24x24.png", "icons/32x32.png", "icons/48x48.png", "icons/64x64.png",
            "icons/128x128.png", "icons/256x256.png" }));
}

// ---- State frames ----

TEST(SkinStrip, StateFrameAlphaIsOpaqueOrClearBySkin)
{
    struct Case {
        Skin skin;
        std::uint8_t alpha;
    };
    const Case cases[] = {
        { Skin::Check, 255 },
        { Skin::Radio, 255 },
        { Skin::Xp, 255 },
        { Skin::Vista, 0 },
        { Skin::Mac, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(StripName(c.skin));
        const gfx::Bitmap strip = skingen::DrawStrip(c.skin);
        // Covers the state frames alone. The mark frame is left out because its alpha varies from
        // pixel to pixel.
        for (int y = 0; y < skingen::kStateFrameCount * kFrameSize; ++y) {
            for (int x = 0; x < kFrameSize; ++x)
                ASSERT_EQ(gfx::AlphaOf(strip.Pixel(x, y)), c.alpha) << "at " << x << ", " << y;
        }
    }
}

TEST(SkinStrip, ClearStateFramesStillHoldTheVisibleColours)
{
    // The control draws state frames opaque, so a strip whose state alpha is 0
    // must not have its colours premultiplied away.
    for (const Skin skin : { Skin::Vista, Skin::Mac }) {
        SCOPED_TRACE(StripName(skin));
        const gfx::Bitmap strip = skingen::DrawStrip(skin);
        for (int frame = 0; frame < skingen::kStateFrameCount; ++frame) {
            // The middle of the box is (6, 6) within a frame, so frame 2 is probed at row 32.
            const gfx::Color centre = strip.Pixel(kFrameSize / 2, frame * kFrameSize + kFrameSize / 2);
            // The three channels must average more than 128. Colours premultiplied by an alpha of
            // 0 would add up to 0.
            EXPECT_GT(gfx::RedOf(centre) + gfx::GreenOf(centre) + gfx::BlueOf(centre), 3 * 128) << "frame " << frame;
        }
    }
}

TEST(SkinStrip, RadioStateFramesArePixelForPixelThoseOfTheCheckStrip)
{
    const gfx::Bitmap check = skingen::DrawStrip(Skin::Check);
    const gfx::Bitmap radio = skingen::DrawStrip(Skin::Radio);
    for (int frame = 0; frame < skingen::kStateFrameCount; ++frame)
        EXPECT_TRUE(Frame(check, frame) == Frame(radio, frame)) << "frame " << frame;
    // Without this, a Radio strip that was simply a copy of the Check strip would pass.
    EXPECT_FALSE(Frame(check, skingen::kMarkFrame) == Frame(radio, skingen::kMarkFrame));
}

TEST(SkinStrip, FocusedFrameRepeatsTheNormalOneOnlyWhereTheLookSaysSo)
{
    struct Case {
        Skin skin;
        bool focusedIsNormal;
    };
    // Radio is missing because the test above already ties its state frames to those of Check.
    const Case cases[] = {
        { Skin::Check, false },
        { Skin::Xp, true },
        { Skin::Vista, false },
        { Skin::Mac, true },
    };
    // Frames 1 to 3, between these two, are hover, pressed and disabled.
    constexpr int normal = 0;
    constexpr int focused = 4;
    for (const Case& c : cases) {
        SCOPED_TRACE(StripName(c.skin));
        const gfx::Bitmap strip = skingen::DrawStrip(c.skin);
        // Works in both directions: where the table says false, equal frames are a failure too.
        EXPECT_EQ(Frame(strip, focused) == Frame(strip, normal), c.focusedIsNormal);
        // Hover, pressed and disabled always look different from normal and
        // from one another.
        for (int a = 0; a < 4; ++a) {
            // Compares the six pairs among frames 0 to 3. The focused frame is held only against
            // the normal one, above.
            for (int b = a + 1; b < 4; ++b)
                EXPECT_FALSE(Frame(strip, a) == Frame(strip, b)) << "frames " << a << " and " << b;
        }
    }
}

TEST(SkinStrip, RoundedBoxesAreMirrorSymmetricWithCornersFadedToTheMatte)
{
    for (const Skin skin : { Skin::Check, Skin::Mac }) {
        SCOPED_TRACE(StripName(skin));
        const gfx::Bitmap strip = skingen::DrawStrip(skin);
        for (int frame = 0; frame < skingen::kStateFrameCount; ++frame) {
            SCOPED_TRACE(frame);
            const gfx::Bitmap pixels = Frame(strip, frame);
            for (int y = 0; y < kFrameSize; ++y) {
                // Column 0 is compared with 12 and so on up to 5 with 7; column 6 is its own
                // mirror image. Only left and right are compared, since shading may run from top
                // to bottom.
                for (int x = 0; x < kFrameSize / 2; ++x)
                    ASSERT_EQ(pixels.Pixel(x, y), pixels.Pixel(kFrameSize - 1 - x, y)) << "at " << x << ", " << y;
            }
            // The corner pixel lies mostly outside the rounded outline, so it
            // is nearer the matte than the border at the middle of the top edge.
            const auto distance = [](gfx::Color a, gfx::Color b) {
                // The sum of the differences in red, green and blue. Alpha is left out, which
                // matters for Mac, whose state frames have alpha 0.
                return std::abs(gfx::RedOf(a) - gfx::RedOf(b)) + std::abs(gfx::GreenOf(a) - gfx::GreenOf(b))
                    + std::abs(gfx::BlueOf(a) - gfx::BlueOf(b));
            };
            const gfx::Color corner = pixels.Pixel(0, 0);
            EXPECT_LT(distance(corner, skingen::kCornerMatte), distance(corner, pixels.Pixel(kFrameSize / 2, 0)));
        }
    }
}

TEST(SkinStrip, XpBoxesHaveAOnePixelBorderOfOneColour)
{
    const gfx::Bitmap strip = skingen::DrawStrip(Skin::Xp);
    // The corner pixel of the normal frame serves as the reference for the border in the other
    // frames.
    const gfx::Color darkBlue = strip.Pixel(0, 0);
    EXPECT_LT(gfx::RedOf(darkBlue), gfx::BlueOf(darkBlue));
    // An average below 128 per channel counts as dark.
    EXPECT_LT(gfx::RedOf(darkBlue) + gfx::GreenOf(darkBlue) + gfx::BlueOf(darkBlue), 3 * 128);
    for (int frame = 0; frame < skingen::kStateFrameCount; ++frame) {
        SCOPED_TRACE(frame);
        const gfx::Bitmap pixels = Frame(strip, frame);
        const gfx::Color border = pixels.Pixel(0, 0);
        constexpr int last = kFrameSize - 1;
        for (int i = 0; i < kFrameSize; ++i) {
            // Each pass checks one pixel on every side against the corner, so all four sides share
            // a single colour.
            ASSERT_EQ(pixels.Pixel(i, 0), border) << i;
            ASSERT_EQ(pixels.Pixel(i, last), border) << i;
            ASSERT_EQ(pixels.Pixel(0, i), border) << i;
            ASSERT_EQ(pixels.Pixel(last, i), border) << i;
        }
        // The next row inwards must differ, or the top border would be two pixels thick. Columns 0
        // and 12 are skipped because they belong to the side borders.
        for (int i = 1; i < last; ++i)
            EXPECT_NE(pixels.Pixel(i, 1), border) << i;
        // Disabled has a grey-beige border; every other state the dark blue one.
        EXPECT_EQ(border == darkBlue, frame != 3);
    }
}

// ---- Marks ----

TEST(SkinMark, IsPremultipliedWithFullyTransparentPixelsBlack)
{
    for (const Skin skin : skingen::kAllSkins) {
        SCOPED_TRACE(StripName(skin));
        const gfx::Bitmap mark = Frame(skingen::DrawStrip(skin), skingen::kMarkFrame);
        int partlyTransparent = 0;
        for (int y = 0; y < kFrameSize; ++y) {
            for (int x = 0; x < kFrameSize; ++x) {
                const gfx::Color pixel = mark.Pixel(x, y);
                const std::uint8_t alpha = gfx::AlphaOf(pixel);
                // Premultiplied colour has already been scaled by alpha, so no channel can exceed
                // it: 200 at alpha 128 is stored as about 100.
                ASSERT_LE(gfx::RedOf(pixel), alpha) << "at " << x << ", " << y;
                ASSERT_LE(gfx::GreenOf(pixel), alpha) << "at " << x << ", " << y;
                ASSERT_LE(gfx::BlueOf(pixel), alpha) << "at " << x << ", " << y;
                if (alpha == 0) {
                    ASSERT_EQ(pixel, 0u) << "at " << x << ", " << y;
                }
                // Counted because a hard-edged mark, with alpha of 0 or 255 alone, would pass
                // every check above.
                if (alpha > 0 && alpha < 255)
                    ++partlyTransparent;
            }
        }
        EXPECT_GT(partlyTransparent, 0) << "the edges should be soft";
    }
}

TEST(SkinMark, LiesWithinItsSquareInTheMiddleOfTheBox)
{
    struct Case {
        Skin skin;
        gfx::Rect bounds;
    };
    // Each rectangle is x, y, width and height. { 3, 3, 7, 7 } covers pixels 3 to 9 and leaves 3
    // on every side of the 13-pixel box; { 2, 2, 8, 9 } covers columns 2 to 9 and rows 2 to 10.
    const Case cases[] = {
        { Skin::Check, { 3, 3, 7, 7 } },
        { Skin::Radio, { 3, 3, 7, 7 } },
        { Skin::Xp, { 3, 3, 7, 7 } },
        { Skin::Vista, { 2, 2, 8, 9 } },
        { Skin::Mac, { 2, 2, 8, 9 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(StripName(c.skin));
        EXPECT_EQ(VisibleBounds(Frame(skingen::DrawStrip(c.skin), skingen::kMarkFrame)), c.bounds);
    }
}

TEST(SkinMark, RadioDotHasAnOpaqueCoreAndAPartlyTransparentRim)
{
    const gfx::Bitmap mark = Frame(skingen::DrawStrip(Skin::Radio), skingen::kMarkFrame);
    const gfx::Rect dot { 3, 3, 7, 7 };
    // One pixel smaller than the dot on each side, so 25 of its 49 pixels must be opaque. The
    // other 24, the corners included, must be partly covered.
    const gfx::Rect core { 4, 4, 5, 5 };
    for (int y = dot.Top(); y < dot.Bottom(); ++y) {
        for (int x = dot.Left(); x < dot.Right(); ++x) {
            const std::uint8_t alpha = gfx::AlphaOf(mark.Pixel(x, y));
            if (core.Contains({ x, y })) {
                EXPECT_EQ(alpha, 255) << "core at " << x << ", " << y;
            } else {
                EXPECT_TRUE(alpha > 0 && alpha < 255) << "rim at " << x << ", " << y << " has alpha " << int(alpha);
            }
        }
    }
    // A gradient: the core is lighter at its top than at its bottom.
    EXPECT_GT(gfx::BlueOf(mark.Pixel(6, 4)), gfx::BlueOf(mark.Pixel(6, 8)));
}

TEST(SkinMark, SoftTickPeaksAt243AndTheMacTickSharesItsCoverage)
{
    const gfx::Bitmap vista = Frame(skingen::DrawStrip(Skin::Vista), skingen::kMarkFrame);
    const gfx::Bitmap mac = Frame(skingen::DrawStrip(Skin::Mac), skingen::kMarkFrame);
    std::uint8_t peak = 0;
    for (int y = 0; y < kFrameSize; ++y) {
        for (int x = 0; x < kFrameSize; ++x) {
            const std::uint8_t alpha = gfx::AlphaOf(vista.Pixel(x, y));
            peak = std::max(peak, alpha);
            ASSERT_EQ(gfx::AlphaOf(mac.Pixel(x, y)), alpha) << "at " << x << ", " << y;
            // SoftTickAlpha lists the pixels row by row: pixel (7, 5) is entry 5 * 13 + 7 = 72.
            ASSERT_EQ(skingen::SoftTickAlpha()[std::size_t(y * kFrameSize + x)], alpha) << "at " << x << ", " << y;
        }
    }
    EXPECT_EQ(peak, 243);
    // Same coverage, different ink: navy for one, dark grey for the other.
    const gfx::Color navy = vista.Pixel(7, 5);
    const gfx::Color grey = mac.Pixel(7, 5);
    // Makes sure there is ink at the probed pixel. On a clear one red and blue would both be 0,
    // and the test for grey would prove nothing.
    ASSERT_GT(gfx::AlphaOf(navy), 128);
    EXPECT_GT(gfx::BlueOf(navy), gfx::RedOf(navy));
    EXPECT_EQ(gfx::RedOf(grey), gfx::BlueOf(grey));
}

// ---- The strips at other densities ----

// Frame k of a strip whose frames are side pixels square.
gfx::Bitmap FrameAt(const gfx::Bitmap& strip, int frame, int side)
{
    // With a side of 20, frame 2 is copied from rows 40 to 59.
    gfx::Bitmap result(side, side);
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x)
            result.SetPixel(x, y, strip.Pixel(x, frame * side + y));
    }
    return result;
}

struct DensityCase {
    int Density;
    int Side; // the frame's side
    int Line; // the width of a one-pixel border of the 96-dpi art
};

// Side is 13 * density / 96 and Line is density / 96, each rounded to the nearest whole number
// with halves going up. At 120 dpi that is 16.25 and 1.25, so 16 and 1; at 144 dpi it is 19.5 and
// 1.5, so 20 and 2.
constexpr DensityCase kDensityCases[] = {
    { 96, 13, 1 },
    { 120, 16, 1 },
    { 144, 20, 2 },
    { 192, 26, 2 },
    { 288, 39, 3 },
};

TEST(SkinDensity, EveryStripIsDrawnAtEveryDensityWithFramesOfTheScaledSide)
{
    for (const DensityCase& c : kDensityCases) {
        SCOPED_TRACE(c.Density);
        EXPECT_EQ(skingen::FrameSide(c.Density), c.Side);
        for (const Skin skin : skingen::kAllSkins) {
            SCOPED_TRACE(StripName(skin));
            const gfx::Bitmap strip = skingen::DrawStrip(skin, c.Density);
            EXPECT_EQ(strip.Width(), c.Side);
            EXPECT_EQ(strip.Height(), c.Side * skingen::kFrameCount);
        }
    }
    // Leaving the density out has to mean 96. The tests above that call DrawStrip with a skin
    // alone rely on it.
    EXPECT_TRUE(skingen::DrawStrip(Skin::Check, 96) == skingen::DrawStrip(Skin::Check));
}

// Square borders snap to whole pixels: the Xp box's border and the Vista
// box's three nested rings are each exactly Line pixels of one colour, at
// every density; no pixel is a blend of a ring and its neighbour.
TEST(SkinDensity, BordersAreWholePixelsAtEveryDensity)
{
    for (const DensityCase& c : kDensityCases) {
        SCOPED_TRACE(c.Density);
        struct Rings {
            Skin skin;
            int count;
        };
        for (const Rings rings : { Rings { Skin::Xp, 1 }, Rings { Skin::Vista, 3 } }) {
            SCOPED_TRACE(StripName(rings.skin));
            const gfx::Bitmap frame = FrameAt(skingen::DrawStrip(rings.skin, c.Density), 0, c.Side);
            // Probing along the middle row and the middle column keeps clear of the corners, where
            // the rings of two sides meet.
            const int middle = c.Side / 2;
            for (int ring = 0; ring < rings.count; ++ring) {
                // The outermost pixel of a ring gives its colour. At 144 dpi, where Line is 2,
                // ring 2 starts at pixel 4 and also covers pixel 5.
                const gfx::Color colour = frame.Pixel(ring * c.Line, middle);
                for (int i = 0; i < c.Line; ++i) {
                    const int at = ring * c.Line + i;
                    EXPECT_EQ(frame.Pixel(at, middle), colour) << "ring " << ring << " left, pixel " << at;
                    EXPECT_EQ(frame.Pixel(c.Side - 1 - at, middle), colour) << "ring " << ring << " right";
                    EXPECT_EQ(frame.Pixel(middle, at), colour) << "ring " << ring << " top";
                }
                // The first pixel beyond the ring must have another colour. Without this check a
                // ring wider than Line would go unnoticed. After the last ring, this pixel belongs
                // to whatever the rings enclose.
                EXPECT_NE(frame.Pixel((ring + 1) * c.Line, middle), colour) << "ring " << ring << " is too wide";
            }
        }
    }
}

// The soft tick blurs in proportion to the art: the share of its ink that
// lies in its soft fringe (below half its peak) is about the same at every
// density, where a blur of fixed width would sharpen it as it grows.
TEST(SkinDensity, TheSoftTickIsAsSoftAtEveryDensity)
{
    const auto fringeShare = [](int density) {
        const std::vector<std::uint8_t> alpha = skingen::SoftTickAlpha(density);
        double all = 0;
        double fringe = 0;
        for (const std::uint8_t a : alpha) {
            all += a;
            // Integer division makes the limit 121, so an alpha of 120 counts as fringe and 121
            // does not.
            fringe += a < 243 / 2 ? a : 0;
        }
        return fringe / all;
    };
    const double at96 = fringeShare(96);
    for (const DensityCase& c : kDensityCases) {
        SCOPED_TRACE(c.Density);
        const std::vector<std::uint8_t> alpha = skingen::SoftTickAlpha(c.Density);
        ASSERT_EQ(alpha.size(), std::size_t(c.Side * c.Side));
        // The same peak at every density is what lets fringeShare use one fixed limit.
        EXPECT_EQ(*std::max_element(alpha.begin(), alpha.end()), 243);
        // The tolerance is a share of all the ink: if the fringe held 0.30 of it at 96 dpi,
        // anything from 0.20 to 0.40 would pass.
        EXPECT_NEAR(fringeShare(c.Density), at96, 0.1);
    }
}

// ---- Program icon ----

class IconFile : public ::testing::Test {
protected:
    // Googletest builds a new fixture for each test, so the picture is drawn again every time,
    // while the file below is a reference to the shared cached bytes.
    const skingen::IconImage image = skingen::DrawIcon();
    const std::vector<std::uint8_t>& file = GeneratedFile("MainIcon.ico");
    // The image follows a 6-byte file header and one 16-byte directory entry.
    static constexpr std::size_t kImage = 22;
    // 126: the image's 40-byte header and a palette of 16 colours with 4 bytes each come first.
    static constexpr std::size_t kColours = kImage + 40 + 64;
    // 638: the colours take 32 rows of 16 bytes, two pixels to a byte. The mask adds 32 rows of 4
    // bytes, which brings the file to 766.
    static constexpr std::size_t kMask = kColours + 512;

    std::uint8_t StoredIndex(int x, int y) const
    {
        // Rows are stored from the bottom, and the left pixel of a pair sits in the high four
        // bits. Pixel (4, 30) is in the high half of byte 126 + 16 + 2 = 144, and pixel (5, 30) in
        // its low half.
        const std::uint8_t pair = file.at(kColours + std::size_t(31 - y) * 16 + std::size_t(x / 2));
        return x % 2 == 0 ? pair >> 4 : pair & 0x0F;
    }
    bool StoredTransparent(int x, int y) const
    {
        // One bit per pixel with the leftmost highest, where a set bit means transparent. Pixel
        // (10, 31) is in byte 638 + 1, shifted down by 7 - 2 = 5.
        return (file.at(kMask + std::size_t(31 - y) * 4 + std::size_t(x / 8)) >> (7 - x % 8)) & 1;
    }
};

TEST_F(IconFile, HeadersDescribeOne32By32ImageOf4BitsWithAMask)
{
    struct Field {
        const char* name;
        std::size_t offset;
        std::uint32_t value;
        int bytes;
    };
    // 744 is the header's 40 bytes, the palette's 64, the colours' 512 and the mask's 128; 640 is
    // the last two together. The height is 64 because it counts the colour rows and the mask rows.
    // A colours-used value of 0 means the full palette of 16.
    const Field fields[] = {
        { "reserved", 0, 0, 2 },
        { "type icon", 2, 1, 2 },
        { "image count", 4, 1, 2 },
        { "entry width", 6, 32, 1 },
        { "entry height", 7, 32, 1 },
        { "entry colour count", 8, 16, 1 },
        { "entry reserved", 9, 0, 1 },
        { "entry planes", 10, 1, 2 },
        { "entry bits", 12, 4, 2 },
        { "entry image bytes", 14, 744, 4 },
        { "entry image offset", 18, 22, 4 },
        { "header size", 22, 40, 4 },
        { "width", 26, 32, 4 },
        { "height of colours and mask", 30, 64, 4 },
        { "planes", 34, 1, 2 },
        { "bits per pixel", 36, 4, 2 },
        { "compression", 38, 0, 4 },
        { "colour and mask bytes", 42, 640, 4 },
        { "colours used: all", 54, 0, 4 },
    };
    ASSERT_EQ(file.size(), 22u + 744u);
    for (const Field& field : fields) {
        SCOPED_TRACE(field.name);
        const std::uint32_t value = field.bytes == 1 ? file.at(field.offset)
            : field.bytes == 2                       ? U16At(file, field.offset)
                                                     : U32At(file, field.offset);
        EXPECT_EQ(value, field.value);
    }
}

TEST_F(IconFile, PaletteIsTheStandardSixteenColoursInOrder)
{
    // The position matters as much as the colour, since pixels are stored as indices. The tick
    // test below counts on 2 and 10 being the greens and 15 being white.
    const gfx::Color expected[] = {
        MakeColor(0, 0, 0),
        MakeColor(128, 0, 0),
        MakeColor(0, 128, 0),
        MakeColor(128, 128, 0),
        MakeColor(0, 0, 128),
        MakeColor(128, 0, 128),
        MakeColor(0, 128, 128),
        MakeColor(192, 192, 192),
        MakeColor(128, 128, 128),
        MakeColor(255, 0, 0),
        MakeColor(0, 255, 0),
        MakeColor(255, 255, 0),
        MakeColor(0, 0, 255),
        MakeColor(255, 0, 255),
        MakeColor(0, 255, 255),
        MakeColor(255, 255, 255),
    };
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE(i);
        // Entries are stored as blue, green, red and a zero byte. Entry 9, pure red, starts at 62
        // + 36 = 98 and reads 0, 0, 255, 0.
        const std::size_t at = kImage + 40 + i * 4;
        EXPECT_EQ(file.at(at), gfx::BlueOf(expected[i]));
        EXPECT_EQ(file.at(at + 1), gfx::GreenOf(expected[i]));
        EXPECT_EQ(file.at(at + 2), gfx::RedOf(expected[i]));
        EXPECT_EQ(file.at(at + 3), 0);
        EXPECT_EQ(skingen::StandardPalette()[i], expected[i]);
    }
}

TEST_F(IconFile, StoresThePictureBottomUpWithBlackBehindTheMask)
{
    int transparent = 0;
    for (int y = 0; y < skingen::kIconSize; ++y) {
        for (int x = 0; x < skingen::kIconSize; ++x) {
            const std::size_t at = std::size_t(y * skingen::kIconSize + x);
            ASSERT_EQ(StoredTransparent(x, y), image.Transparent[at]) << "at " << x << ", " << y;
            if (image.Transparent[at]) {
                ++transparent;
                // Classic icon drawing combines the colours with the background by exclusive or
                // wherever the mask is set, so only black leaves the background as it is. The
                // index in the picture itself is not consulted for these pixels.
                ASSERT_EQ(StoredIndex(x, y), 0) << "at " << x << ", " << y;
            } else {
                ASSERT_EQ(StoredIndex(x, y), image.Indices[at]) << "at " << x << ", " << y;
            }
        }
    }
    // The icon has a shape: see-through corners, a solid middle.
    EXPECT_TRUE(image.Transparent[0]);
    EXPECT_FALSE(image.Transparent[std::size_t(16 * skingen::kIconSize + 16)]);
    EXPECT_GT(transparent, 100);
    // Leaves more than 300 of the 1024 pixels solid. Together with the limit above, this rules out
    // both an empty icon and a filled square.
    EXPECT_LT(transparent, 32 * 32 - 300);
}

TEST_F(IconFile, ShowsAWhiteBoxAndAGreenTick)
{
    int white = 0;
    int green = 0;
    for (std::size_t at = 0; at < image.Indices.size(); ++at) {
        if (image.Transparent[at])
            continue;
        // Each comparison adds 1 when it holds. Transparent pixels were skipped above, so only ink
        // that shows is counted.
        white += image.Indices[at] == 15;
        green += image.Indices[at] == 2 || image.Indices[at] == 10;
    }
    EXPECT_GT(white, 60);
    EXPECT_GT(green, 60);
}

// ---- The program icon in the desktop's icon theme ----

TEST(ThemeIcon, EachSizeIsASquareEightBitRgbaPng)
{
    for (const int size : skingen::kThemeIconSizes) {
        SCOPED_TRACE(size);
        const std::vector<std::uint8_t>& file = GeneratedFile(ThemeIconPath(size));
        // The fixed-position reads below go up to file[25] without a range check. In a PNG the
        // 8-byte signature and the chunk's length and type come first, so IHDR's data starts at
        // 16.
        ASSERT_GT(file.size(), 26u);
        // IHDR: width and height big-endian at 16 and 20, bit depth 8, colour type 6 (RGBA).
        EXPECT_EQ(file[16] << 24 | file[17] << 16 | file[18] << 8 | file[19], size);
        EXPECT_EQ(file[20] << 24 | file[21] << 16 | file[22] << 8 | file[23], size);
        EXPECT_EQ(file[24], 8);
        EXPECT_EQ(file[25], 6);
        const auto image = DecodePng(file);
        ASSERT_TRUE(image.has_value());
        // The same size once more, this time as libpng reports it after decoding the whole
        // picture, which the raw header bytes alone would not prove.
        EXPECT_EQ(image->Width, size);
        EXPECT_EQ(image->Height, size);
    }
}

// The 32-pixel design scaled: what lies where at one size lies at the same
// place, scaled, at every other. The points sit well inside their areas.
TEST(ThemeIcon, ShowsTheSamePictureAtEverySize)
{
    struct Place {
        const char* name;
        double x, y; // on the 32-pixel grid
        std::array<int, 4> rgba;
        int fromSize; // the smallest size at which the area is a pixel wide
    };
    const Place places[] = {
        { "top-left corner, empty", 1.0, 1.0, { 0, 0, 0, 0 }, 16 },
        { "bottom-right corner, empty", 30.5, 30.5, { 0, 0, 0, 0 }, 16 },
        { "face of the box", 18.0, 25.5, { 255, 255, 255, 255 }, 16 },
        { "core of the tick", 13.5, 23.0, { 0, 255, 0, 255 }, 16 },
        { "frame, left side", 3.5, 20.0, { 0, 0, 128, 255 }, 32 },
        { "shadow below the frame", 15.0, 30.0, { 128, 128, 128, 255 }, 32 },
    };
    for (const int size : skingen::kThemeIconSizes) {
        const auto image = DecodePng(GeneratedFile(ThemeIconPath(size)));
        ASSERT_TRUE(image.has_value());
        const double scale = size / 32.0;
        for (const Place& place : places) {
            // At 16, 22 and 24 pixels the frame and the shadow are too thin to fill a pixel, so
            // their colours would be blends.
            if (size < place.fromSize)
                continue;
            SCOPED_TRACE(std::to_string(size) + ": " + place.name);
            // Scaled points are cut down to the pixel that holds them. At size 48 the scale is
            // 1.5, so the core of the tick at (13.5, 23) becomes (20.25, 34.5) and is read from
            // pixel (20, 34).
            EXPECT_EQ(image->At(int(place.x * scale), int(place.y * scale)), place.rgba);
        }
    }
}

TEST(ThemeIcon, PartlyCoveredEdgesKeepTheirColourAndCarryTheCoverageInAlpha)
{
    // At 16 pixels the frame's left edge lies at x = 1.5, over nothing: pixel
    // 1 is half covered by the navy frame. Stored premultiplied, it would be
    // a dark half-navy; straight, it is navy at half alpha.
    const gfx::Bitmap icon = skingen::DrawThemeIcon(16);
    EXPECT_EQ(icon.Pixel(1, 10), MakeColor(0, 0, 128, 128));
    EXPECT_EQ(icon.Pixel(0, 10), 0u);
}

// ---- The drawing canvas ----

// The true-colour icon file the build embeds: a directory entry per image
// (256 written as 0), each image's header, its rows bottom-up with alpha, and
// a mask of the fully transparent pixels.
TEST(TrueColourIconFile, DescribesEachImageAndKeepsItsAlpha)
{
    gfx::Bitmap small(3, 2, 0x80102030);
    small.SetPixel(0, 1, 0x00000000); // top-left of the picture, transparent
    const gfx::Bitmap large(256, 256, 0xFF405060);
    // Two images, because the second entry's offset can only be right if the first image's size
    // was added up correctly.
    const std::vector<gfx::Bitmap> images { small, large };
    const std::vector<std::uint8_t> file = skingen::EncodeTrueColourIcon(images);

    EXPECT_EQ(U16At(file, 2), 1u);
    EXPECT_EQ(U16At(file, 4), 2u);
    // 72 bytes: a 40-byte header and two rows, each with 12 bytes of colour and a mask row padded
    // to 4 bytes, though three pixels need only 3 bits.
    const std::size_t smallBytes = 40 + (3 * 4 + 4) * 2;
    EXPECT_EQ(file.at(6), 3);
    EXPECT_EQ(file.at(7), 2);
    EXPECT_EQ(U16At(file, 6 + 6), 32u);
    EXPECT_EQ(U32At(file, 6 + 8), smallBytes);
    EXPECT_EQ(U32At(file, 6 + 12), 6u + 2 * 16);
    // The second entry starts at 6 + 16 = 22. Its size fields are single bytes, which cannot hold
    // 256.
    EXPECT_EQ(file.at(22), 0); // 256 wide
    EXPECT_EQ(file.at(23), 0);
    // Two directory entries end at 38, so the small image starts there and the large one at 38 +
    // 72 = 110.
    EXPECT_EQ(U32At(file, 22 + 12), 6u + 2 * 16 + smallBytes);
    EXPECT_EQ(file.size(), 6u + 2 * 16 + smallBytes + 40 + (256 * 4 + 32) * 256);

    const std::size_t header = 6 + 2 * 16;
    EXPECT_EQ(U32At(file, header + 4), 3u);
    EXPECT_EQ(U32At(file, header + 8), 4u); // colour rows and mask rows
    EXPECT_EQ(U16At(file, header + 14), 32u);
    const std::size_t rows = header + 40;
    EXPECT_EQ(U32At(file, rows), 0x00000000u); // the bottom row first: (0, 1)
    EXPECT_EQ(U32At(file, rows + 4), 0x80102030u);
    // Past the 24 bytes of colour, so at 78 + 24 = 102.
    const std::size_t mask = rows + 3 * 4 * 2;
    EXPECT_EQ(file.at(mask), 0x80); // bottom row: its first pixel is transparent
    // The next mask row lies 4 bytes further on. Its pixels have alpha 0x80, and partly
    // transparent pixels are not masked out; only alpha 0 sets a bit.
    EXPECT_EQ(file.at(mask + 4), 0x00);
}

TEST(TrueColourIconFile, RefusesWhatAnIconFileCannotHold)
{
    EXPECT_THROW(skingen::EncodeTrueColourIcon({}), gfx::Error);
    // 257 is one more than the directory can express, tried once as a width and once as a height.
    for (const gfx::Size size : { gfx::Size { 0, 0 }, gfx::Size { 257, 16 }, gfx::Size { 16, 257 } }) {
        // The image at fault comes second, behind a valid one, so checking only the first would
        // not be enough.
        const std::vector<gfx::Bitmap> images { gfx::Bitmap(16, 16), gfx::Bitmap(size.Width, size.Height) };
        EXPECT_THROW(skingen::EncodeTrueColourIcon(images), gfx::Error) << size.Width << " x " << size.Height;
    }
}

TEST(SkingenCanvas, CoverageFollowsTheShareOfThePixelInside)
{
    struct Case {
        const char* name;
        skingen::Region region;
        std::uint8_t alphaAt00;
        std::uint8_t alphaAt10;
    };
    // Half a pixel gives 127.5, rounded to 128, and a quarter gives 63.75, rounded to 64. In
    // ClippedStroke the 0.5 reaches to either side of the line at y = 0.5, so the stroke fills the
    // row, and the intersection then cuts it off at x = 1.
    const Case cases[] = {
        { "PixelAlignedRectangle", skingen::RectRegion(0, 0, 1, 1), 255, 0 },
        { "HalfPixelWide", skingen::RectRegion(0, 0, 1.5, 1), 255, 128 },
        { "QuarterPixel", skingen::RectRegion(1, 0, 1.5, 0.5), 0, 64 },
        { "NothingInside", skingen::RectRegion(5, 5, 6, 6), 0, 0 },
        { "ClippedStroke",
            skingen::Intersection(
                skingen::StrokeRegion({ { 0, 0.5 }, { 4, 0.5 } }, 0.5), skingen::RectRegion(0, 0, 1, 1)),
            255, 0 },
        { "HoleInTheMiddle", skingen::Difference(skingen::RectRegion(0, 0, 2, 1), skingen::RectRegion(1, 0, 2, 1)), 255,
            0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        skingen::Canvas canvas(2, 1);
        canvas.Fill(c.region, skingen::Solid(MakeColor(255, 255, 255)));
        const gfx::Bitmap pixels = canvas.ToPremultiplied();
        EXPECT_EQ(gfx::AlphaOf(pixels.Pixel(0, 0)), c.alphaAt00);
        EXPECT_EQ(gfx::AlphaOf(pixels.Pixel(1, 0)), c.alphaAt10);
        // White ink premultiplied: every colour byte equals the alpha byte.
        EXPECT_EQ(gfx::RedOf(pixels.Pixel(1, 0)), c.alphaAt10);
    }
}

TEST(SkingenCanvas, RoundedCornersCoverAboutTheAreaOfAQuarterDisc)
{
    // Each corner pixel of a 2 x 2 box of radius 1 holds a quarter of a unit
    // disc. Coverage is counted on a 16 x 16 grid of samples, which only
    // approximates the area, so a small tolerance is part of the contract.
    skingen::Canvas canvas(4, 4);
    canvas.Fill(skingen::RoundedRectRegion(1, 1, 3, 3, 1), skingen::Solid(MakeColor(255, 255, 255)));
    const gfx::Bitmap pixels = canvas.ToPremultiplied();
    // About 200.3, so with the tolerance an alpha from 198 to 202 passes.
    const double quarterDisc = 3.14159265358979 / 4 * 255;
    for (const gfx::Point corner :
        { gfx::Point { 1, 1 }, gfx::Point { 2, 1 }, gfx::Point { 1, 2 }, gfx::Point { 2, 2 } })
        EXPECT_NEAR(gfx::AlphaOf(pixels.Pixel(corner.X, corner.Y)), quarterDisc, 2.5) << corner.X << ", " << corner.Y;
    // The box covers only the middle four pixels; the ring around them must stay untouched.
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(pixels.Pixel(i, 0), 0u);
        EXPECT_EQ(pixels.Pixel(0, i), 0u);
        EXPECT_EQ(pixels.Pixel(i, 3), 0u);
        EXPECT_EQ(pixels.Pixel(3, i), 0u);
    }
}

TEST(SkingenCanvas, CompositesSourceOverAndFlattensOntoTheMatte)
{
    skingen::Canvas canvas(3, 1);
    canvas.Fill(skingen::RectRegion(0, 0, 2, 1), skingen::Solid(MakeColor(0, 0, 255)));
    // Half-opaque red over blue leaves half of each in pixel 1: 0.5 * 255 = 127.5, stored as 128.
    // Pixel 2 gets no ink at all and so shows the matte.
    canvas.Fill(skingen::RectRegion(1, 0, 2, 1), skingen::Solid(MakeColor(255, 0, 0)), 0.5);
    const gfx::Color matte = MakeColor(10, 20, 30);
    // The second argument is only the alpha byte written into the result. With 0 the colours still
    // come out in full, as the strips with clear state frames need.
    const gfx::Bitmap flat = canvas.ToOpaque(matte, 0);
    EXPECT_EQ(flat.Pixel(0, 0), MakeColor(0, 0, 255, 0));
    EXPECT_EQ(flat.Pixel(1, 0), MakeColor(128, 0, 128, 0));
    EXPECT_EQ(flat.Pixel(2, 0), MakeColor(10, 20, 30, 0));
    EXPECT_EQ(canvas.ToOpaque(matte, 255).Pixel(2, 0), matte);
}

TEST(SkingenCanvas, GradientsInterpolateBetweenStopsAndHoldBeyondThem)
{
    skingen::Canvas canvas(4, 1);
    // The line runs from x = 1 to x = 3. Pixel 1 covers its first half, an average of a quarter of
    // the way, so (200, 100, 40) gives (50, 25, 10); pixel 2 averages three quarters. Pixels 0 and
    // 3 lie outside and hold the end colours.
    canvas.Fill(skingen::RectRegion(0, 0, 4, 1),
        skingen::LinearGradient(1, 0, 3, 0, { { 0.0, MakeColor(0, 0, 0) }, { 1.0, MakeColor(200, 100, 40) } }));
    const gfx::Bitmap pixels = canvas.ToOpaque(0, 255);
    // Sample centres at x = 0.5 .. 3.5 fall before, inside and after the line;
    // the colour is the average over each pixel's samples.
    EXPECT_EQ(pixels.Pixel(0, 0), MakeColor(0, 0, 0));
    EXPECT_EQ(pixels.Pixel(1, 0), MakeColor(50, 25, 10));
    EXPECT_EQ(pixels.Pixel(2, 0), MakeColor(150, 75, 30));
    EXPECT_EQ(pixels.Pixel(3, 0), MakeColor(200, 100, 40));
}

TEST(SkingenCanvas, RefusesWhatItCannotDraw)
{
    EXPECT_THROW(skingen::Canvas(-1, 4), gfx::Error);
    EXPECT_THROW(skingen::Canvas(4, gfx::Bitmap::kMaxDimension + 1), gfx::Error);
    EXPECT_THROW(skingen::StrokeRegion({}, 1.0), gfx::Error);
    // Both ends at one point give the gradient no direction, just as a radius of 0 gives the
    // radial one below no extent.
    EXPECT_THROW(skingen::LinearGradient(0, 0, 0, 0, { { 0.0, 0 } }), gfx::Error);
    EXPECT_THROW(skingen::LinearGradient(0, 0, 1, 0, {}), gfx::Error);
    // Stops have to be in rising order; here 0.5 comes before 0.2.
    EXPECT_THROW(skingen::LinearGradient(0, 0, 1, 0, { { 0.5, 0 }, { 0.2, 0 } }), gfx::Error);
    EXPECT_THROW(skingen::RadialGradient(0, 0, 0, { { 0.0, 0 } }), gfx::Error);
    const skingen::Canvas canvas(2, 2);
    // Column 2 is the first one outside a canvas 2 wide.
    EXPECT_THROW(canvas.At(2, 0), gfx::Error);
    EXPECT_THROW(canvas.At(0, -1), gfx::Error);
}

// ---- Writing ----

TEST(SkingenOutput, WritesFilesBelowTheFolderAndReportsAFolderItCannotMake)
{
    const std::filesystem::path folder = std::filesystem::path(::testing::TempDir()) / "skingen-output-test";
    // Clears what an interrupted earlier run may have left, since the folder's name is the same
    // every time.
    std::filesystem::remove_all(folder);
    // One path has a folder of its own, so WriteFiles must create skins, and the other has no
    // bytes, so an empty file must still appear.
    const std::vector<skingen::OutputFile> files { { "skins/a.bin",
                                                       [] {
                                                           return std::vector<std::uint8_t> { 1, 2, 3 };
                                                       } },
        { "b.bin", [] { return std::vector<std::uint8_t> {}; } } };
    skingen::WriteFiles(folder, files);
    EXPECT_EQ(ReadFile(folder / "skins/a.bin"), (std::vector<std::uint8_t> { 1, 2, 3 }));
    // Asked separately, because ReadFile returns an empty vector for a missing file as well.
    EXPECT_TRUE(std::filesystem::is_regular_file(folder / "b.bin"));
    EXPECT_EQ(std::filesystem::file_size(folder / "b.bin"), 0u);

    // A plain file where a folder must go.
    EXPECT_THROW(skingen::WriteFiles(folder / "b.bin", files), gfx::Error);
    std::filesystem::remove_all(folder);
}

// A file that cannot be written whole (here: a file-size limit of 2 bytes)
// leaves the one it would have replaced as it was.
TEST(SkingenOutput, FailedWriteKeepsTheOldFile)
{
    const std::filesystem::path folder = std::filesystem::path(::testing::TempDir()) / "skingen-failure-test";
    std::filesystem::remove_all(folder);
    // Turns fixed bytes into a Draw function that holds its own copy, so it can run after the
    // argument is gone.
    const auto fixed = [](std::vector<std::uint8_t> bytes) { return [bytes] { return bytes; }; };
    skingen::WriteFiles(folder, { { "skins/a.bin", fixed({ 9 }) } });
    rlimit previous {};
    getrlimit(RLIMIT_FSIZE, &previous);
    rlimit limit = previous;
    // Only the soft limit is lowered. The hard limit stays, so an ordinary process may raise it
    // again afterwards.
    limit.rlim_cur = 2;
    setrlimit(RLIMIT_FSIZE, &limit);
    // Three bytes cannot fit under the limit of 2. The check is an EXPECT, so even when it fails
    // the test goes on and puts the limit back.
    EXPECT_THROW(skingen::WriteFiles(folder, { { "skins/a.bin", fixed({ 1, 2, 3 }) } }), gfx::Error);
    // The limit holds for the whole process, so it is lifted before anything else, such as a later
    // test, writes a file.
    setrlimit(RLIMIT_FSIZE, &previous);
    EXPECT_EQ(ReadFile(folder / "skins/a.bin"), (std::vector<std::uint8_t> { 9 }));
    // The old file is the only entry, so the failed write left no partial file beside it.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder / "skins"), {}), 1);
    std::filesystem::remove_all(folder);
}

} // namespace
