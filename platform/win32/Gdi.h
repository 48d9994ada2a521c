// SPDX-License-Identifier: MIT

#pragma once

/// @file
/// The graphics device interface as the class library and the control use it:
/// device contexts, bitmaps, brushes, stretching copies, alpha blends and
/// fills, with the Windows names, values and results. What is not supported
/// fails the way Windows reports failure, and so does every stale handle or a
/// handle of the wrong kind.

#include "platform/win32/Types.h"

// Stretch modes. BLACKONWHITE and WHITEONBLACK stretch like COLORONCOLOR
// here: on colour bitmaps their AND / OR merging of dropped rows is not
// something any caller wants.
inline constexpr int BLACKONWHITE = 1;
inline constexpr int WHITEONBLACK = 2;
inline constexpr int COLORONCOLOR = 3;
inline constexpr int HALFTONE = 4;
inline constexpr int STRETCH_ANDSCANS = BLACKONWHITE;
inline constexpr int STRETCH_ORSCANS = WHITEONBLACK;
inline constexpr int STRETCH_DELETESCANS = COLORONCOLOR;
inline constexpr int STRETCH_HALFTONE = HALFTONE;

// Raster operation: the only one supported.
inline constexpr DWORD SRCCOPY = 0x00CC0020;

// Background modes.
inline constexpr int TRANSPARENT = 1;
inline constexpr int OPAQUE = 2;

// Blend operation and alpha format of BLENDFUNCTION.
inline constexpr BYTE AC_SRC_OVER = 0x00;
inline constexpr BYTE AC_SRC_ALPHA = 0x01;

// Bitmap compression and colour-table usage.
inline constexpr DWORD BI_RGB = 0;
inline constexpr DWORD BI_BITFIELDS = 3;
inline constexpr UINT DIB_RGB_COLORS = 0;

// GetDeviceCaps indexes.
inline constexpr int BITSPIXEL = 12;
inline constexpr int PLANES = 14;
inline constexpr int LOGPIXELSX = 88;
inline constexpr int LOGPIXELSY = 90;

// Stock objects (brushes only; fonts belong to the text part).
inline constexpr int WHITE_BRUSH = 0;
inline constexpr int LTGRAY_BRUSH = 1;
inline constexpr int GRAY_BRUSH = 2;
inline constexpr int DKGRAY_BRUSH = 3;
inline constexpr int BLACK_BRUSH = 4;
inline constexpr int NULL_BRUSH = 5;
inline constexpr int HOLLOW_BRUSH = NULL_BRUSH;

inline constexpr COLORREF CLR_INVALID = 0xFFFFFFFF;
inline const HGDIOBJ HGDI_ERROR = reinterpret_cast<HGDIOBJ>(LONG_PTR(-1));

// How GdiAlphaBlend combines: four bytes, so that the 32-bit value 0x01FF0000
// read lowest byte first is AC_SRC_OVER, no flags, constant alpha 255, AC_SRC_ALPHA.
struct BLENDFUNCTION {
    BYTE BlendOp;
    BYTE BlendFlags;
    BYTE SourceConstantAlpha;
    BYTE AlphaFormat;
};
static_assert(sizeof(BLENDFUNCTION) == 4);

struct BITMAPINFOHEADER {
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
};
static_assert(sizeof(BITMAPINFOHEADER) == 40);

struct RGBQUAD {
    BYTE rgbBlue;
    BYTE rgbGreen;
    BYTE rgbRed;
    BYTE rgbReserved;
};

struct BITMAPINFO {
    BITMAPINFOHEADER bmiHeader;
    RGBQUAD bmiColors[1];
};

struct BITMAP {
    LONG bmType;
    LONG bmWidth;
    LONG bmHeight;
    LONG bmWidthBytes;
    WORD bmPlanes;
    WORD bmBitsPixel;
    LPVOID bmBits;
};

// Device contexts. CreateCompatibleDC(nullptr) gives a memory DC with a 1 x 1
// default bitmap selected; any other argument must be a live DC. DeleteDC
// takes memory DCs only: window DCs go back through the window functions.
HDC CreateCompatibleDC(HDC dc);
BOOL DeleteDC(HDC dc);

// Bitmaps go into memory DCs only, and into one DC at a time; brushes and
// fonts into any DC. Returns the object selected before, or null on failure;
// also null for the first font selected, since a DC's default font has no
// handle here.
HGDIOBJ SelectObject(HDC dc, HGDIOBJ object);
// Any handle converts to HGDIOBJ on Windows; these let bitmaps, brushes and
// fonts be passed as they are.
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
// Refuses (FALSE) an object that is selected into a DC, so that no DC ever
// draws into freed pixels; stock objects stay and give TRUE.
BOOL DeleteObject(HGDIOBJ object);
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
HGDIOBJ GetStockObject(int object);

// 32-bit top-down sections only (biHeight < 0, BI_RGB, DIB_RGB_COLORS); the
// section handle and offset must be null and 0. *bits receives the pixels,
// row after row, 4 * width bytes each, as B G R A.
HBITMAP CreateDIBSection(HDC dc, const BITMAPINFO* info, UINT usage, void** bits, LPVOID section, DWORD offset);
// 32 bits per pixel and one plane only; bits (may be null) holds top-down rows.
// A size of 0 gives the stock 1 x 1 bitmap, as on Windows.
HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bitCount, const void* bits);
HBITMAP CreateCompatibleBitmap(HDC dc, int width, int height);
// Fills a BITMAP for a bitmap object; a null buffer asks for the size needed.
int GetObjectA(HGDIOBJ object, int size, LPVOID buffer);
inline int GetObjectA(HBITMAP bitmap, int size, LPVOID buffer)
{
    return GetObjectA(reinterpret_cast<HGDIOBJ>(bitmap), size, buffer);
}

int SetStretchBltMode(HDC dc, int mode);
int GetStretchBltMode(HDC dc);
int SetBkMode(HDC dc, int mode);
int GetBkMode(HDC dc);
COLORREF SetBkColor(HDC dc, COLORREF color);
COLORREF GetBkColor(HDC dc);
COLORREF SetTextColor(HDC dc, COLORREF color);
COLORREF GetTextColor(HDC dc);
int GetDeviceCaps(HDC dc, int index);

// SRCCOPY only; a negative size (mirroring) fails. StretchBlt filters by the
// destination's stretch mode: HALFTONE averages, the others pick pixels.
BOOL StretchBlt(HDC target, int x, int y, int width, int height, HDC source, int sourceX, int sourceY, int sourceWidth,
    int sourceHeight, DWORD rop);
BOOL BitBlt(HDC target, int x, int y, int width, int height, HDC source, int sourceX, int sourceY, DWORD rop);
// The source rectangle must lie inside the source bitmap. Sizes that differ
// stretch by picking pixels whatever the stretch mode, as on Windows.
BOOL GdiAlphaBlend(HDC target, int x, int y, int width, int height, HDC source, int sourceX, int sourceY,
    int sourceWidth, int sourceHeight, BLENDFUNCTION blend);
BOOL AlphaBlend(HDC target, int x, int y, int width, int height, HDC source, int sourceX, int sourceY, int sourceWidth,
    int sourceHeight, BLENDFUNCTION blend);

HBRUSH CreateSolidBrush(COLORREF color);
// Fills left/top inclusive, right/bottom exclusive, with opaque pixels.
int FillRect(HDC dc, const RECT* rect, HBRUSH brush);

// The colour at a logical point, CLR_INVALID outside the DC's clip.
COLORREF GetPixel(HDC dc, int x, int y);
