// SPDX-License-Identifier: MIT

#pragma once

// What assistive technology (screen readers, magnifiers, test tools) is told
// about the program: a tree of objects, one for each window of ours that a
// user can perceive, under one object that stands for the program itself.
// The window layer describes the objects; a backend shows them to the
// outside world and hands requests from it back as events.

#include "platform/gfx/Geometry.h"

#include <cstdint>
#include <string>

namespace backend {

// An object of the tree: the value of the window handle it describes. The
// program itself is kApplication, the parent of every top-level object.
using AccessibleId = std::uint64_t;
inline constexpr AccessibleId kApplication = 0;

enum class AccessibleRole : std::uint8_t {
    Frame, // a top-level window
    Panel, // a container, such as a group box
    CheckBox,
    RadioButton,
};

// States an object can be in, as bits.
namespace accessible_state {
inline constexpr std::uint32_t Active = 1u << 0; // a frame: the active window
inline constexpr std::uint32_t Checked = 1u << 1;
inline constexpr std::uint32_t Enabled = 1u << 2; // takes input
inline constexpr std::uint32_t Sensitive = 1u << 3; // reacts to the user (with Enabled here)
inline constexpr std::uint32_t Focusable = 1u << 4;
inline constexpr std::uint32_t Focused = 1u << 5;
inline constexpr std::uint32_t Visible = 1u << 6; // not hidden itself
inline constexpr std::uint32_t Showing = 1u << 7; // visible, and so is everything around it, on the screen
} // namespace accessible_state

// One object as the program describes it.
struct AccessibleNode {
    AccessibleId Id = kApplication;
    AccessibleId Parent = kApplication;
    AccessibleRole Role = AccessibleRole::Panel;
    std::string Name; // UTF-8, what a screen reader says
    std::string ObjectName; // the program's own name for it, stable across runs
    std::uint32_t States = 0;
    gfx::Rect Screen; // its extents, in screen coordinates
    std::string Action; // the name of its one action ("click"), empty when it has none
    // Where it goes among its siblings when it joins them: before the first
    // with a greater Order; -1 puts it after all of them.
    int Order = -1;

    bool operator==(const AccessibleNode&) const = default;
};

} // namespace backend
