// SPDX-License-Identifier: MIT

#include "platform/win32/Icons.h"
#include "platform/gfx/Png.h"
#include "platform/win32/Resources.h"
#include "tests/support/HeadlessHost.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

// Icons of several sizes: read from a group-icon resource whose images are
// device-independent bitmaps and PNG files, and handed by a top-level window
// to the backend one image a size, so that the desktop draws each size from
// a picture made for it.

namespace {

constexpr gfx::Color kDrawn = 0xFF204060; // the 32 x 32 image
constexpr gfx::Color kSmall = 0xFF10A010;
constexpr gfx::Color kOtherSmall = 0xFFA01010;
constexpr gfx::Color kLarge = 0x80102030;

void Put16(std::vector<std::uint8_t>& out, unsigned value)
{
    out.push_back(std::uint8_t(value));
    out.push_back(std::uint8_t(value >> 8));
}

void Put32(std::vector<std::uint8_t>& out, std::uint32_t value)
{
    Put16(out, value & 0xFFFF);
    Put16(out, value >> 16);
}

// A 32-bit icon image: header of double height, colour rows bottom-up, an
// empty mask.
std::vector<std::uint8_t> DibImage(int side, gfx::Color color)
{
    std::vector<std::uint8_t> out;
    Put32(out, 40);
    Put32(out, std::uint32_t(side));
    Put32(out, std::uint32_t(2 * side));
    Put16(out, 1);
    Put16(out, 32);
    for (int i = 0; i < 6; ++i)
        Put32(out, 0);
    for (int i = 0; i < side * side; ++i)
        Put32(out, color);
    out.resize(out.size() + std::size_t(4 * ((side + 31) / 32) * side));
    return out;
}

std::vector<std::uint8_t> PngImage(int side, gfx::Color color)
{
    return gfx::EncodePng(gfx::Bitmap(side, side, color));
}

struct Entry {
    int Side;
    std::vector<std::uint8_t> Image;
};

// The resource table keeps pointers: the bytes live as long as the program.
std::deque<std::vector<std::uint8_t>>& Stored()
{
    static std::deque<std::vector<std::uint8_t>> stored;
    return stored;
}

// Registers the images as icon resources from firstId on and a group that
// names them.
void RegisterGroup(const char* name, std::uint16_t firstId, const std::vector<Entry>& entries)
{
    std::vector<std::uint8_t>* group = &Stored().emplace_back();
    Put16(*group, 0);
    Put16(*group, 1);
    Put16(*group, unsigned(entries.size()));
    std::uint16_t id = firstId;
    for (const Entry& entry : entries) {
        group->push_back(std::uint8_t(entry.Side % 256));
        group->push_back(std::uint8_t(entry.Side % 256));
        Put16(*group, 0);
        Put16(*group, 1);
        Put16(*group, 32);
        Put32(*group, std::uint32_t(entry.Image.size()));
        Put16(*group, id);
        const std::vector<std::uint8_t>* image = &Stored().emplace_back(entry.Image);
        std::string resourceName = "#"; // appended to, which GCC 12 does not misreport in release builds
        resourceName += std::to_string(id);
        win32::RegisterResource("#3", resourceName.c_str(), image->data(), image->size());
        ++id;
    }
    win32::RegisterResource("#14", name, group->data(), group->size());
}

class IconsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        std::vector<std::uint8_t> damaged = PngImage(24, kSmall);
        damaged.resize(damaged.size() / 2);
        // The group as a program might hold it: the 32 x 32 bitmap first,
        // PNG images at other sizes, one of them unreadable, and a second
        // image of a size already given.
        RegisterGroup("ICONTESTFAMILY", 901,
            { { 32, DibImage(32, kDrawn) }, { 16, PngImage(16, kSmall) }, { 256, PngImage(256, kLarge) },
                { 24, damaged }, { 48, PngImage(48, kSmall) }, { 16, PngImage(16, kOtherSmall) } });
        RegisterGroup("ICONTESTSMALL", 951, { { 20, PngImage(20, kOtherSmall) }, { 16, PngImage(16, kOtherSmall) } });
    }

    static std::vector<gfx::Size> SizesOf(std::span<const wnd::IconImage> images)
    {
        std::vector<gfx::Size> sizes;
        for (const wnd::IconImage& image : images)
            sizes.push_back(image.Size());
        return sizes;
    }

    test::HeadlessHost host;
    test::MessageRecorder recorder;
};

TEST_F(IconsTest, AGroupLoadsWholeAndIsDrawnWithItsImageNearest32)
{
    const HICON icon = LoadIconA(nullptr, "ICONTESTFAMILY");
    ASSERT_NE(icon, nullptr);
    const gfx::Bitmap* drawn = win32::IconBitmap(icon);
    ASSERT_NE(drawn, nullptr);
    EXPECT_EQ(drawn->Dimensions(), (gfx::Size { 32, 32 }));
    EXPECT_EQ(drawn->Pixel(0, 0), kDrawn);
    // Every image keeps its place; the unreadable 24 x 24 one has no pixels
    // when a desktop asks for them, and only leaves its size out.
    const std::span<const wnd::IconImage> images = win32::IconImages(icon);
    EXPECT_EQ(SizesOf(images),
        (std::vector<gfx::Size> { { 32, 32 }, { 16, 16 }, { 256, 256 }, { 24, 24 }, { 48, 48 }, { 16, 16 } }));
    ASSERT_NE(images[2].Pixels(), nullptr);
    EXPECT_EQ(images[2].Pixels()->Pixel(255, 255), kLarge);
    EXPECT_EQ(images[3].Pixels(), nullptr);
    ASSERT_TRUE(DestroyIcon(icon));
    EXPECT_TRUE(win32::IconImages(icon).empty());
}

TEST_F(IconsTest, TheFrameOffersEverySizeOnceSmallestFirst)
{
    const HICON big = LoadIconA(nullptr, "ICONTESTFAMILY");
    const HICON small = LoadIconA(nullptr, "ICONTESTSMALL");
    ASSERT_NE(big, nullptr);
    ASSERT_NE(small, nullptr);
    // Hidden until the icons are set: the backend window opens at the first
    // showing and takes the icon then.
    const HWND window = recorder.CreateTopLevel({ 0, 0, 50, 50 }, WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU);
    SendMessageA(window, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(big));
    SendMessageA(window, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(small));
    ShowWindow(window, SW_SHOW);
    const backend::NativeId native = host.Native(window);
    const auto info = host.Backend().Window(native);
    ASSERT_TRUE(info);
    // The small icon adds the size the big one lacks (20); where both have
    // one (16), the big icon's first image of that size is shown.
    EXPECT_EQ(
        info->IconSizes, (std::vector<gfx::Size> { { 16, 16 }, { 20, 20 }, { 32, 32 }, { 48, 48 }, { 256, 256 } }));
    const struct {
        int side;
        gfx::Color pixel;
    } shown[] = { { 16, kSmall }, { 20, kOtherSmall }, { 32, kDrawn }, { 48, kSmall }, { 256, kLarge } };
    for (const auto& c : shown) {
        SCOPED_TRACE(c.side);
        const gfx::Bitmap* image = host.Backend().Icon(native, { c.side, c.side });
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->Pixel(c.side - 1, c.side - 1), c.pixel);
    }
    DestroyWindow(window);
    DestroyIcon(big);
    DestroyIcon(small);
}

TEST(IconImage, PngImagesAreReadAndDamagedOnesRefused)
{
    std::string reason;
    const std::vector<std::uint8_t> good = PngImage(16, kLarge);
    const auto image = win32::DecodeIconImage(good, reason);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->Dimensions(), (gfx::Size { 16, 16 }));
    EXPECT_EQ(image->Pixel(15, 0), kLarge); // straight alpha, as stored

    std::vector<std::uint8_t> cut = good;
    cut.resize(cut.size() - 20);
    std::vector<std::uint8_t> wrongCheck = good;
    wrongCheck[30] ^= 0xFF; // inside the header chunk, whose checksum then fails
    const struct {
        const char* name;
        std::vector<std::uint8_t> data;
    } bad[] = {
        { "cut short", cut },
        { "damaged header", wrongCheck },
        { "only the signature", std::vector<std::uint8_t>(good.begin(), good.begin() + 8) },
        { "larger than any icon", PngImage(257, kLarge) },
    };
    for (const auto& c : bad) {
        SCOPED_TRACE(c.name);
        reason.clear();
        EXPECT_FALSE(win32::DecodeIconImage(c.data, reason));
        EXPECT_NE(reason, "");
    }
}

} // namespace
