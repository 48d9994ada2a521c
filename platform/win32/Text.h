// SPDX-License-Identifier: MIT

#pragma once

/// @file
/// The text part of the Windows graphics API: logical fonts, text metrics and
/// drawing 8-bit (code page 1252) text through a device context.

#include "platform/win32/Types.h"

/// The size of LOGFONTA's face name, its terminating NUL included.
inline constexpr int LF_FACESIZE = 32;

namespace win32 {
/// The dialog face of the Windows versions the stored forms come from: the
/// stock GUI font's, the message box's and the class library's default face.
inline constexpr char kDialogFaceName[] = "MS Sans Serif";
} // namespace win32

/// A font as a program asks for it; CreateFontIndirectA honours height, weight (bold from 600),
/// italic, underline, strike-out and the face name, and refuses a width, an escapement or an
/// orientation.
struct LOGFONTA {
    /// The fields with their Windows names and meanings; precision, quality and pitch are kept but
    /// not used.
    ///@{
    LONG lfHeight;
    LONG lfWidth;
    LONG lfEscapement;
    LONG lfOrientation;
    LONG lfWeight;
    BYTE lfItalic;
    BYTE lfUnderline;
    BYTE lfStrikeOut;
    BYTE lfCharSet;
    BYTE lfOutPrecision;
    BYTE lfClipPrecision;
    BYTE lfQuality;
    BYTE lfPitchAndFamily;
    CHAR lfFaceName[LF_FACESIZE];
    ///@}
};
static_assert(sizeof(LOGFONTA) == 60);
/// A pointer to a logical font.
using LPLOGFONTA = LOGFONTA*;

/// The measures of a font as GetTextMetricsA gives them, in pixels, with the Windows field names.
struct TEXTMETRICA {
    /// Height, ascent, descent, leadings, average and largest character width, weight, overhang,
    /// the digitised aspect, the first, last, default and break characters of code page 1252, style
    /// bytes, pitch and family, and character set.
    ///@{
    LONG tmHeight;
    LONG tmAscent;
    LONG tmDescent;
    LONG tmInternalLeading;
    LONG tmExternalLeading;
    LONG tmAveCharWidth;
    LONG tmMaxCharWidth;
    LONG tmWeight;
    LONG tmOverhang;
    LONG tmDigitizedAspectX;
    LONG tmDigitizedAspectY;
    BYTE tmFirstChar;
    BYTE tmLastChar;
    BYTE tmDefaultChar;
    BYTE tmBreakChar;
    BYTE tmItalic;
    BYTE tmUnderlined;
    BYTE tmStruckOut;
    BYTE tmPitchAndFamily;
    BYTE tmCharSet;
    ///@}
};
static_assert(sizeof(TEXTMETRICA) == 56);
/// A pointer to text metrics.
using LPTEXTMETRICA = TEXTMETRICA*;
/// A pointer to a size.
using LPSIZE = SIZE*;

/// Font weights; from FW_SEMIBOLD up a font is drawn bold, below it regular.
///@{
inline constexpr LONG FW_DONTCARE = 0;
inline constexpr LONG FW_THIN = 100;
inline constexpr LONG FW_EXTRALIGHT = 200;
inline constexpr LONG FW_LIGHT = 300;
inline constexpr LONG FW_NORMAL = 400;
inline constexpr LONG FW_MEDIUM = 500;
inline constexpr LONG FW_SEMIBOLD = 600;
inline constexpr LONG FW_BOLD = 700;
inline constexpr LONG FW_EXTRABOLD = 800;
inline constexpr LONG FW_HEAVY = 900;
///@}

/// The character sets a font can ask for; text is always code page 1252, whatever the font asks
/// for.
///@{
inline constexpr BYTE ANSI_CHARSET = 0;
inline constexpr BYTE DEFAULT_CHARSET = 1;
inline constexpr BYTE SYMBOL_CHARSET = 2;
inline constexpr BYTE OEM_CHARSET = 255;
///@}

/// The default output and clipping precision, the only ones there are here.
///@{
inline constexpr BYTE OUT_DEFAULT_PRECIS = 0;
inline constexpr BYTE CLIP_DEFAULT_PRECIS = 0;
///@}

/// Quality hints; every font is drawn with grayscale antialiasing.
///@{
inline constexpr BYTE DEFAULT_QUALITY = 0;
inline constexpr BYTE DRAFT_QUALITY = 1;
inline constexpr BYTE PROOF_QUALITY = 2;
inline constexpr BYTE NONANTIALIASED_QUALITY = 3;
inline constexpr BYTE ANTIALIASED_QUALITY = 4;
///@}

/// Stock fonts for GetStockObject; DEFAULT_GUI_FONT, ANSI_VAR_FONT and DEVICE_DEFAULT_FONT are
/// the dialog face at a height of -11 pixels.
///@{
inline constexpr int OEM_FIXED_FONT = 10;
inline constexpr int ANSI_FIXED_FONT = 11;
inline constexpr int ANSI_VAR_FONT = 12;
inline constexpr int SYSTEM_FONT = 13;
inline constexpr int DEVICE_DEFAULT_FONT = 14;
inline constexpr int SYSTEM_FIXED_FONT = 16;
inline constexpr int DEFAULT_GUI_FONT = 17;
///@}

/// Pitch and family, for lfPitchAndFamily.
///@{
inline constexpr BYTE DEFAULT_PITCH = 0;
inline constexpr BYTE FIXED_PITCH = 1;
inline constexpr BYTE VARIABLE_PITCH = 2;
inline constexpr BYTE FF_DONTCARE = 0x00;
inline constexpr BYTE FF_ROMAN = 0x10;
inline constexpr BYTE FF_SWISS = 0x20;
inline constexpr BYTE FF_MODERN = 0x30;
///@}

/// tmPitchAndFamily bits; note that TMPF_FIXED_PITCH set means a variable pitch.
///@{
inline constexpr BYTE TMPF_FIXED_PITCH = 0x01;
inline constexpr BYTE TMPF_VECTOR = 0x02;
inline constexpr BYTE TMPF_TRUETYPE = 0x04;
///@}

/// The DrawTextA formats. Supported: the alignments, DT_SINGLELINE, DT_NOCLIP,
/// DT_NOPREFIX and DT_CALCRECT; DrawTextA refuses (returns 0) any other flag.
///@{
inline constexpr UINT DT_TOP = 0x00000000;
inline constexpr UINT DT_LEFT = 0x00000000;
inline constexpr UINT DT_CENTER = 0x00000001;
inline constexpr UINT DT_RIGHT = 0x00000002;
inline constexpr UINT DT_VCENTER = 0x00000004;
inline constexpr UINT DT_BOTTOM = 0x00000008;
inline constexpr UINT DT_WORDBREAK = 0x00000010;
inline constexpr UINT DT_SINGLELINE = 0x00000020;
inline constexpr UINT DT_EXPANDTABS = 0x00000040;
inline constexpr UINT DT_TABSTOP = 0x00000080;
inline constexpr UINT DT_NOCLIP = 0x00000100;
inline constexpr UINT DT_EXTERNALLEADING = 0x00000200;
inline constexpr UINT DT_CALCRECT = 0x00000400;
inline constexpr UINT DT_NOPREFIX = 0x00000800;
inline constexpr UINT DT_INTERNAL = 0x00001000;
inline constexpr UINT DT_EDITCONTROL = 0x00002000;
inline constexpr UINT DT_PATH_ELLIPSIS = 0x00004000;
inline constexpr UINT DT_END_ELLIPSIS = 0x00008000;
inline constexpr UINT DT_MODIFYSTRING = 0x00010000;
inline constexpr UINT DT_RTLREADING = 0x00020000;
inline constexpr UINT DT_WORD_ELLIPSIS = 0x00040000;
inline constexpr UINT DT_HIDEPREFIX = 0x00100000;
inline constexpr UINT DT_PREFIXONLY = 0x00200000;
///@}

/// A font object for the logical font; null when the font cannot be made
/// (no such face at all, rotated text, a height out of range, a face name
/// without its terminating NUL). Free it with DeleteObject.
HFONT CreateFontIndirectA(const LOGFONTA* font);

/// Draws text in the DC's font (its selected font, else the default GUI font)
/// and text colour, into rect in logical coordinates. count -1 means a
/// NUL-terminated text. With the DC's background mode OPAQUE the text's cells
/// are filled with the background colour first. Returns the height of the
/// text (with DT_VCENTER or DT_BOTTOM the distance from rect's top to the
/// text's bottom), or 0 when nothing is drawn: an empty text, a bad handle or
/// argument, an unsupported flag, or a rectangle more than 2^27 pixels from the
/// target's origin. DT_CALCRECT draws nothing and sets rect's right and bottom
/// to fit the text.
int DrawTextA(HDC dc, LPCSTR text, int count, LPRECT rect, UINT format);

/// Draws one line of text with its cell's top-left corner at (x, y), without
/// prefix processing, in the DC's font, text colour and background mode.
BOOL TextOutA(HDC dc, int x, int y, LPCSTR text, int count);

/// Width (sum of the characters' advances) and height of count characters in
/// the DC's font.
BOOL GetTextExtentPoint32A(HDC dc, LPCSTR text, int count, LPSIZE size);

/// The metrics of the DC's font.
BOOL GetTextMetricsA(HDC dc, LPTEXTMETRICA metrics);
