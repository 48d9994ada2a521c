// SPDX-License-Identifier: MIT

#pragma once

/// @file
/// Resources embedded in the program at build time, found by name (or
/// number) and type, as FindResourceA and its companions find them in an
/// executable. Names compare without regard to letter case.

#include "platform/win32/Types.h"

#include <cstddef>
#include <cstdint>

/// A resource name or type given as a number, as the Windows API passes one.
inline LPCSTR MAKEINTRESOURCEA(WORD id)
{
    return reinterpret_cast<LPCSTR>(static_cast<ULONG_PTR>(id));
}
/// Whether a resource name or type is a number made by MAKEINTRESOURCEA.
inline bool IS_INTRESOURCE(LPCSTR name)
{
    return (reinterpret_cast<ULONG_PTR>(name) >> 16) == 0;
}

/// The resource types by their Windows numbers; the build embeds RCDATA (stored forms), icons and
/// group icons.
///@{
inline const LPCSTR RT_CURSOR = MAKEINTRESOURCEA(1);
inline const LPCSTR RT_BITMAP = MAKEINTRESOURCEA(2);
inline const LPCSTR RT_ICON = MAKEINTRESOURCEA(3);
inline const LPCSTR RT_STRING = MAKEINTRESOURCEA(6);
inline const LPCSTR RT_RCDATA = MAKEINTRESOURCEA(10);
inline const LPCSTR RT_GROUP_ICON = MAKEINTRESOURCEA(14);
///@}

/// Null when the program holds no such resource. The module is ignored: there
/// is only the program itself.
HRSRC FindResourceA(HMODULE module, LPCSTR name, LPCSTR type);
/// The resource's data handle: the embedded bytes need no loading, so it is the resource itself;
/// null for a handle that is no resource.
HGLOBAL LoadResource(HMODULE module, HRSRC resource);
/// The first byte of the resource's data, which lives as long as the program; null for a handle
/// that is no resource.
LPVOID LockResource(HGLOBAL loaded);
/// The resource's size in bytes; 0 for a handle that is no resource.
DWORD SizeofResource(HMODULE module, HRSRC resource);
/// Does nothing and returns FALSE: the data lives as long as the program.
BOOL FreeResource(HGLOBAL loaded);

namespace win32 {

/// Called by the code the build generates for each embedded file; name and
/// type are strings, or numbers written "#12". The bytes must live as long as
/// the program.
bool RegisterResource(const char* type, const char* name, const std::uint8_t* data, std::size_t size);

} // namespace win32
