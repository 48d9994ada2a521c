// SPDX-License-Identifier: MIT

#pragma once

/// @file
/// Colours as the class library keeps them, with their stored names.

#include "platform/win32/Types.h"
#include "vcl/Forward.h"

#include <cstdint>

namespace vcl {

/// A colour as the class library keeps it: red, green and blue in the low
/// three bytes, or, with the top byte 0xFF, a system colour by its index.
using TColor = std::int32_t;

/// The top byte that marks a colour as a system colour's index.
inline constexpr TColor kSystemColorBase = TColor(0xFF000000u);
/// The colour that stands for the system colour of that index (a COLOR_* value).
constexpr TColor SystemColor(int index)
{
    return TColor(0xFF000000u | unsigned(index));
}

/// The sixteen fixed colours, as 0x00BBGGRR.
///@{
inline constexpr TColor clBlack = 0x000000;
inline constexpr TColor clMaroon = 0x000080;
inline constexpr TColor clGreen = 0x008000;
inline constexpr TColor clOlive = 0x008080;
inline constexpr TColor clNavy = 0x800000;
inline constexpr TColor clPurple = 0x800080;
inline constexpr TColor clTeal = 0x808000;
inline constexpr TColor clGray = 0x808080;
inline constexpr TColor clSilver = 0xC0C0C0;
inline constexpr TColor clRed = 0x0000FF;
inline constexpr TColor clLime = 0x00FF00;
inline constexpr TColor clYellow = 0x00FFFF;
inline constexpr TColor clBlue = 0xFF0000;
inline constexpr TColor clFuchsia = 0xFF00FF;
inline constexpr TColor clAqua = 0xFFFF00;
inline constexpr TColor clWhite = 0xFFFFFF;
///@}

/// The system colours, which show as GetSysColor gives them at the time.
///@{
inline constexpr TColor clScrollBar = SystemColor(0);
inline constexpr TColor clBackground = SystemColor(1);
inline constexpr TColor clActiveCaption = SystemColor(2);
inline constexpr TColor clInactiveCaption = SystemColor(3);
inline constexpr TColor clMenu = SystemColor(4);
inline constexpr TColor clWindow = SystemColor(5);
inline constexpr TColor clWindowFrame = SystemColor(6);
inline constexpr TColor clMenuText = SystemColor(7);
inline constexpr TColor clWindowText = SystemColor(8);
inline constexpr TColor clCaptionText = SystemColor(9);
inline constexpr TColor clActiveBorder = SystemColor(10);
inline constexpr TColor clInactiveBorder = SystemColor(11);
inline constexpr TColor clAppWorkSpace = SystemColor(12);
inline constexpr TColor clHighlight = SystemColor(13);
inline constexpr TColor clHighlightText = SystemColor(14);
inline constexpr TColor clBtnFace = SystemColor(15);
inline constexpr TColor clBtnShadow = SystemColor(16);
inline constexpr TColor clGrayText = SystemColor(17);
inline constexpr TColor clBtnText = SystemColor(18);
inline constexpr TColor clInactiveCaptionText = SystemColor(19);
inline constexpr TColor clBtnHighlight = SystemColor(20);
inline constexpr TColor cl3DDkShadow = SystemColor(21);
inline constexpr TColor cl3DLight = SystemColor(22);
inline constexpr TColor clInfoText = SystemColor(23);
inline constexpr TColor clInfoBk = SystemColor(24);
///@}

/// "No colour" as stored forms name it; read and stored, with no meaning of its own here.
inline constexpr TColor clNone = 0x1FFFFFFF;
/// "The default colour" as stored forms name it; read and stored, with no meaning of its own here.
inline constexpr TColor clDefault = 0x20000000;

/// The RGB value a colour shows as now (system colours looked up).
COLORREF ColorToRGB(TColor color);

/// The names colours are stored under ("clBtnFace"), for property tables.
const struct TIdentMap& ColorIdents();

} // namespace vcl
