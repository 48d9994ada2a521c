// SPDX-License-Identifier: MIT

#pragma once

// Keys as xkbcommon names them (key symbols, the numbers of X11's keysyms)
// turned into the backend's virtual-key codes (platform/backend/Keys.h), and
// described for assistive technology. Nothing here talks to a server or
// holds state: every backend that reads keys through xkbcommon shares it.

#include <cstdint>
#include <string>
#include <string_view>

namespace backend::keys {

// The virtual-key code of an unshifted key symbol; 0 when the key has none
// (it is then dropped). Shift+Tab's ISO_Left_Tab is Tab.
std::uint16_t VirtualKeyOf(std::uint32_t keysym);

// Whether a key symbol is ISO_Left_Tab, which means Tab with Shift held.
bool IsLeftTab(std::uint32_t keysym);

// Whether a keypad key symbol stands for a digit or a keypad key, so that
// NumLock decides between the number and the navigation meaning.
bool IsKeypadKeysym(std::uint32_t keysym);

// Whether the key symbol is F4 (with Alt, a request to close).
bool IsF4(std::uint32_t keysym);

// What assistive technology is told a key is: the text it types (UTF-8, as
// xkb_state_key_get_utf8 gives it) when that is printable, otherwise the
// name of its key symbol (xkb_keysym_get_name: "KP_Enter", "space").
struct KeyText {
    std::string Text;
    bool IsText = false;

    friend bool operator==(const KeyText&, const KeyText&) = default;
};
KeyText DescribeKey(std::string_view typedUtf8, std::string_view keysymName);

} // namespace backend::keys
