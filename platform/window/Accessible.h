// SPDX-License-Identifier: MIT

#pragma once

// What a window tells assistive technology about itself. The window layer
// asks with msg::GetObject, its lParam pointing to a description for the
// window procedure to fill in; a window that answers 0 is described from
// what the window layer knows (its text, its styles). The numbers are those
// of the Windows accessibility API, so that the layer above can use them
// under their Windows names.

#include <cstdint>
#include <string>

namespace wnd {

namespace accessible_role {
inline constexpr std::uint32_t Window = 0x09;
inline constexpr std::uint32_t Client = 0x0A;
inline constexpr std::uint32_t Grouping = 0x14;
inline constexpr std::uint32_t CheckButton = 0x2C;
inline constexpr std::uint32_t RadioButton = 0x2D;
} // namespace accessible_role

namespace accessible_state {
inline constexpr std::uint32_t Unavailable = 0x00000001;
inline constexpr std::uint32_t Checked = 0x00000010;
inline constexpr std::uint32_t Invisible = 0x00008000;
inline constexpr std::uint32_t Focusable = 0x00100000;
} // namespace accessible_state

struct AccessibleDescription {
    std::uint32_t Role = accessible_role::Client;
    // What it is called, 8-bit text (code page 1252). With Prefixed it is
    // the text as drawn with prefix processing ('&' marks the access key,
    // "&&" is one '&'); without, a title shown as it stands.
    std::string Name;
    bool Prefixed = true;
    std::uint32_t State = 0;
    // What its one action is called ("click"), empty when it has none. The
    // window layer carries the action out by posting msg::ButtonClick.
    std::string DefaultAction;
    // The program's own name for the object, stable across runs.
    std::string Id;
    // Its place among the objects of its parent (for reading in order), -1 when unknown.
    int Index = -1;
};

} // namespace wnd
