#include "platform/backend/x11/Conversion.h"

#include "platform/backend/Backend.h"

#include <X11/X.h>
#include <X11/keysym.h>

#include <algorithm>
#include <bit>
#include <cstring>

namespace backend::x11 {

namespace {

// Windows virtual-key codes for the keys that have no letter or digit.
namespace vk {
constexpr std::uint16_t Back = 0x08;
constexpr std::uint16_t Tab = 0x09;
constexpr std::uint16_t Clear = 0x0C;
constexpr std::uint16_t Return = 0x0D;
constexpr std::uint16_t Shift = 0x10;
constexpr std::uint16_t Control = 0x11;
constexpr std::uint16_t Menu = 0x12; // Alt
constexpr std::uint16_t Pause = 0x13;
constexpr std::uint16_t Capital = 0x14;
constexpr std::uint16_t Escape = 0x1B;
constexpr std::uint16_t Space = 0x20;
constexpr std::uint16_t Prior = 0x21;
constexpr std::uint16_t Next = 0x22;
constexpr std::uint16_t End = 0x23;
constexpr std::uint16_t Home = 0x24;
constexpr std::uint16_t Left = 0x25;
constexpr std::uint16_t Up = 0x26;
constexpr std::uint16_t Right = 0x27;
constexpr std::uint16_t Down = 0x28;
constexpr std::uint16_t Snapshot = 0x2C;
constexpr std::uint16_t Insert = 0x2D;
constexpr std::uint16_t Delete = 0x2E;
constexpr std::uint16_t LeftWindows = 0x5B;
constexpr std::uint16_t RightWindows = 0x5C;
constexpr std::uint16_t Apps = 0x5D;
constexpr std::uint16_t Numpad0 = 0x60;
constexpr std::uint16_t Multiply = 0x6A;
constexpr std::uint16_t Add = 0x6B;
constexpr std::uint16_t Separator = 0x6C;
constexpr std::uint16_t Subtract = 0x6D;
constexpr std::uint16_t Decimal = 0x6E;
constexpr std::uint16_t Divide = 0x6F;
constexpr std::uint16_t F1 = 0x70;
constexpr std::uint16_t NumLock = 0x90;
constexpr std::uint16_t ScrollLock = 0x91;
constexpr std::uint16_t OemSemicolon = 0xBA;
constexpr std::uint16_t OemPlus = 0xBB;
constexpr std::uint16_t OemComma = 0xBC;
constexpr std::uint16_t OemMinus = 0xBD;
constexpr std::uint16_t OemPeriod = 0xBE;
constexpr std::uint16_t OemSlash = 0xBF;
constexpr std::uint16_t OemGrave = 0xC0;
constexpr std::uint16_t OemOpenBracket = 0xDB;
constexpr std::uint16_t OemBackslash = 0xDC;
constexpr std::uint16_t OemCloseBracket = 0xDD;
constexpr std::uint16_t OemQuote = 0xDE;
constexpr std::uint16_t Oem102 = 0xE2;
} // namespace vk

constexpr int kFunctionKeys = 24;

struct KeyEntry {
    std::uint32_t Keysym;
    std::uint16_t VirtualKey;
};

// Keys whose virtual-key code does not follow from a range.
constexpr KeyEntry kKeys[] = {
    { XK_BackSpace, vk::Back },
    { XK_Tab, vk::Tab },
    { XK_ISO_Left_Tab, vk::Tab },
    { XK_Return, vk::Return },
    { XK_KP_Enter, vk::Return },
    { XK_Pause, vk::Pause },
    { XK_Caps_Lock, vk::Capital },
    { XK_Escape, vk::Escape },
    { XK_space, vk::Space },
    { XK_KP_Space, vk::Space },
    { XK_Prior, vk::Prior },
    { XK_Next, vk::Next },
    { XK_End, vk::End },
    { XK_Home, vk::Home },
    { XK_Left, vk::Left },
    { XK_Up, vk::Up },
    { XK_Right, vk::Right },
    { XK_Down, vk::Down },
    { XK_KP_Prior, vk::Prior },
    { XK_KP_Next, vk::Next },
    { XK_KP_End, vk::End },
    { XK_KP_Home, vk::Home },
    { XK_KP_Left, vk::Left },
    { XK_KP_Up, vk::Up },
    { XK_KP_Right, vk::Right },
    { XK_KP_Down, vk::Down },
    { XK_KP_Begin, vk::Clear },
    { XK_KP_Insert, vk::Insert },
    { XK_KP_Delete, vk::Delete },
    { XK_Print, vk::Snapshot },
    { XK_Insert, vk::Insert },
    { XK_Delete, vk::Delete },
    { XK_Menu, vk::Apps },
    { XK_Shift_L, vk::Shift },
    { XK_Shift_R, vk::Shift },
    { XK_Control_L, vk::Control },
    { XK_Control_R, vk::Control },
    { XK_Alt_L, vk::Menu },
    { XK_Alt_R, vk::Menu },
    { XK_Meta_L, vk::Menu },
    { XK_Meta_R, vk::Menu },
    { XK_ISO_Level3_Shift, vk::Menu },
    { XK_Super_L, vk::LeftWindows },
    { XK_Super_R, vk::RightWindows },
    { XK_Num_Lock, vk::NumLock },
    { XK_Scroll_Lock, vk::ScrollLock },
    { XK_KP_Multiply, vk::Multiply },
    { XK_KP_Add, vk::Add },
    { XK_KP_Separator, vk::Separator },
    { XK_KP_Subtract, vk::Subtract },
    { XK_KP_Decimal, vk::Decimal },
    { XK_KP_Divide, vk::Divide },
    { XK_semicolon, vk::OemSemicolon },
    { XK_equal, vk::OemPlus },
    { XK_comma, vk::OemComma },
    { XK_minus, vk::OemMinus },
    { XK_period, vk::OemPeriod },
    { XK_slash, vk::OemSlash },
    { XK_grave, vk::OemGrave },
    { XK_bracketleft, vk::OemOpenBracket },
    { XK_backslash, vk::OemBackslash },
    { XK_bracketright, vk::OemCloseBracket },
    { XK_apostrophe, vk::OemQuote },
    { XK_less, vk::Oem102 },
};

std::uint16_t VirtualKeyOf(std::uint32_t keysym)
{
    if (keysym >= XK_a && keysym <= XK_z)
        return std::uint16_t('A' + (keysym - XK_a));
    if (keysym >= XK_A && keysym <= XK_Z)
        return std::uint16_t('A' + (keysym - XK_A));
    if (keysym >= XK_0 && keysym <= XK_9)
        return std::uint16_t('0' + (keysym - XK_0));
    if (keysym >= XK_KP_0 && keysym <= XK_KP_9)
        return std::uint16_t(vk::Numpad0 + (keysym - XK_KP_0));
    if (keysym >= XK_F1 && keysym < XK_F1 + kFunctionKeys)
        return std::uint16_t(vk::F1 + (keysym - XK_F1));
    for (const KeyEntry& entry : kKeys) {
        if (entry.Keysym == keysym)
            return entry.VirtualKey;
    }
    return 0;
}

// Code page 1252 characters of the bytes 0x80-0x9F. The five bytes the code
// page leaves undefined keep the control character of the same number, as
// the system's own conversion does.
constexpr char32_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, //
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F, //
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, //
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178, //
};

std::string_view UpToNul(std::string_view text)
{
    return text.substr(0, std::min(text.size(), text.find('\0')));
}

void AppendUtf8(std::string& out, char32_t c)
{
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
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

struct Channel {
    int Shift = 0;
    std::uint32_t Max = 0; // the largest value the channel holds
};

Channel ChannelOf(std::uint32_t mask)
{
    if (mask == 0)
        return {};
    const int shift = std::countr_zero(mask);
    return { shift, mask >> shift };
}

bool IsContiguous(std::uint32_t mask)
{
    if (mask == 0)
        return false;
    const std::uint32_t shifted = mask >> std::countr_zero(mask);
    return (shifted & (shifted + 1)) == 0;
}

std::uint32_t Scale8To(std::uint32_t value, const Channel& channel)
{
    return ((value * channel.Max + 127) / 255) << channel.Shift;
}

std::uint32_t ScaleTo8(std::uint32_t pixel, const Channel& channel)
{
    if (channel.Max == 0)
        return 0;
    const std::uint32_t value = (pixel >> channel.Shift) & channel.Max;
    return (value * 255 + channel.Max / 2) / channel.Max;
}

} // namespace

unsigned ModifiersFromState(unsigned state)
{
    unsigned modifiers = 0;
    if (state & ShiftMask)
        modifiers |= modifier::Shift;
    if (state & ControlMask)
        modifiers |= modifier::Control;
    if (state & Mod1Mask)
        modifiers |= modifier::Alt;
    return modifiers;
}

KeyTranslation TranslateKey(std::uint32_t keysym, unsigned state)
{
    KeyTranslation result { VirtualKeyOf(keysym), ModifiersFromState(state) };
    if (keysym == XK_ISO_Left_Tab)
        result.Modifiers |= modifier::Shift;
    return result;
}

bool IsKeypadKeysym(std::uint32_t keysym)
{
    return keysym >= XK_KP_Space && keysym <= XK_KP_Equal;
}

bool IsPointerCrossing(int detail)
{
    return detail != NotifyInferior;
}

bool IsFocusChange(int mode, int detail)
{
    if (mode == NotifyGrab || mode == NotifyUngrab)
        return false;
    return detail != NotifyInferior && detail != NotifyPointer && detail != NotifyPointerRoot
        && detail != NotifyDetailNone;
}

std::string Latin1FromCp1252(std::string_view text)
{
    std::string out(UpToNul(text));
    for (char& c : out) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x80 && byte <= 0x9F)
            c = '?';
    }
    return out;
}

std::string Utf8FromCp1252(std::string_view text)
{
    const std::string_view visible = UpToNul(text);
    std::string out;
    out.reserve(visible.size() * 2);
    for (const char c : visible) {
        const auto byte = static_cast<unsigned char>(c);
        AppendUtf8(out, byte >= 0x80 && byte <= 0x9F ? kCp1252High[byte - 0x80] : char32_t(byte));
    }
    return out;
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
    return { mwm::HintsFunctions | mwm::HintsDecorations, functions, decorations, 0, 0 };
}

std::vector<long> IconProperty(const gfx::Bitmap& icon)
{
    if (icon.IsEmpty() || icon.Width() > kMaxIconSide || icon.Height() > kMaxIconSide)
        return {};
    std::vector<long> data;
    data.reserve(2 + std::size_t(icon.Width()) * std::size_t(icon.Height()));
    data.push_back(icon.Width());
    data.push_back(icon.Height());
    for (int y = 0; y < icon.Height(); ++y) {
        for (const gfx::Color pixel : icon.Row(y))
            data.push_back(static_cast<long>(static_cast<unsigned long>(pixel)));
    }
    return data;
}

gfx::Point CenteredFrameOrigin(gfx::Size screen, gfx::Size client, FrameExtents extents)
{
    const int frameWidth = client.Width + extents.Left + extents.Right;
    const int frameHeight = client.Height + extents.Top + extents.Bottom;
    return { std::max(0, (screen.Width - frameWidth) / 2), std::max(0, (screen.Height - frameHeight) / 2) };
}

bool PixelFormat::IsBgrx() const
{
    return BitsPerPixel == 32 && RedMask == 0xFF0000 && GreenMask == 0x00FF00 && BlueMask == 0x0000FF
        && !MostSignificantByteFirst;
}

bool PixelFormat::IsSupported() const
{
    if (BitsPerPixel != 8 && BitsPerPixel != 16 && BitsPerPixel != 24 && BitsPerPixel != 32)
        return false;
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
        const std::uint32_t pixel
            = Scale8To(gfx::RedOf(c), red) | Scale8To(gfx::GreenOf(c), green) | Scale8To(gfx::BlueOf(c), blue);
        for (int b = 0; b < bytes; ++b) {
            const int shift = format.MostSignificantByteFirst ? 8 * (bytes - 1 - b) : 8 * b;
            out[b] = std::uint8_t(pixel >> shift);
        }
    }
}

void ReadRow(std::span<const std::uint8_t> source, std::span<gfx::Color> target, const PixelFormat& format)
{
    const int bytes = format.BytesPerPixel();
    const std::size_t count = std::min(target.size(), source.size() / std::size_t(bytes));
    const Channel red = ChannelOf(format.RedMask);
    const Channel green = ChannelOf(format.GreenMask);
    const Channel blue = ChannelOf(format.BlueMask);
    const std::uint8_t* in = source.data();
    for (std::size_t i = 0; i < count; ++i, in += bytes) {
        std::uint32_t pixel = 0;
        for (int b = 0; b < bytes; ++b) {
            const int shift = format.MostSignificantByteFirst ? 8 * (bytes - 1 - b) : 8 * b;
            pixel |= std::uint32_t(in[b]) << shift;
        }
        target[i] = gfx::MakeColor(std::uint8_t(ScaleTo8(pixel, red)), std::uint8_t(ScaleTo8(pixel, green)),
            std::uint8_t(ScaleTo8(pixel, blue)));
    }
}

gfx::Color BlendPixel(gfx::Color background, gfx::Color source, std::uint8_t alpha)
{
    return gfx::MakeColor(BlendChannel(gfx::RedOf(background), gfx::RedOf(source), alpha),
        BlendChannel(gfx::GreenOf(background), gfx::GreenOf(source), alpha),
        BlendChannel(gfx::BlueOf(background), gfx::BlueOf(source), alpha));
}

gfx::Color PremultiplyPixel(gfx::Color source, std::uint8_t alpha)
{
    return gfx::MakeColor(BlendChannel(0, gfx::RedOf(source), alpha), BlendChannel(0, gfx::GreenOf(source), alpha),
        BlendChannel(0, gfx::BlueOf(source), alpha), alpha);
}

} // namespace backend::x11
