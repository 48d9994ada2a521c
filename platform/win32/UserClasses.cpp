// SPDX-License-Identifier: MIT

// The Windows user-interface API over the window layer: window classes.

#include "platform/win32/User.h"

#include "platform/win32/Gdi.h"
#include "platform/win32/GdiInternal.h"
#include "platform/win32/Icons.h"
#include "platform/win32/Platform.h"
#include "platform/win32/UserInternal.h"
#include "platform/window/Error.h"
#include "platform/window/Styles.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <vector>

using win32::RequireDesktop;
using win32::ToHandle;
using win32::ToHwnd;

namespace {

// A pointer whose whole value fits in 16 bits carries a number instead of an address, so it must
// not be read as text. Null also passes this test, so callers that treat null differently have to
// check for it themselves.
bool IsAtom(LPCSTR name)
{
    return reinterpret_cast<std::uintptr_t>(name) < 0x10000;
}

} // namespace

namespace win32 {

// A class name argument: a text, or an atom in the low word of the pointer.
const wnd::WindowClass* FindClassOf(const wnd::Desktop& desktop, LPCSTR name)
{
    const auto value = reinterpret_cast<std::uintptr_t>(name);
    // Zero is kept out of the atom branch so that a null name ends as "not found" below. A value
    // such as 0xC001 is looked up as an atom, while 0x10000 and above is read as a C string.
    if (value != 0 && value < 0x10000)
        return desktop.FindClassByAtom(std::uint16_t(value));
    return name ? desktop.FindClass(name) : nullptr;
}

} // namespace win32

// Checks the structure first and builds the entry only once every check has passed, so a refused
// call leaves the desktop's classes untouched. The result is whatever atom the desktop assigns,
// and each refusal here returns 0.
ATOM RegisterClassExA(const WNDCLASSEXA* windowClass)
{
    wnd::Desktop* desktop = RequireDesktop();
    if (!desktop)
        return 0;
    if (!windowClass) {
        wnd::Fail(ERROR_INVALID_PARAMETER, "no class structure");
        return 0;
    }
    // Two sizes are accepted, but the fields below are read through the native WNDCLASSEXA layout
    // in both cases.
    if (windowClass->cbSize != sizeof(WNDCLASSEXA) && windowClass->cbSize != kWndClassExASize32) {
        wnd::Fail(ERROR_INVALID_PARAMETER, "WNDCLASSEXA.cbSize is " + std::to_string(windowClass->cbSize));
        return 0;
    }
    // The name is copied as text further down, so an atom here would be dereferenced as an
    // address.
    if (!windowClass->lpszClassName || IsAtom(windowClass->lpszClassName)) {
        wnd::Fail(ERROR_INVALID_PARAMETER, "a window class needs a name");
        return 0;
    }
    // Refused outright because the entry has no place for extra bytes. GetClassInfoExA relies on
    // this when it reports both counts as zero.
    if (windowClass->cbClsExtra != 0 || windowClass->cbWndExtra != 0) {
        wnd::Fail(ERROR_NOT_SUPPORTED, "extra class or window bytes are not supported");
        return 0;
    }
    wnd::WindowClass entry;
    entry.Name = windowClass->lpszClassName;
    entry.Style = windowClass->style;
    entry.WindowProcedure = win32::ToProcedure(windowClass->lpfnWndProc);
    entry.Instance = reinterpret_cast<std::uintptr_t>(windowClass->hInstance);
    entry.Icon = reinterpret_cast<std::uintptr_t>(windowClass->hIcon);
    entry.SmallIcon = reinterpret_cast<std::uintptr_t>(windowClass->hIconSm);
    entry.Cursor = reinterpret_cast<std::uintptr_t>(windowClass->hCursor);
    entry.Background = reinterpret_cast<std::uintptr_t>(windowClass->hbrBackground);
    // A menu may be given by number: 101, for instance, is below 0x10000 and cannot be copied as
    // text, so the number is not kept.
    entry.MenuName = windowClass->lpszMenuName && !IsAtom(windowClass->lpszMenuName) ? windowClass->lpszMenuName : "";
    return desktop->RegisterClass(entry);
}

// The instance is ignored; the name or atom alone picks the class.
BOOL UnregisterClassA(LPCSTR className, HINSTANCE)
{
    wnd::Desktop* desktop = RequireDesktop();
    if (!desktop)
        return FALSE;
    const wnd::WindowClass* entry = win32::FindClassOf(*desktop, className);
    if (!entry)
        return wnd::Fail(ERROR_CLASS_DOES_NOT_EXIST, "no such window class");
    // Passes a copy of the name, because the entry that owns the original may go away while the
    // class is being removed.
    return desktop->UnregisterClass(std::string(entry->Name));
}

BOOL GetClassInfoExA(HINSTANCE, LPCSTR className, WNDCLASSEXA* windowClass)
{
    wnd::Desktop* desktop = RequireDesktop();
    if (!desktop)
        return FALSE;
    if (!windowClass)
        return wnd::Fail(ERROR_INVALID_PARAMETER, "no class structure");
    const wnd::WindowClass* entry = win32::FindClassOf(*desktop, className);
    if (!entry)
        return wnd::Fail(ERROR_CLASS_DOES_NOT_EXIST, "no such window class");
    windowClass->style = entry->Style;
    windowClass->lpfnWndProc = win32::ToWndProc(entry->WindowProcedure);
    windowClass->cbClsExtra = 0;
    windowClass->cbWndExtra = 0;
    windowClass->hInstance = reinterpret_cast<HINSTANCE>(entry->Instance);
    windowClass->hIcon = reinterpret_cast<HICON>(entry->Icon);
    windowClass->hCursor = reinterpret_cast<HCURSOR>(entry->Cursor);
    windowClass->hbrBackground = reinterpret_cast<HBRUSH>(entry->Background);
    // Both text pointers lead into the entry's own strings. The caller must not free them, and
    // they hold only as long as the entry and its strings stay unchanged.
    windowClass->lpszMenuName = entry->MenuName.c_str();
    windowClass->lpszClassName = entry->Name.c_str();
    windowClass->hIconSm = reinterpret_cast<HICON>(entry->SmallIcon);
    return TRUE;
}

int GetClassNameA(HWND window, LPSTR buffer, int bufferSize)
{
    const auto target = win32::RequireWindow(window);
    if (!target)
        return 0;
    const wnd::Window* record = &target->Record;
    // Sizes of zero or less must stop here: bufferSize - 1 would turn negative and become a huge
    // count once cast to size_t.
    if (!buffer || bufferSize <= 0)
        return wnd::Fail(ERROR_INVALID_PARAMETER, "no buffer");
    // One byte is reserved for the terminator. With the name "Button" and a size of 4, min(6, 3)
    // copies "But", adds the zero and returns 3, so the result never counts the terminator.
    const std::size_t count = std::min<std::size_t>(record->Class->Name.size(), std::size_t(bufferSize - 1));
    std::memcpy(buffer, record->Class->Name.data(), count);
    buffer[count] = '\0';
    return int(count);
}

// Zero can mean failure or simply a stored value of zero, such as a class registered without an
// icon.
ULONG_PTR GetClassLongPtrA(HWND window, int index)
{
    wnd::Desktop* desktop = RequireDesktop();
    if (!desktop)
        return 0;
    const wnd::WindowClass* entry = desktop->MutableClassOf(ToHandle(window));
    if (!entry)
        return 0;
    switch (index) {
    case GCLP_HICON:
        return entry->Icon;
    case GCLP_HICONSM:
        return entry->SmallIcon;
    case GCLP_HCURSOR:
        return entry->Cursor;
    case GCLP_HBRBACKGROUND:
        return entry->Background;
    case GCLP_WNDPROC:
        return reinterpret_cast<ULONG_PTR>(win32::ToWndProc(entry->WindowProcedure));
    case GCL_STYLE:
        return entry->Style;
    default:
        wnd::Fail(ERROR_INVALID_INDEX, "unsupported class index " + std::to_string(index));
        return 0;
    }
}

// Writes to the class entry reached through the window, so the change belongs to the class and not
// to that one window. The window procedure can be read by GetClassLongPtrA but is not among the
// indexes accepted here.
ULONG_PTR SetClassLongPtrA(HWND window, int index, LONG_PTR value)
{
    wnd::Desktop* desktop = RequireDesktop();
    if (!desktop)
        return 0;
    wnd::WindowClass* entry = desktop->MutableClassOf(ToHandle(window));
    if (!entry)
        return 0;
    // Swaps in the new value and hands back the old one. The replaced handle is not destroyed, so
    // it remains the caller's concern.
    const auto exchange = [value](std::uintptr_t& field) {
        const std::uintptr_t old = field;
        field = std::uintptr_t(value);
        return old;
    };
    switch (index) {
    case GCLP_HICON:
        return exchange(entry->Icon);
    case GCLP_HICONSM:
        return exchange(entry->SmallIcon);
    case GCLP_HCURSOR:
        return exchange(entry->Cursor);
    case GCLP_HBRBACKGROUND:
        return exchange(entry->Background);
    // The style is cut to its low 32 bits, so it does not go through exchange, which stores the
    // full pointer-sized value.
    case GCL_STYLE: {
        const ULONG_PTR old = entry->Style;
        entry->Style = std::uint32_t(value);
        return old;
    }
    default:
        wnd::Fail(ERROR_INVALID_INDEX, "unsupported class index " + std::to_string(index));
        return 0;
    }
}
