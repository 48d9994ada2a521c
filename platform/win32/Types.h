// SPDX-License-Identifier: MIT

#pragma once

/// @file
/// The basic types and structures of the Windows API that the class library
/// and the control use, with the Windows names, sizes and meanings. Handles
/// are opaque pointers whose values are handles into our own tables.

#include <cstdint>

/// The Windows integer, character and pointer types, each as wide as on 64-bit Windows but LONG and
/// ULONG, which are 32 bits there too.
///@{
using BOOL = int;
using BYTE = std::uint8_t;
using WORD = std::uint16_t;
using DWORD = std::uint32_t;
using UINT = unsigned int;
using INT = int;
using LONG = std::int32_t;
using ULONG = std::uint32_t;
using SHORT = std::int16_t;
using USHORT = std::uint16_t;
using CHAR = char;
using WCHAR = char16_t;
using UINT_PTR = std::uintptr_t;
using INT_PTR = std::intptr_t;
using LONG_PTR = std::intptr_t;
using ULONG_PTR = std::uintptr_t;
using DWORD_PTR = std::uintptr_t;
using WPARAM = UINT_PTR;
using LPARAM = LONG_PTR;
using LRESULT = LONG_PTR;
using ATOM = WORD;
using COLORREF = DWORD;
using LPVOID = void*;
using LPCVOID = const void*;
using LPSTR = char*;
using LPCSTR = const char*;
///@}

/// The two values of BOOL that functions return; any nonzero value counts as true.
///@{
inline constexpr BOOL TRUE = 1;
inline constexpr BOOL FALSE = 0;
///@}

/// Declares a handle type: a pointer to a type of its own, so that one kind of handle is not taken
/// for another.
#define NIMBO_DECLARE_HANDLE(name)                                                                                     \
    struct name##__;                                                                                                   \
    using name = name##__*

/// The handle types: windows, device contexts, GDI objects (bitmaps, fonts, brushes), icons and
/// cursors, menus, modules, resources and resource data.
///@{
NIMBO_DECLARE_HANDLE(HWND);
NIMBO_DECLARE_HANDLE(HDC);
NIMBO_DECLARE_HANDLE(HGDIOBJ);
NIMBO_DECLARE_HANDLE(HBITMAP);
NIMBO_DECLARE_HANDLE(HFONT);
NIMBO_DECLARE_HANDLE(HBRUSH);
NIMBO_DECLARE_HANDLE(HICON);
NIMBO_DECLARE_HANDLE(HCURSOR);
NIMBO_DECLARE_HANDLE(HMENU);
NIMBO_DECLARE_HANDLE(HINSTANCE);
NIMBO_DECLARE_HANDLE(HRSRC);
NIMBO_DECLARE_HANDLE(HGLOBAL);
///@}

#undef NIMBO_DECLARE_HANDLE

/// A module's handle, which is its instance handle; null stands for the program.
using HMODULE = HINSTANCE;

/// A point, in pixels.
struct POINT {
    /// The horizontal and vertical coordinate.
    ///@{
    LONG x;
    LONG y;
    ///@}
};

/// A size, in pixels.
struct SIZE {
    /// The width and the height.
    ///@{
    LONG cx;
    LONG cy;
    ///@}
};

/// A rectangle, in pixels; right and bottom lie just outside it.
struct RECT {
    /// The left, top, right and bottom edge.
    ///@{
    LONG left;
    LONG top;
    LONG right;
    LONG bottom;
    ///@}
};

/// Pointers to a rectangle and to a point.
///@{
using LPRECT = RECT*;
using LPPOINT = POINT*;
///@}

/// The colour of those red, green and blue intensities, as 0x00BBGGRR.
inline constexpr COLORREF RGB(BYTE r, BYTE g, BYTE b)
{
    return COLORREF(r) | (COLORREF(g) << 8) | (COLORREF(b) << 16);
}
/// The red, green and blue intensity of a colour.
///@{
inline constexpr BYTE GetRValue(COLORREF c)
{
    return BYTE(c);
}
inline constexpr BYTE GetGValue(COLORREF c)
{
    return BYTE(c >> 8);
}
inline constexpr BYTE GetBValue(COLORREF c)
{
    return BYTE(c >> 16);
}
///@}

/// The low and the high 16 bits of a 32-bit value.
///@{
inline constexpr WORD LOWORD(DWORD_PTR v)
{
    return WORD(v & 0xFFFF);
}
inline constexpr WORD HIWORD(DWORD_PTR v)
{
    return WORD((v >> 16) & 0xFFFF);
}
///@}
/// The signed x and y coordinate that a mouse message packs into its LPARAM.
///@{
inline constexpr int GET_X_LPARAM(LPARAM v)
{
    return SHORT(LOWORD(DWORD_PTR(v)));
}
inline constexpr int GET_Y_LPARAM(LPARAM v)
{
    return SHORT(HIWORD(DWORD_PTR(v)));
}
///@}
/// An LPARAM made of two 16-bit values.
inline constexpr LPARAM MAKELPARAM(int low, int high)
{
    return LPARAM(DWORD((WORD(low)) | (DWORD(WORD(high)) << 16)));
}
