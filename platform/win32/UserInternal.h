// SPDX-License-Identifier: MIT

#pragma once

// Internal to platform/win32: the desktop the window functions work on, and
// the conversions between window handles and the window layer's handles.

#include "platform/win32/Types.h"
#include "platform/win32/User.h"
#include "platform/window/Desktop.h"
#include "platform/window/Handle.h"

#include <algorithm>
#include <cstdint>
#include <optional>

namespace win32 {

// The desktop of the installed backend, or null (with the failure "no
// backend" recorded) when none is installed.
wnd::Desktop* RequireDesktop();
// The same without recording anything.
wnd::Desktop* CurrentDesktop();

// The desktop and the window a handle names, once both are known to be good:
// what most window functions check first. Nothing, with the failure recorded
// as Windows records it, without a backend or for a handle of no window.
struct WindowTarget {
    wnd::Desktop& Desktop;
    wnd::Handle Handle;
    wnd::Window& Record;
};
std::optional<WindowTarget> RequireWindow(HWND window);

inline HWND ToHwnd(wnd::Handle handle)
{
    return reinterpret_cast<HWND>(static_cast<std::uintptr_t>(handle));
}

inline wnd::Handle ToHandle(HWND window)
{
    return wnd::Handle(reinterpret_cast<std::uintptr_t>(window));
}

// The desktop keeps window procedures as its own pointer type; every one it
// holds here was given as a WNDPROC and is only ever called as one. The cast
// goes through the generic function pointer type, which is what it is for.
inline wnd::Procedure ToProcedure(WNDPROC procedure)
{
    return reinterpret_cast<wnd::Procedure>(reinterpret_cast<void (*)()>(procedure));
}

inline WNDPROC ToWndProc(wnd::Procedure procedure)
{
    return reinterpret_cast<WNDPROC>(reinterpret_cast<void (*)()>(procedure));
}

inline gfx::Rect ToRect(const RECT& rect)
{
    // Windows rectangles can hold any LONG; ours must not overflow when added to.
    static constexpr LONG kLimit = 1 << 24;
    const auto clamp = [](LONG value) { return int(std::clamp<LONG>(value, -kLimit, kLimit)); };
    return gfx::Rect::FromEdges(clamp(rect.left), clamp(rect.top), clamp(rect.right), clamp(rect.bottom));
}

inline RECT ToRECT(gfx::Rect rect)
{
    return RECT { rect.Left(), rect.Top(), rect.Right(), rect.Bottom() };
}

// A class name argument: a text, or an atom in the low word of the pointer.
const wnd::WindowClass* FindClassOf(const wnd::Desktop& desktop, LPCSTR name);

// The icons a window was given through WM_SETICON, forgotten with the window
// or with every window.
void ForgetWindowIcons(wnd::Handle window);
void ForgetAllWindowIcons();

// Called by the desktop as a window leaves the table: DCs still open on it
// stop drawing, its icon handles are forgotten.
void WindowGone(wnd::Handle window);
// Called when the backend goes: every DC on a window stops drawing.
void ForgetAllWindowDCs();

// Calls a window procedure of the Windows signature that the desktop holds.
std::intptr_t CallProcedure(
    wnd::Procedure procedure, wnd::Handle window, std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam);

} // namespace win32
