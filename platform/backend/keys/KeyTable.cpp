// SPDX-License-Identifier: MIT

#include "platform/backend/keys/KeyTable.h"

#include "platform/backend/Keys.h"

#include <xkbcommon/xkbcommon-keysyms.h>

#include <algorithm>

namespace backend::keys {

namespace {

// Turns xkbcommon key symbols into virtual-key codes and describes typed keys for assistive
// technology. VirtualKeyOf computes codes for letters, digits, keypad digits and function keys,
// and searches a table for the rest. DescribeKey decodes the typed text one code point at a time
// and falls back to the key symbol's name if a part of it is unprintable. The functions keep no
// state, so they can be called in any order.
constexpr int kFunctionKeys = 24;

struct KeyEntry {
    std::uint32_t Keysym;
    std::uint16_t VirtualKey;
};

// Keys whose virtual-key code does not follow from a range.
constexpr KeyEntry kKeys[] = {
    { XKB_KEY_BackSpace, key::Back },
    { XKB_KEY_Tab, key::Tab },
    { XKB_KEY_ISO_Left_Tab, key::Tab },
    { XKB_KEY_Return, key::Return },
    { XKB_KEY_KP_Enter, key::Return },
    { XKB_KEY_Pause, key::Pause },
    { XKB_KEY_Caps_Lock, key::Capital },
    { XKB_KEY_Escape, key::Escape },
    { XKB_KEY_space, key::Space },
    { XKB_KEY_KP_Space, key::Space },
    { XKB_KEY_Prior, key::Prior },
    { XKB_KEY_Next, key::Next },
    { XKB_KEY_End, key::End },
    { XKB_KEY_Home, key::Home },
    { XKB_KEY_Left, key::Left },
    { XKB_KEY_Up, key::Up },
    { XKB_KEY_Right, key::Right },
    { XKB_KEY_Down, key::Down },
    { XKB_KEY_KP_Prior, key::Prior },
    { XKB_KEY_KP_Next, key::Next },
    { XKB_KEY_KP_End, key::End },
    { XKB_KEY_KP_Home, key::Home },
    { XKB_KEY_KP_Left, key::Left },
    { XKB_KEY_KP_Up, key::Up },
    { XKB_KEY_KP_Right, key::Right },
    { XKB_KEY_KP_Down, key::Down },
    { XKB_KEY_KP_Begin, key::Clear },
    { XKB_KEY_KP_Insert, key::Insert },
    { XKB_KEY_KP_Delete, key::Delete },
    { XKB_KEY_Print, key::Snapshot },
    { XKB_KEY_Insert, key::Insert },
    { XKB_KEY_Delete, key::Delete },
    { XKB_KEY_Menu, key::Apps },
    { XKB_KEY_Shift_L, key::Shift },
    { XKB_KEY_Shift_R, key::Shift },
    { XKB_KEY_Control_L, key::Control },
    { XKB_KEY_Control_R, key::Control },
    { XKB_KEY_Alt_L, key::Menu },
    { XKB_KEY_Alt_R, key::Menu },
    { XKB_KEY_Meta_L, key::Menu },
    { XKB_KEY_Meta_R, key::Menu },
    { XKB_KEY_ISO_Level3_Shift, key::Menu },
    { XKB_KEY_Super_L, key::LeftWindows },
    { XKB_KEY_Super_R, key::RightWindows },
    { XKB_KEY_Num_Lock, key::NumLock },
    { XKB_KEY_Scroll_Lock, key::ScrollLock },
    { XKB_KEY_KP_Multiply, key::Multiply },
    { XKB_KEY_KP_Add, key::Add },
    { XKB_KEY_KP_Separator, key::Separator },
    { XKB_KEY_KP_Subtract, key::Subtract },
    { XKB_KEY_KP_Decimal, key::Decimal },
    { XKB_KEY_KP_Divide, key::Divide },
    { XKB_KEY_semicolon, key::OemSemicolon },
    { XKB_KEY_equal, key::OemPlus },
    { XKB_KEY_comma, key::OemComma },
    { XKB_KEY_minus, key::OemMinus },
    { XKB_KEY_period, key::OemPeriod },
    { XKB_KEY_slash, key::OemSlash },
    { XKB_KEY_grave, key::OemGrave },
    { XKB_KEY_bracketleft, key::OemOpenBracket },
    { XKB_KEY_backslash, key::OemBackslash },
    { XKB_KEY_bracketright, key::OemCloseBracket },
    { XKB_KEY_apostrophe, key::OemQuote },
    { XKB_KEY_less, key::Oem102 },
};

// Decodes one UTF-8 sequence from text at i; U+FFFD for a damaged one.
char32_t NextCodePoint(std::string_view text, std::size_t& i)
{
    const auto lead = static_cast<unsigned char>(text[i++]);
    if (lead < 0x80)
        return lead;
    // The lead byte tells how many continuation bytes follow. A byte from 0x80 to 0xBF cannot
    // start a sequence and gives -1.
    int extra = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : -1;
    if (extra < 0)
        return 0xFFFD;
    // The mask keeps the payload bits of the lead byte: 0x1F, 0x0F or 0x07 for one, two or three
    // further bytes. For C3 A9 that is 0x03, and the loop makes it (0x03 << 6) | 0x29 = 0xE9.
    char32_t code = lead & (0x3F >> extra);
    for (; extra > 0; --extra) {
        // A wrong byte is not consumed, so the next call starts decoding at it.
        if (i >= text.size() || (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80)
            return 0xFFFD;
        code = (code << 6) | (static_cast<unsigned char>(text[i++]) & 0x3F);
    }
    return code;
}

} // namespace

// Both letter cases give the same code, so a and A become 'A'. Shifted symbols such as the
// exclamation mark are not in the table and give 0, which is why callers must pass the unshifted
// symbol.
std::uint16_t VirtualKeyOf(std::uint32_t keysym)
{
    if (keysym >= XKB_KEY_a && keysym <= XKB_KEY_z)
        return std::uint16_t('A' + (keysym - XKB_KEY_a));
    if (keysym >= XKB_KEY_A && keysym <= XKB_KEY_Z)
        return std::uint16_t('A' + (keysym - XKB_KEY_A));
    if (keysym >= XKB_KEY_0 && keysym <= XKB_KEY_9)
        return std::uint16_t('0' + (keysym - XKB_KEY_0));
    if (keysym >= XKB_KEY_KP_0 && keysym <= XKB_KEY_KP_9)
        return std::uint16_t(key::Numpad0 + (keysym - XKB_KEY_KP_0));
    // The upper bound is exclusive, so F24 is the last key accepted. F5 becomes key::F1 + 4.
    if (keysym >= XKB_KEY_F1 && keysym < XKB_KEY_F1 + kFunctionKeys)
        return std::uint16_t(key::F1 + (keysym - XKB_KEY_F1));
    for (const KeyEntry& entry : kKeys) {
        if (entry.Keysym == keysym)
            return entry.VirtualKey;
    }
    return 0;
}

bool IsLeftTab(std::uint32_t keysym)
{
    return keysym == XKB_KEY_ISO_Left_Tab;
}

// The range also takes in the keypad's navigation symbols, such as KP_Home, and KP_Enter.
bool IsKeypadKeysym(std::uint32_t keysym)
{
    return keysym >= XKB_KEY_KP_Space && keysym <= XKB_KEY_KP_Equal;
}

bool IsF4(std::uint32_t keysym)
{
    return keysym == XKB_KEY_F4;
}

KeyText DescribeKey(std::string_view typedUtf8, std::string_view keysymName)
{
    // Space, control characters and the C1 range (with the no-break space)
    // print nothing a reader could say as a character.
    bool printable = !typedUtf8.empty();
    // NextCodePoint moves i on, so the loop header has no step. One unprintable code point rejects
    // the whole text: for Ctrl+A the text is the control character 0x01, and the key symbol's name
    // is returned instead.
    for (std::size_t i = 0; printable && i < typedUtf8.size();) {
        const char32_t c = NextCodePoint(typedUtf8, i);
        printable = c > 0x20 && c != 0x7F && (c < 0x80 || c > 0xA0) && c != 0xFFFD;
    }
    if (printable)
        return { std::string(typedUtf8), true };
    return { std::string(keysymName), false };
}

} // namespace backend::keys
