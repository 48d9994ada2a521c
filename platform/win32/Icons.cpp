// SPDX-License-Identifier: MIT

#include "platform/win32/Icons.h"

#include "platform/gfx/Bmp.h"
#include "platform/gfx/Error.h"
#include "platform/gfx/Png.h"
#include "platform/win32/GdiInternal.h"
#include "platform/win32/Platform.h"
#include "platform/win32/Resources.h"
#include "platform/win32/User.h"
#include "platform/window/Desktop.h"
#include "platform/window/Error.h"
#include "platform/window/HandleTable.h"

#include <cstdlib>
#include <memory>
#include <vector>

namespace win32 {

namespace {

// Icons are pixels in a table of their own, behind handles with a tag that
// no other handle carries. Each holds one image or more, the one it is
// drawn with first.
constexpr std::uint8_t kIconTag = 0x49;
using IconTable = wnd::HandleTable<std::vector<wnd::IconImage>, kIconTag>;

constexpr int kMaxIconSide = 256;

IconTable& Icons()
{
    // NOTE: never destroyed, so that icons released by destructors of other
    // static objects at exit still find their table.
    static IconTable& icons = *new IconTable;
    return icons;
}

constexpr std::size_t kInfoHeaderSize = 40;
constexpr std::size_t kFileHeaderSize = 14;
constexpr std::size_t kGroupHeaderSize = 6;
constexpr std::size_t kGroupEntrySize = 14;

std::uint32_t Read32(std::span<const std::uint8_t> data, std::size_t at)
{
    return std::uint32_t(data[at]) | (std::uint32_t(data[at + 1]) << 8) | (std::uint32_t(data[at + 2]) << 16)
        | (std::uint32_t(data[at + 3]) << 24);
}

std::uint16_t Read16(std::span<const std::uint8_t> data, std::size_t at)
{
    return std::uint16_t(data[at] | (data[at + 1] << 8));
}

void Write32(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out[at + std::size_t(i)] = std::uint8_t(value >> (8 * i));
}

} // namespace

HICON CreateIconFromImages(std::vector<gfx::Bitmap> images)
{
    std::vector<wnd::IconImage> decoded;
    for (gfx::Bitmap& image : images)
        decoded.emplace_back(std::move(image));
    return CreateIconFromImages(std::move(decoded));
}

HICON CreateIconFromImages(std::vector<wnd::IconImage> images)
{
    // The image the icon is drawn with must be there.
    if (images.empty() || !images.front().Pixels())
        return nullptr;
    return reinterpret_cast<HICON>(Icons().Add(std::make_unique<std::vector<wnd::IconImage>>(std::move(images))));
}

HICON CreateIconFromBitmap(const gfx::Bitmap& image)
{
    return CreateIconFromImages(std::vector<gfx::Bitmap> { image });
}

std::span<const wnd::IconImage> IconImages(HICON icon)
{
    const std::vector<wnd::IconImage>* images = Icons().Find(reinterpret_cast<std::uintptr_t>(icon));
    if (!images)
        return {};
    return *images;
}

const gfx::Bitmap* IconBitmap(HICON icon)
{
    const std::span<const wnd::IconImage> images = IconImages(icon);
    return images.empty() ? nullptr : images.front().Pixels();
}

std::optional<gfx::Bitmap> DecodeIconImage(std::span<const std::uint8_t> data, std::string& reason)
{
    // Large images are usually stored as PNG files, which carry their own
    // alpha and no mask.
    if (gfx::IsPng(data)) {
        try {
            return gfx::DecodePng(data, kMaxIconSide);
        } catch (const gfx::Error& error) {
            reason = error.what();
            return std::nullopt;
        }
    }
    if (data.size() < kInfoHeaderSize || Read32(data, 0) != kInfoHeaderSize) {
        reason = "the icon image has no bitmap header";
        return std::nullopt;
    }
    const auto width = std::int32_t(Read32(data, 4));
    const auto doubledHeight = std::int32_t(Read32(data, 8));
    const std::uint16_t bitCount = Read16(data, 14);
    if (width <= 0 || doubledHeight <= 0 || doubledHeight % 2 != 0 || width > kMaxIconSide
        || doubledHeight > 2 * kMaxIconSide) {
        reason = "the icon image has an impossible size";
        return std::nullopt;
    }
    const int height = doubledHeight / 2;
    std::uint32_t colours = Read32(data, 32);
    if (colours == 0 && bitCount <= 8)
        colours = 1u << bitCount;
    const std::size_t paletteSize = bitCount <= 8 ? std::size_t(colours) * 4 : 0;
    const std::size_t colourStride = ((std::size_t(width) * bitCount + 31) / 32) * 4;
    const std::size_t maskStride = ((std::size_t(width) + 31) / 32) * 4;
    const std::size_t colourSize = colourStride * std::size_t(height);
    const std::size_t maskOffset = kInfoHeaderSize + paletteSize + colourSize;
    if (maskOffset + maskStride * std::size_t(height) > data.size()) {
        reason = "the icon image is shorter than its header says";
        return std::nullopt;
    }

    // The colour part is an ordinary bitmap once its header states the real
    // height and a file header goes in front of it.
    std::vector<std::uint8_t> file(kFileHeaderSize + maskOffset);
    file[0] = 'B';
    file[1] = 'M';
    Write32(file, 2, std::uint32_t(file.size()));
    Write32(file, 10, std::uint32_t(kFileHeaderSize + kInfoHeaderSize + paletteSize));
    std::copy(data.begin(), data.begin() + std::ptrdiff_t(maskOffset), file.begin() + kFileHeaderSize);
    Write32(file, kFileHeaderSize + 8, std::uint32_t(height));
    Write32(file, kFileHeaderSize + 20, std::uint32_t(colourSize));
    gfx::Bitmap image;
    try {
        image = gfx::DecodeBmp(file);
    } catch (const gfx::Error& error) {
        reason = error.what();
        return std::nullopt;
    }
    // Rows of the mask run bottom-up like the colour rows; a set bit is transparent.
    const bool hasAlpha = bitCount == 32;
    for (int y = 0; y < height; ++y) {
        const std::size_t row = maskOffset + maskStride * std::size_t(height - 1 - y);
        for (int x = 0; x < width; ++x) {
            const bool transparent = (data[row + std::size_t(x / 8)] >> (7 - x % 8)) & 1;
            gfx::Color pixel = image.Pixel(x, y);
            if (transparent)
                pixel = 0;
            else if (!hasAlpha)
                pixel |= 0xFF000000u;
            image.SetPixel(x, y, pixel);
        }
    }
    return image;
}

namespace {

HICON LoadGroupIcon(HINSTANCE instance, LPCSTR name)
{
    HRSRC groupResource = FindResourceA(instance, name, RT_GROUP_ICON);
    if (!groupResource)
        return nullptr;
    const auto* groupBytes = static_cast<const std::uint8_t*>(LockResource(LoadResource(instance, groupResource)));
    const std::span<const std::uint8_t> group(groupBytes, SizeofResource(instance, groupResource));
    if (!groupBytes || group.size() < kGroupHeaderSize || Read16(group, 2) != 1)
        return nullptr;
    const std::size_t count = Read16(group, 4);
    if (group.size() < kGroupHeaderSize + count * kGroupEntrySize || count == 0)
        return nullptr;
    // The entry nearest to 32 x 32 is the one the icon is drawn with; a
    // width byte of 0 means 256.
    const auto entryOf = [&](std::size_t i) { return kGroupHeaderSize + i * kGroupEntrySize; };
    std::vector<int> widths;
    for (std::size_t i = 0; i < count; ++i)
        widths.push_back(group[entryOf(i)] == 0 ? 256 : group[entryOf(i)]);
    std::size_t best = 0;
    int bestDistance = 1 << 30;
    for (std::size_t i = 0; i < count; ++i) {
        const int distance = std::abs(widths[i] - 32);
        if (distance < bestDistance) {
            best = i;
            bestDistance = distance;
        }
    }
    // The resources are part of the program and stay where they are, so an
    // image can be decoded whenever a desktop first asks for its size.
    const auto decoder = [&](std::size_t i) {
        const std::uint16_t id = Read16(group, entryOf(i) + 12);
        return [instance, id]() -> std::optional<gfx::Bitmap> {
            HRSRC imageResource = FindResourceA(instance, MAKEINTRESOURCEA(id), RT_ICON);
            if (!imageResource)
                return std::nullopt;
            const auto* imageBytes
                = static_cast<const std::uint8_t*>(LockResource(LoadResource(instance, imageResource)));
            if (!imageBytes)
                return std::nullopt;
            std::string reason;
            return DecodeIconImage({ imageBytes, SizeofResource(instance, imageResource) }, reason);
        };
    };
    // Only the image the icon is drawn with is decoded now. Which of the
    // others a desktop shows depends on its density, which the window layer
    // decides when it shows the icon, and again when the density changes;
    // an image that cannot be read then only leaves its size out.
    std::optional<gfx::Bitmap> drawn = decoder(best)();
    if (!drawn)
        return nullptr;
    std::vector<wnd::IconImage> images;
    images.emplace_back(std::move(*drawn));
    for (std::size_t i = 0; i < count; ++i) {
        if (i == best)
            continue;
        // The height byte, like the width, is 0 for 256.
        const int height = group[entryOf(i) + 1] == 0 ? 256 : group[entryOf(i) + 1];
        images.emplace_back(gfx::Size { widths[i], height }, decoder(i));
    }
    return CreateIconFromImages(std::move(images));
}

} // namespace

} // namespace win32

HICON LoadIconA(HINSTANCE instance, LPCSTR name)
{
    return win32::LoadGroupIcon(instance, name);
}

BOOL DestroyIcon(HICON icon)
{
    if (!win32::Icons().Remove(reinterpret_cast<std::uintptr_t>(icon)))
        return wnd::Fail(ERROR_INVALID_HANDLE, "not an icon handle");
    return TRUE;
}

HICON CreateIconIndirect(ICONINFO* info)
{
    if (!info || !info->hbmColor) {
        wnd::Fail(ERROR_INVALID_PARAMETER, "an icon needs a colour bitmap");
        return nullptr;
    }
    const gfx::Bitmap* color = win32::LookupBitmap(info->hbmColor);
    if (!color) {
        wnd::Fail(ERROR_INVALID_HANDLE, "the colour bitmap is not a bitmap");
        return nullptr;
    }
    const gfx::Bitmap* mask = info->hbmMask ? win32::LookupBitmap(info->hbmMask) : nullptr;
    if (info->hbmMask && (!mask || mask->Dimensions() != color->Dimensions())) {
        wnd::Fail(ERROR_INVALID_PARAMETER, "the mask must be a bitmap of the colour bitmap's size");
        return nullptr;
    }
    gfx::Bitmap image = *color;
    bool hasAlpha = false;
    for (int y = 0; y < image.Height() && !hasAlpha; ++y) {
        for (const gfx::Color pixel : image.Row(y))
            hasAlpha = hasAlpha || gfx::AlphaOf(pixel) != 0;
    }
    // A colour bitmap with an alpha channel carries its own transparency;
    // one without is opaque except where the mask is set (white).
    if (!hasAlpha) {
        for (int y = 0; y < image.Height(); ++y) {
            auto row = image.Row(y);
            for (int x = 0; x < image.Width(); ++x) {
                const bool transparent = mask && (mask->Pixel(x, y) & 0x00FFFFFF) != 0;
                row[std::size_t(x)] = transparent ? 0 : (row[std::size_t(x)] | 0xFF000000);
            }
        }
    }
    return win32::CreateIconFromBitmap(image);
}
