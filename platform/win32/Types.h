// SPDX-License-Identifier: MIT

#pragma once

// The basic types and structures of the Windows API that the class library
// and the control use, with the Windows names, sizes and meanings. Handles
// are opaque pointers whose values are handles into our own tables.

#include <cstdint>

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

inline constexpr BOOL TRUE = 1;
inline constexpr BOOL FALSE = 0;

#define NIMBO_DECLARE_HANDLE(name)                                                                                     \
    struct name##__;                                                                                                   \
    using name = name##__*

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

#undef NIMBO_DECLARE_HANDLE

using HMODULE = HINSTANCE;

struct POINT {
    LONG x;
    LONG y;
};

struct SIZE {
    LONG cx;
    LONG cy;
};

struct RECT {
    LONG left;
    LONG top;
    LONG right;
    LONG bottom;
};

using LPRECT = RECT*;
using LPPOINT = POINT*;

inline constexpr COLORREF RGB(BYTE r, BYTE g, BYTE b)
{
    return COLORREF(r) | (COLORREF(g) << 8) | (COLORREF(b) << 16);
}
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

inline constexpr WORD LOWORD(DWORD_PTR v)
{
    return WORD(v & 0xFFFF);
}
inline constexpr WORD HIWORD(DWORD_PTR v)
{
    return WORD((v >> 16) & 0xFFFF);
}
inline constexpr int GET_X_LPARAM(LPARAM v)
{
    return SHORT(LOWORD(DWORD_PTR(v)));
}
inline constexpr int GET_Y_LPARAM(LPARAM v)
{
    return SHORT(HIWORD(DWORD_PTR(v)));
}
inline constexpr LPARAM MAKELPARAM(int low, int high)
{
    return LPARAM(DWORD((WORD(low)) | (DWORD(WORD(high)) << 16)));
}
