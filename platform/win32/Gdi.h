// SPDX-License-Identifier: MIT

#pragma once

/// @file
/// The graphics device interface as the class library and the control use it:
/// device contexts, bitmaps, brushes, stretching copies, alpha blends and
/// fills, with the Windows names, values and results. What is not supported
/// fails the way Windows reports failure, and so does every stale handle or a
/// handle of the wrong kind.

#include "platform/win32/Types.h"

/// The stretch modes StretchBlt follows: HALFTONE averages, the others pick
/// pixels. BLACKONWHITE and WHITEONBLACK stretch like COLORONCOLOR
/// here: on colour bitmaps their AND / OR merging of dropped rows is not
/// something any caller wants.
///@{
inline constexpr int BLACKONWHITE = 1;
inline constexpr int WHITEONBLACK = 2;
inline constexpr int COLORONCOLOR = 3;
inline constexpr int HALFTONE = 4;
inline constexpr int STRETCH_ANDSCANS = BLACKONWHITE;
inline constexpr int STRETCH_ORSCANS = WHITEONBLACK;
inline constexpr int STRETCH_DELETESCANS = COLORONCOLOR;
inline constexpr int STRETCH_HALFTONE = HALFTONE;
///@}

/// Raster operation: the only one supported.
inline constexpr DWORD SRCCOPY = 0x00CC0020;

/// Whether text is drawn over what is there (TRANSPARENT) or on a box of the background colour
/// (OPAQUE).
///@{
inline constexpr int TRANSPARENT = 1;
inline constexpr int OPAQUE = 2;
///@}

/// AC_SRC_OVER is the one blend operation; AC_SRC_ALPHA says the source has premultiplied per-pixel
/// alpha.
///@{
inline constexpr BYTE AC_SRC_OVER = 0x00;
inline constexpr BYTE AC_SRC_ALPHA = 0x01;
///@}

/// Only uncompressed pixels (BI_RGB) are made, BI_BITFIELDS is read from BMP files, and colour
/// tables hold RGB values.
///@{
inline constexpr DWORD BI_RGB = 0;
inline constexpr DWORD BI_BITFIELDS = 3;
inline constexpr UINT DIB_RGB_COLORS = 0;
///@}

/// What GetDeviceCaps answers: 32 bits per pixel, one plane, and the screen's dots per inch both
/// ways.
///@{
inline constexpr int BITSPIXEL = 12;
inline constexpr int PLANES = 14;
inline constexpr int LOGPIXELSX = 88;
inline constexpr int LOGPIXELSY = 90;
///@}

/// The stock brushes GetStockObject gives (stock fonts are in the text part); NULL_BRUSH
/// (HOLLOW_BRUSH) fills nothing.
///@{
inline constexpr int WHITE_BRUSH = 0;
inline constexpr int LTGRAY_BRUSH = 1;
inline constexpr int GRAY_BRUSH = 2;
inline constexpr int DKGRAY_BRUSH = 3;
inline constexpr int BLACK_BRUSH = 4;
inline constexpr int NULL_BRUSH = 5;
inline constexpr int HOLLOW_BRUSH = NULL_BRUSH;
///@}

/// The colour functions' answer for a device context that is none, and GetPixel's outside the clip.
inline constexpr COLORREF CLR_INVALID = 0xFFFFFFFF;
/// The error value of the object functions that return one, as on Windows.
inline const HGDIOBJ HGDI_ERROR = reinterpret_cast<HGDIOBJ>(LONG_PTR(-1));

/// How GdiAlphaBlend combines: four bytes, so that the 32-bit value 0x01FF0000
/// read lowest byte first is AC_SRC_OVER, no flags, constant alpha 255, AC_SRC_ALPHA.
struct BLENDFUNCTION {
    /// Must be AC_SRC_OVER.
    BYTE BlendOp;
    /// Must be 0.
    BYTE BlendFlags;
    /// The opacity the whole source is blended with, 0 to 255.
    BYTE SourceConstantAlpha;
    /// 0, or AC_SRC_ALPHA for a source with premultiplied alpha.
    BYTE AlphaFormat;
};
static_assert(sizeof(BLENDFUNCTION) == 4);

/// The header of a device-independent bitmap, as in BMP files and for CreateDIBSection, with the
/// Windows field names.
struct BITMAPINFOHEADER {
    /// The header's size, the width, the height (negative for top-down rows), planes (1), bits per
    /// pixel, compression (BI_RGB), image size, resolution, and colour-table use.
    ///@{
    DWORD biSize;
    LONG biWidth;
    LONG biHeight;
    WORD biPlanes;
    WORD biBitCount;
    DWORD biCompression;
    DWORD biSizeImage;
    LONG biXPelsPerMeter;
    LONG biYPelsPerMeter;
    DWORD biClrUsed;
    DWORD biClrImportant;
    ///@}
};
static_assert(sizeof(BITMAPINFOHEADER) == 40);

/// A colour-table entry.
struct RGBQUAD {
    /// Blue, green, red, and a byte that must be 0.
    ///@{
    BYTE rgbBlue;
    BYTE rgbGreen;
    BYTE rgbRed;
    BYTE rgbReserved;
    ///@}
};

/// A device-independent bitmap's header and colour table.
struct BITMAPINFO {
    /// The header.
    BITMAPINFOHEADER bmiHeader;
    /// The colour table, unused for 32-bit pixels.
    RGBQUAD bmiColors[1];
};

/// What GetObjectA tells of a bitmap.
struct BITMAP {
    /// Type (0), width, height, bytes per row, planes (1), bits per pixel (32), and the pixels of a
    /// DIB section (else null).
    ///@{
    LONG bmType;
    LONG bmWidth;
    LONG bmHeight;
    LONG bmWidthBytes;
    WORD bmPlanes;
    WORD bmBitsPixel;
    LPVOID bmBits;
    ///@}
};

/// Makes a memory device context. CreateCompatibleDC(nullptr) gives a memory DC with a 1 x 1
/// default bitmap selected; any other argument must be a live DC. DeleteDC
/// takes memory DCs only: window DCs go back through the window functions.
HDC CreateCompatibleDC(HDC dc);
/// Deletes a memory device context made by CreateCompatibleDC; any other handle fails.
BOOL DeleteDC(HDC dc);

/// Bitmaps go into memory DCs only, and into one DC at a time; brushes and
/// fonts into any DC. Returns the object selected before, or null on failure;
/// also null for the first font selected, since a DC's default font has no
/// handle here.
HGDIOBJ SelectObject(HDC dc, HGDIOBJ object);
/// Any handle converts to HGDIOBJ on Windows; these let bitmaps, brushes and
/// fonts be passed as they are.
///@{
inline HGDIOBJ SelectObject(HDC dc, HBITMAP bitmap)
{
    return SelectObject(dc, reinterpret_cast<HGDIOBJ>(bitmap));
}
inline HGDIOBJ SelectObject(HDC dc, HBRUSH brush)
{
    return SelectObject(dc, reinterpret_cast<HGDIOBJ>(brush));
}
inline HGDIOBJ SelectObject(HDC dc, HFONT font)
{
    return SelectObject(dc, reinterpret_cast<HGDIOBJ>(font));
}
///@}
/// Refuses (FALSE) an object that is selected into a DC, so that no DC ever
/// draws into freed pixels; stock objects stay and give TRUE.
BOOL DeleteObject(HGDIOBJ object);
/// The same for a bitmap, a brush or a font handle, which Windows converts to HGDIOBJ by itself.
///@{
inline BOOL DeleteObject(HBITMAP bitmap)
{
    return DeleteObject(reinterpret_cast<HGDIOBJ>(bitmap));
}
inline BOOL DeleteObject(HBRUSH brush)
{
    return DeleteObject(reinterpret_cast<HGDIOBJ>(brush));
}
inline BOOL DeleteObject(HFONT font)
{
    return DeleteObject(reinterpret_cast<HGDIOBJ>(font));
}
///@}
/// The stock brush or (from the text part) stock font of that index; null for another index.
HGDIOBJ GetStockObject(int object);

/// 32-bit top-down sections only (biHeight < 0, BI_RGB, DIB_RGB_COLORS); the
/// section handle and offset must be null and 0. *bits receives the pixels,
/// row after row, 4 * width bytes each, as B G R A.
HBITMAP CreateDIBSection(HDC dc, const BITMAPINFO* info, UINT usage, void** bits, LPVOID section, DWORD offset);
/// 32 bits per pixel and one plane only; bits (may be null) holds top-down rows.
/// A size of 0 gives the stock 1 x 1 bitmap, as on Windows.
HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bitCount, const void* bits);
/// A 32-bit bitmap of that size, whatever dc holds; a size of 0 gives the stock 1 x 1 bitmap, and a
/// negative size or a dead dc fails.
HBITMAP CreateCompatibleBitmap(HDC dc, int width, int height);
/// Fills a BITMAP for a bitmap object; a null buffer asks for the size needed.
int GetObjectA(HGDIOBJ object, int size, LPVOID buffer);
/// The same for a bitmap handle.
inline int GetObjectA(HBITMAP bitmap, int size, LPVOID buffer)
{
    return GetObjectA(reinterpret_cast<HGDIOBJ>(bitmap), size, buffer);
}

/// Set and get the stretch mode of a device context (BLACKONWHITE to HALFTONE); setting returns the
/// old mode, and 0 means failure.
///@{
int SetStretchBltMode(HDC dc, int mode);
int GetStretchBltMode(HDC dc);
///@}
/// Set and get the background mode for text (TRANSPARENT or OPAQUE); setting returns the old mode,
/// and 0 means failure.
///@{
int SetBkMode(HDC dc, int mode);
int GetBkMode(HDC dc);
///@}
/// Set and get the background colour of opaque text; setting returns the old colour, and
/// CLR_INVALID means failure.
///@{
COLORREF SetBkColor(HDC dc, COLORREF color);
COLORREF GetBkColor(HDC dc);
///@}
/// Set and get the text colour; setting returns the old colour, and CLR_INVALID means failure.
///@{
COLORREF SetTextColor(HDC dc, COLORREF color);
COLORREF GetTextColor(HDC dc);
///@}
/// BITSPIXEL (32), PLANES (1), LOGPIXELSX and LOGPIXELSY (the screen's density, one for every
/// device context); 0 for any other index.
int GetDeviceCaps(HDC dc, int index);

/// SRCCOPY only; a negative size (mirroring) fails. StretchBlt filters by the
/// destination's stretch mode: HALFTONE averages, the others pick pixels.
BOOL StretchBlt(HDC target, int x, int y, int width, int height, HDC source, int sourceX, int sourceY, int sourceWidth,
    int sourceHeight, DWORD rop);
/// StretchBlt without stretching: SRCCOPY only.
BOOL BitBlt(HDC target, int x, int y, int width, int height, HDC source, int sourceX, int sourceY, DWORD rop);
/// The source rectangle must lie inside the source bitmap. Sizes that differ
/// stretch by picking pixels whatever the stretch mode, as on Windows.
BOOL GdiAlphaBlend(HDC target, int x, int y, int width, int height, HDC source, int sourceX, int sourceY,
    int sourceWidth, int sourceHeight, BLENDFUNCTION blend);
/// GdiAlphaBlend by its other name: AC_SRC_OVER with a constant alpha and, with AC_SRC_ALPHA,
/// premultiplied per-pixel alpha.
BOOL AlphaBlend(HDC target, int x, int y, int width, int height, HDC source, int sourceX, int sourceY, int sourceWidth,
    int sourceHeight, BLENDFUNCTION blend);

/// A brush of that colour (the top byte is ignored); DeleteObject releases it.
HBRUSH CreateSolidBrush(COLORREF color);
/// Fills left/top inclusive, right/bottom exclusive, with opaque pixels.
int FillRect(HDC dc, const RECT* rect, HBRUSH brush);

/// The colour at a logical point, CLR_INVALID outside the DC's clip.
COLORREF GetPixel(HDC dc, int x, int y);
