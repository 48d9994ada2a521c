// SPDX-License-Identifier: MIT

#pragma once

// Window and class style bits, with the values of their Windows counterparts.

#include <cstdint>

namespace wnd::style {

inline constexpr std::uint32_t Popup = 0x80000000;
inline constexpr std::uint32_t Child = 0x40000000;
inline constexpr std::uint32_t Minimize = 0x20000000;
// Painting checks this bit on the top-level and on each child down the tree, so clearing it on a
// parent also stops paint messages for its descendants.
inline constexpr std::uint32_t Visible = 0x10000000;
inline constexpr std::uint32_t Disabled = 0x08000000;
inline constexpr std::uint32_t ClipSiblings = 0x04000000;
inline constexpr std::uint32_t ClipChildren = 0x02000000;
inline constexpr std::uint32_t Maximize = 0x01000000;
inline constexpr std::uint32_t Border = 0x00800000;
inline constexpr std::uint32_t DialogFrame = 0x00400000;
// Two bits, 0x00C00000 together. A plain non-zero test also succeeds with Border alone; to test
// for a caption, compare the masked value with Caption.
inline constexpr std::uint32_t Caption = Border | DialogFrame;
inline constexpr std::uint32_t VerticalScroll = 0x00200000;
inline constexpr std::uint32_t HorizontalScroll = 0x00100000;
inline constexpr std::uint32_t SystemMenu = 0x00080000;
inline constexpr std::uint32_t ThickFrame = 0x00040000;
// Shares its value with MinimizeBox, as TabStop does with MaximizeBox. The bit can only be read
// once it is known whether the window is a child or a top-level.
inline constexpr std::uint32_t Group = 0x00020000; // on a child
inline constexpr std::uint32_t TabStop = 0x00010000; // on a child
inline constexpr std::uint32_t MinimizeBox = 0x00020000; // on a top-level
inline constexpr std::uint32_t MaximizeBox = 0x00010000; // on a top-level

} // namespace wnd::style

namespace wnd::ex_style {

// These bits belong in Window::ExStyle, a separate word from Style. Values repeat between the two:
// 0x00010000 is ControlParent here but TabStop or MaximizeBox there.
inline constexpr std::uint32_t DialogModalFrame = 0x00000001;
inline constexpr std::uint32_t NoParentNotify = 0x00000004;
inline constexpr std::uint32_t TopMost = 0x00000008;
inline constexpr std::uint32_t Transparent = 0x00000020;
inline constexpr std::uint32_t ToolWindow = 0x00000080;
inline constexpr std::uint32_t WindowEdge = 0x00000100;
inline constexpr std::uint32_t ClientEdge = 0x00000200;
inline constexpr std::uint32_t ControlParent = 0x00010000;
inline constexpr std::uint32_t StaticEdge = 0x00020000;
inline constexpr std::uint32_t AppWindow = 0x00040000;
// The search for a window to paint passes over a top-level with this bit, children included.
inline constexpr std::uint32_t Layered = 0x00080000;
inline constexpr std::uint32_t NoActivate = 0x08000000;

} // namespace wnd::ex_style

namespace wnd::class_style {

// These go in WindowClass::Style and overlap the extended bits in value, so they must not be mixed
// with a window's own styles.
inline constexpr std::uint32_t VerticalRedraw = 0x0001;
inline constexpr std::uint32_t HorizontalRedraw = 0x0002;
inline constexpr std::uint32_t DoubleClicks = 0x0008;
inline constexpr std::uint32_t OwnDC = 0x0020;
inline constexpr std::uint32_t ClassDC = 0x0040;
inline constexpr std::uint32_t ParentDC = 0x0080;
inline constexpr std::uint32_t NoClose = 0x0200;
inline constexpr std::uint32_t SaveBits = 0x0800;
inline constexpr std::uint32_t GlobalClass = 0x4000;

} // namespace wnd::class_style
