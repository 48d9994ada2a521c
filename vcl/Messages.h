// SPDX-License-Identifier: MIT

#pragma once

/// @file
/// The class library's own message numbers.

#include "platform/win32/Types.h"

namespace vcl {

/// The first of the class library's own message numbers, beside the window system's.
inline constexpr UINT CM_BASE = 0xB000;
/// Notices the class library sends a control about itself, its parent or its form: activation,
/// dialog keys, a parent's font or colour, a change of visibility, enabling, colour, font, text,
/// showing or tab stop, focus entering and leaving, special keys it may want, and a form's
/// deferred release.
///@{
inline constexpr UINT CM_ACTIVATE = CM_BASE + 0;
inline constexpr UINT CM_DEACTIVATE = CM_BASE + 1;
inline constexpr UINT CM_DIALOGKEY = CM_BASE + 5;
inline constexpr UINT CM_PARENTFONTCHANGED = CM_BASE + 8;
inline constexpr UINT CM_PARENTCOLORCHANGED = CM_BASE + 9;
inline constexpr UINT CM_VISIBLECHANGED = CM_BASE + 11;
inline constexpr UINT CM_ENABLEDCHANGED = CM_BASE + 12;
inline constexpr UINT CM_COLORCHANGED = CM_BASE + 13;
inline constexpr UINT CM_FONTCHANGED = CM_BASE + 14;
inline constexpr UINT CM_TEXTCHANGED = CM_BASE + 18;
///@}
/// Sent from the application's idle-time check to the control the pointer
/// has come over, and to the one it has left.
///@{
inline constexpr UINT CM_MOUSEENTER = CM_BASE + 19; // 0xB013
inline constexpr UINT CM_MOUSELEAVE = CM_BASE + 20; // 0xB014
///@}
/// More notices of the class library, as above.
///@{
inline constexpr UINT CM_SHOWINGCHANGED = CM_BASE + 25;
inline constexpr UINT CM_ENTER = CM_BASE + 26;
inline constexpr UINT CM_EXIT = CM_BASE + 27;
inline constexpr UINT CM_WANTSPECIALKEY = CM_BASE + 30;
inline constexpr UINT CM_RELEASE = CM_BASE + 33;
inline constexpr UINT CM_TABSTOPCHANGED = CM_BASE + 40;
///@}

/// The first of the numbers of window messages reflected to a control.
inline constexpr UINT CN_BASE = 0xBC00;
/// Key messages reflected to the control before they are dispatched, so that it can take them
/// first.
///@{
inline constexpr UINT CN_KEYDOWN = CN_BASE + 0x0100;
inline constexpr UINT CN_KEYUP = CN_BASE + 0x0101;
inline constexpr UINT CN_SYSKEYDOWN = CN_BASE + 0x0104;
inline constexpr UINT CN_SYSKEYUP = CN_BASE + 0x0105;
///@}

} // namespace vcl
