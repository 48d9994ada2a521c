// SPDX-License-Identifier: MIT

#pragma once

// Resources embedded in the program at build time, found by name (or
// number) and type, as FindResourceA and its companions find them in an
// executable. Names compare without regard to letter case.

#include "platform/win32/Types.h"

#include <cstddef>
#include <cstdint>

inline LPCSTR MAKEINTRESOURCEA(WORD id)
{
    return reinterpret_cast<LPCSTR>(static_cast<ULONG_PTR>(id));
}
inline bool IS_INTRESOURCE(LPCSTR name)
{
    return (reinterpret_cast<ULONG_PTR>(name) >> 16) == 0;
}

inline const LPCSTR RT_CURSOR = MAKEINTRESOURCEA(1);
inline const LPCSTR RT_BITMAP = MAKEINTRESOURCEA(2);
inline const LPCSTR RT_ICON = MAKEINTRESOURCEA(3);
inline const LPCSTR RT_STRING = MAKEINTRESOURCEA(6);
inline const LPCSTR RT_RCDATA = MAKEINTRESOURCEA(10);
inline const LPCSTR RT_GROUP_ICON = MAKEINTRESOURCEA(14);

// Null when the program holds no such resource. The module is ignored: there
// is only the program itself.
HRSRC FindResourceA(HMODULE module, LPCSTR name, LPCSTR type);
HGLOBAL LoadResource(HMODULE module, HRSRC resource);
LPVOID LockResource(HGLOBAL loaded);
DWORD SizeofResource(HMODULE module, HRSRC resource);
BOOL FreeResource(HGLOBAL loaded);

namespace win32 {

// Called by the code the build generates for each embedded file; name and
// type are strings, or numbers written "#12". The bytes must live as long as
// the program.
bool RegisterResource(const char* type, const char* name, const std::uint8_t* data, std::size_t size);

} // namespace win32
