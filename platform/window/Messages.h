// SPDX-License-Identifier: MIT

#pragma once

// Message numbers, with the values their Windows counterparts have, so that a
// message keeps its number on its way from the window layer to the class library.

#include <cstdint>

namespace wnd::msg {

inline constexpr std::uint32_t Null = 0x0000;
inline constexpr std::uint32_t Create = 0x0001;
inline constexpr std::uint32_t Destroy = 0x0002;
inline constexpr std::uint32_t Move = 0x0003;
inline constexpr std::uint32_t Size = 0x0005;
inline constexpr std::uint32_t Activate = 0x0006;
inline constexpr std::uint32_t SetFocus = 0x0007;
inline constexpr std::uint32_t KillFocus = 0x0008;
inline constexpr std::uint32_t Enable = 0x000A;
inline constexpr std::uint32_t SetText = 0x000C;
inline constexpr std::uint32_t GetText = 0x000D;
inline constexpr std::uint32_t GetTextLength = 0x000E;
inline constexpr std::uint32_t Paint = 0x000F;
inline constexpr std::uint32_t Close = 0x0010;
inline constexpr std::uint32_t Quit = 0x0012;
inline constexpr std::uint32_t EraseBackground = 0x0014;
inline constexpr std::uint32_t SystemColorChange = 0x0015;
inline constexpr std::uint32_t ShowWindow = 0x0018;
inline constexpr std::uint32_t SettingChange = 0x001A;
inline constexpr std::uint32_t ActivateApp = 0x001C;
inline constexpr std::uint32_t CancelMode = 0x001F;
inline constexpr std::uint32_t SetCursor = 0x0020;
inline constexpr std::uint32_t MouseActivate = 0x0021;
inline constexpr std::uint32_t GetMinMaxInfo = 0x0024;
inline constexpr std::uint32_t GetObject
    = 0x003D; // lParam: the AccessibleDescription to fill (platform/window/Accessible.h)
inline constexpr std::uint32_t SetFont = 0x0030;
inline constexpr std::uint32_t GetFont = 0x0031;
inline constexpr std::uint32_t WindowPositionChanging = 0x0046;
inline constexpr std::uint32_t WindowPositionChanged = 0x0047;
inline constexpr std::uint32_t GetIcon = 0x007F;
inline constexpr std::uint32_t SetIcon = 0x0080;
inline constexpr std::uint32_t NonClientCreate = 0x0081;
inline constexpr std::uint32_t NonClientDestroy = 0x0082;
inline constexpr std::uint32_t NonClientHitTest = 0x0084;
inline constexpr std::uint32_t NonClientActivate = 0x0086;
inline constexpr std::uint32_t GetDialogCode = 0x0087;
inline constexpr std::uint32_t ButtonClick = 0x00F5; // carry out the default action, as a click would
inline constexpr std::uint32_t KeyDown = 0x0100;
inline constexpr std::uint32_t KeyUp = 0x0101;
inline constexpr std::uint32_t Char = 0x0102;
inline constexpr std::uint32_t SystemKeyDown = 0x0104;
inline constexpr std::uint32_t SystemKeyUp = 0x0105;
inline constexpr std::uint32_t SystemChar = 0x0106;
inline constexpr std::uint32_t Command = 0x0111;
inline constexpr std::uint32_t SystemCommand = 0x0112;
inline constexpr std::uint32_t Timer = 0x0113;
inline constexpr std::uint32_t MouseMove = 0x0200;
inline constexpr std::uint32_t LeftButtonDown = 0x0201;
inline constexpr std::uint32_t LeftButtonUp = 0x0202;
inline constexpr std::uint32_t LeftButtonDoubleClick = 0x0203;
inline constexpr std::uint32_t RightButtonDown = 0x0204;
inline constexpr std::uint32_t RightButtonUp = 0x0205;
inline constexpr std::uint32_t RightButtonDoubleClick = 0x0206;
inline constexpr std::uint32_t MiddleButtonDown = 0x0207;
inline constexpr std::uint32_t MiddleButtonUp = 0x0208;
inline constexpr std::uint32_t MiddleButtonDoubleClick = 0x0209;
inline constexpr std::uint32_t MouseWheel = 0x020A;
inline constexpr std::uint32_t CaptureChanged = 0x0215;
inline constexpr std::uint32_t MouseHover = 0x02A1;
inline constexpr std::uint32_t MouseLeave = 0x02A3;
inline constexpr std::uint32_t User = 0x0400;
inline constexpr std::uint32_t App = 0x8000;

// The desktop's density changed: the new dots per inch in both halves of
// wParam, and lParam points at a DpiRect.
inline constexpr std::uint32_t DpiChanged = 0x02E0;

} // namespace wnd::msg

namespace wnd {

// Parameters of some of the messages above.
namespace activation {
inline constexpr std::uintptr_t Inactive = 0;
inline constexpr std::uintptr_t Active = 1;
inline constexpr std::uintptr_t ClickActive = 2;
} // namespace activation

// The lParam of msg::DpiChanged: the window rectangle suggested for the new
// density (its centre where it was).
struct DpiRect {
    std::int32_t Left = 0;
    std::int32_t Top = 0;
    std::int32_t Right = 0;
    std::int32_t Bottom = 0;
};

// The wParam of SettingChange: which setting changed (0: some other).
namespace setting {
inline constexpr std::uintptr_t ClientAreaAnimation = 0x1043;
} // namespace setting

namespace size_kind {
inline constexpr std::uintptr_t Restored = 0;
inline constexpr std::uintptr_t Minimized = 1;
inline constexpr std::uintptr_t Maximized = 2;
} // namespace size_kind

// Button and modifier flags carried by the pointer messages.
namespace mouse_flag {
inline constexpr std::uintptr_t Left = 0x0001;
inline constexpr std::uintptr_t Right = 0x0002;
inline constexpr std::uintptr_t Shift = 0x0004;
inline constexpr std::uintptr_t Control = 0x0008;
inline constexpr std::uintptr_t Middle = 0x0010;
} // namespace mouse_flag

namespace system_command {
inline constexpr std::uintptr_t Minimize = 0xF020;
inline constexpr std::uintptr_t Close = 0xF060;
inline constexpr std::uintptr_t Restore = 0xF120;
} // namespace system_command

} // namespace wnd

namespace wnd::msg {

// The lParam of a message that carries a point or a size: x (or the width)
// in the low word, y (or the height) in the high word, each cut to 16 bits.
constexpr std::intptr_t PackPoint(int x, int y)
{
    return std::intptr_t(std::uint32_t(std::uint16_t(x)) | (std::uint32_t(std::uint16_t(y)) << 16));
}

} // namespace wnd::msg
