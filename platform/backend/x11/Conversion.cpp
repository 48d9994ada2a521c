// SPDX-License-Identifier: MIT

#include "platform/backend/x11/Conversion.h"

#include "platform/backend/Backend.h"
#include "platform/backend/Keys.h"
#include "platform/gfx/Kernels.h"
#include "platform/gfx/Text.h"

#include "platform/backend/keys/KeyTable.h"

#include <xcb/xproto.h>

#include <algorithm>
#include <bit>
#include <cstring>

namespace backend::x11 {

namespace {

// Translates between the library's values and the X server's: key events, crossing and focus
// details, text, window-manager properties, frame positions and pixel rows. The functions keep no
// state between calls, so they can be called in any order. Both text converters first cut their
// input here, at the first NUL. WriteRow and ReadRow mirror each other: BGRX rows take a short
// path, while other formats split each mask with ChannelOf and scale through Scale8To or ScaleTo8.
// ComposeOverlay is CopyOpaque followed by BlendOpaque.
std::string_view UpToNul(std::string_view text)
{
    // Without a NUL, find gives npos, the largest size_t, so min keeps the whole text.
    return text.substr(0, std::min(text.size(), text.find('\0')));
}

// Motif window-manager hint bits.
namespace mwm {
constexpr long HintsFunctions = 1;
constexpr long HintsDecorations = 2;
constexpr long FuncResize = 2;
constexpr long FuncMove = 4;
constexpr long FuncMinimize = 8;
constexpr long FuncMaximize = 16;
constexpr long FuncClose = 32;
constexpr long DecorBorder = 2;
constexpr long DecorResizeHandle = 4;
constexpr long DecorTitle = 8;
constexpr long DecorMenu = 16;
constexpr long DecorMinimize = 32;
constexpr long DecorMaximize = 64;
} // namespace mwm

// Where a colour channel sits in a pixel: mask 0xF800 gives Shift 11 and Max 31. Max 0 means the
// channel is absent.
struct Channel {
    int Shift = 0;
    std::uint32_t Max = 0; // the largest value the channel holds
};

Channel ChannelOf(std::uint32_t mask)
{
    // countr_zero(0) is 32, and shifting a 32-bit value by 32 is undefined.
    if (mask == 0)
        return {};
    const int shift = std::countr_zero(mask);
    return { shift, mask >> shift };
}

bool IsContiguous(std::uint32_t mask)
{
    if (mask == 0)
        return false;
    // A run of ones at bit 0 shares no bit with its successor: 0xF8 becomes 0x1F, and 0x1F & 0x20
    // is 0. A mask with a gap fails: 0xA becomes 5, and 5 & 6 is 4. A full 32-bit mask wraps to 0
    // and passes.
    const std::uint32_t shifted = mask >> std::countr_zero(mask);
    return (shifted & (shifted + 1)) == 0;
}

std::uint32_t Scale8To(std::uint32_t value, const Channel& channel)
{
    // Adding 127, half of 255, rounds to nearest: with Max 31, 128 becomes (3968 + 127) / 255 =
    // 16, and 255 becomes 31.
    return ((value * channel.Max + 127) / 255) << channel.Shift;
}

std::uint32_t ScaleTo8(std::uint32_t pixel, const Channel& channel)
{
    // An absent channel reads as 0 instead of dividing by zero.
    if (channel.Max == 0)
        return 0;
    const std::uint32_t value = (pixel >> channel.Shift) & channel.Max;
    // Rounds to nearest as well, so full intensity survives a round trip (31 of 31 gives 255), but
    // values between may shift: 128 stored as 16 of 31 comes back as 132.
    return (value * 255 + channel.Max / 2) / channel.Max;
}

} // namespace

unsigned ModifiersFromState(unsigned state)
{
    // State bits other than these three, such as Caps Lock and the mouse buttons, are dropped.
    unsigned modifiers = 0;
    if (state & XCB_MOD_MASK_SHIFT)
        modifiers |= modifier::Shift;
    if (state & XCB_MOD_MASK_CONTROL)
        modifiers |= modifier::Control;
    if (state & XCB_MOD_MASK_1)
        modifiers |= modifier::Alt;
    return modifiers;
}

KeyTranslation TranslateKey(std::uint32_t keysym, unsigned state)
{
    KeyTranslation result { keys::VirtualKeyOf(keysym), ModifiersFromState(state) };
    // The symbol alone implies Shift, so the bit is added even when the state lacks it.
    if (keys::IsLeftTab(keysym))
        result.Modifiers |= modifier::Shift;
    return result;
}

bool IsPointerCrossing(int detail)
{
    return detail != XCB_NOTIFY_DETAIL_INFERIOR;
}

bool IsFocusChange(int mode, int detail)
{
    if (mode == XCB_NOTIFY_MODE_GRAB || mode == XCB_NOTIFY_MODE_UNGRAB)
        return false;
    // This leaves the Ancestor, Virtual, Nonlinear and NonlinearVirtual details as real focus
    // changes.
    return detail != XCB_NOTIFY_DETAIL_INFERIOR && detail != XCB_NOTIFY_DETAIL_POINTER
        && detail != XCB_NOTIFY_DETAIL_POINTER_ROOT && detail != XCB_NOTIFY_DETAIL_NONE;
}

std::string Latin1FromCp1252(std::string_view text)
{
    std::string out(UpToNul(text));
    for (char& c : out) {
        // Plain char may be signed; 0x80 would then be negative and miss the range test.
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x80 && byte <= 0x9F)
            c = '?';
    }
    return out;
}

std::string Utf8FromCp1252(std::string_view text)
{
    return gfx::Utf8FromCp1252(UpToNul(text));
}

std::array<long, 5> MotifHints(bool resizable, bool minimizable, bool maximizable)
{
    long functions = mwm::FuncMove | mwm::FuncClose;
    long decorations = mwm::DecorBorder | mwm::DecorTitle | mwm::DecorMenu;
    if (resizable) {
        functions |= mwm::FuncResize;
        decorations |= mwm::DecorResizeHandle;
    }
    if (minimizable) {
        functions |= mwm::FuncMinimize;
        decorations |= mwm::DecorMinimize;
    }
    if (maximizable) {
        functions |= mwm::FuncMaximize;
        decorations |= mwm::DecorMaximize;
    }
    // The flags mark only functions and decorations as set, so the last two zeros carry no
    // request. A window that can only be minimized gets functions 4 | 32 | 8 = 44 and decorations
    // 2 | 8 | 16 | 32 = 58.
    return { mwm::HintsFunctions | mwm::HintsDecorations, functions, decorations, 0, 0 };
}

std::vector<long> IconProperty(std::span<const gfx::Bitmap> icons, std::size_t maxLongs)
{
    // The 2 counts the width and height stored ahead of the pixels.
    const auto longsOf
        = [](const gfx::Bitmap& icon) { return 2 + std::size_t(icon.Width()) * std::size_t(icon.Height()); };
    // These point into the caller's icons, so nothing is copied until the final selection is
    // known.
    std::vector<const gfx::Bitmap*> kept;
    std::size_t total = 0;
    for (const gfx::Bitmap& icon : icons) {
        if (icon.IsEmpty() || icon.Width() > kMaxIconSide || icon.Height() > kMaxIconSide)
            continue;
        kept.push_back(&icon);
        total += longsOf(icon);
    }
    // Without the largest sizes a window manager scales a smaller one up,
    // which beats a property the server refuses and no icon at all.
    while (total > maxLongs && !kept.empty()) {
        // Square icons of 16, 32 and 48 need 258 + 1026 + 2306 = 3590 longs; with maxLongs 2000
        // the 48 goes and 1284 remain. The others keep their order, and total stays exact for the
        // reserve below. If even the smallest does not fit, the result is empty.
        const auto largest = std::max_element(kept.begin(), kept.end(),
            [&](const gfx::Bitmap* a, const gfx::Bitmap* b) { return longsOf(*a) < longsOf(*b); });
        total -= longsOf(**largest);
        kept.erase(largest);
    }
    std::vector<long> data;
    data.reserve(total);
    for (const gfx::Bitmap* icon : kept) {
        data.push_back(icon->Width());
        data.push_back(icon->Height());
        for (int y = 0; y < icon->Height(); ++y) {
            for (const gfx::Color pixel : icon->Row(y))
                data.push_back(static_cast<long>(static_cast<unsigned long>(pixel)));
        }
    }
    return data;
}

gfx::Point CenteredFrameOrigin(gfx::Size screen, gfx::Size client, FrameExtents extents)
{
    // The frame is centred, not the client area: a client 800 wide with 5 on each side makes 810,
    // so on a 1920 screen the frame starts at 555.
    const int frameWidth = client.Width + extents.Left + extents.Right;
    const int frameHeight = client.Height + extents.Top + extents.Bottom;
    return { std::max(0, (screen.Width - frameWidth) / 2), std::max(0, (screen.Height - frameHeight) / 2) };
}

bool PixelFormat::IsBgrx() const
{
    // Least significant byte first, these masks put blue at the lowest address. The same masks
    // with the other byte order give X, R, G, B, which needs the general path.
    return BitsPerPixel == 32 && RedMask == 0xFF0000 && GreenMask == 0x00FF00 && BlueMask == 0x0000FF
        && !MostSignificantByteFirst;
}

bool PixelFormat::IsSupported() const
{
    if (BitsPerPixel != 8 && BitsPerPixel != 16 && BitsPerPixel != 24 && BitsPerPixel != 32)
        return false;
    // 1u << 32 would be undefined, so 32 bits get their own limit. A mask above the limit would
    // name bits that no byte of the pixel stores.
    const std::uint32_t limit = BitsPerPixel == 32 ? 0xFFFFFFFFu : (1u << BitsPerPixel) - 1;
    for (const std::uint32_t mask : { RedMask, GreenMask, BlueMask }) {
        if (!IsContiguous(mask) || (mask & ~limit) != 0)
            return false;
    }
    return true;
}

void WriteRow(std::span<const gfx::Color> source, std::span<std::uint8_t> target, const PixelFormat& format)
{
    const int bytes = format.BytesPerPixel();
    // A partial pixel at the end of the target is left alone: 10 bytes at 3 per pixel hold 3
    // pixels. The format must have at least 8 bits per pixel, or this divides by zero.
    const std::size_t count = std::min(source.size(), target.size() / std::size_t(bytes));
    if (format.IsBgrx()) {
        std::memcpy(target.data(), source.data(), count * sizeof(gfx::Color));
        return;
    }
    const Channel red = ChannelOf(format.RedMask);
    const Channel green = ChannelOf(format.GreenMask);
    const Channel blue = ChannelOf(format.BlueMask);
    std::uint8_t* out = target.data();
    for (std::size_t i = 0; i < count; ++i, out += bytes) {
        const gfx::Color c = source[i];
        // The channels are merged by OR, so their masks must not overlap. Bits outside all three
        // masks are written as 0.
        const std::uint32_t pixel
            = Scale8To(gfx::RedOf(c), red) | Scale8To(gfx::GreenOf(c), green) | Scale8To(gfx::BlueOf(c), blue);
        for (int b = 0; b < bytes; ++b) {
            // The 16-bit pixel 0xF800 is stored as 00 F8 with the least significant byte first,
            // and as F8 00 otherwise.
            const int shift = format.MostSignificantByteFirst ? 8 * (bytes - 1 - b) : 8 * b;
            out[b] = std::uint8_t(pixel >> shift);
        }
    }
}

void ReadRow(std::span<const std::uint8_t> source, std::span<gfx::Color> target, const PixelFormat& format)
{
    const int bytes = format.BytesPerPixel();
    const std::size_t count = std::min(target.size(), source.size() / std::size_t(bytes));
    if (format.IsBgrx()) {
        // The library's own layout: only the byte that means nothing changes.
        for (std::size_t i = 0; i < count; ++i) {
            gfx::Color pixel = 0;
            // Copied rather than read through a cast pointer, since the source bytes need not be
            // aligned for a Color.
            std::memcpy(&pixel, source.data() + i * sizeof pixel, sizeof pixel);
            target[i] = pixel | 0xFF000000;
        }
        return;
    }
    const Channel red = ChannelOf(format.RedMask);
    const Channel green = ChannelOf(format.GreenMask);
    const Channel blue = ChannelOf(format.BlueMask);
    const std::uint8_t* in = source.data();
    for (std::size_t i = 0; i < count; ++i, in += bytes) {
        std::uint32_t pixel = 0;
        for (int b = 0; b < bytes; ++b) {
            // Must match the byte order in WriteRow, or rows would not read back as written.
            const int shift = format.MostSignificantByteFirst ? 8 * (bytes - 1 - b) : 8 * b;
            pixel |= std::uint32_t(in[b]) << shift;
        }
        target[i] = gfx::MakeColor(std::uint8_t(ScaleTo8(pixel, red)), std::uint8_t(ScaleTo8(pixel, green)),
            std::uint8_t(ScaleTo8(pixel, blue)));
    }
}

void ComposeOverlay(gfx::Bitmap& target, const gfx::Bitmap& content, gfx::Point origin, std::uint8_t alpha)
{
    // The blend needs opaque pixels and content is const, so each call works on its own copy.
    gfx::Bitmap opaque;
    CopyOpaque(content, opaque);
    BlendOpaque(target, opaque, origin, alpha);
}

void CopyOpaque(const gfx::Bitmap& content, gfx::Bitmap& opaque)
{
    // Passing the same bitmap twice is allowed; its alpha bytes are then set in place.
    if (&opaque != &content)
        opaque = content;
    // One block, row after row: a loop the compiler turns into vector code.
    gfx::Color* pixels = opaque.Data();
    // Stride counts pixels here, not bytes, and any padding past the width is set too.
    const std::size_t count = std::size_t(opaque.Stride()) * std::size_t(opaque.Height());
    for (std::size_t i = 0; i < count; ++i)
        pixels[i] |= 0xFF000000;
}

void BlendOpaque(gfx::Bitmap& target, const gfx::Bitmap& opaque, gfx::Point origin, std::uint8_t alpha)
{
    // The rectangle is in content coordinates and is moved back by origin for the target. With
    // origin X 10, a target 100 wide and content 60 wide, columns 10 to 59 land at target 0 to 49;
    // with origin X -10, content column 0 lands at target 10.
    const gfx::Rect from = gfx::Intersect({ origin.X, origin.Y, target.Width(), target.Height() }, opaque.Bounds());
    if (from.IsEmpty() || alpha == 0)
        return;
    gfx::AlphaBlend(target, { from.X - origin.X, from.Y - origin.Y, from.Width, from.Height }, opaque, from, alpha);
}

} // namespace backend::x11
