// SPDX-License-Identifier: MIT

// The Windows user-interface API over the window layer: painting and the
// DCs handed out on windows.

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

// A DC handed out on a window, so that it can be made harmless when its
// window (or the back buffer it draws into) goes away before it is released.
struct WindowDC {
    // Hands out DCs on windows, runs the paint cycle and passes invalid areas to the desktop.
    // MakeWindowDC builds a DC from the window's surface and enters it in one static list;
    // ReleaseWindowDC takes it out and unregisters it. So each GetDC needs a ReleaseDC and each
    // BeginPaint an EndPaint, or the entry stays. When a window or the backend goes first, its DCs
    // lose their target but stay listed, so that a late release still works.
    HDC Dc = nullptr;
    wnd::Handle Window = wnd::Handle::None;
    // Kept beside Window because a child's DC must also stop drawing when its top-level goes.
    wnd::Handle Root = wnd::Handle::None;
};

std::vector<WindowDC>& WindowDCs()
{
    static std::vector<WindowDC> dcs;
    return dcs;
}

// Takes away what the DC draws into but leaves it registered, so the holder's handle can still be
// looked up and released.
void Neutralise(HDC dc)
{
    if (win32::DeviceContext* context = win32::LookupDC(dc)) {
        context->Target = nullptr;
        context->Clip = {};
        context->Drawn = nullptr;
    }
}

HDC MakeWindowDC(wnd::Desktop& desktop, wnd::Handle window, std::optional<gfx::Rect> limit)
{
    const auto surface = desktop.SurfaceOf(window);
    if (!surface)
        return nullptr;
    gfx::Rect clip = surface->Clip;
    // The limit is in the window's coordinates and the clip in the target's. With origin (100, 30)
    // a limit from (0, 0) to (50, 50) becomes (100, 30) to (150, 80) before the two are
    // intersected.
    if (limit)
        clip = gfx::Intersect(clip, limit->Translated(surface->Origin.X, surface->Origin.Y));
    const HDC dc = win32::CreateTargetDC(surface->Target, surface->Origin, clip,
        surface->Target ? desktop.DrawnNotifier(window) : std::function<void(gfx::Rect)>(), ToHwnd(window));
    // Only DCs that were really made are listed, so ReleaseWindowDC finds no entry for a null
    // handle.
    if (dc)
        WindowDCs().push_back(WindowDC { dc, window, desktop.Root(window) });
    return dc;
}

bool ReleaseWindowDC(HDC dc)
{
    auto& dcs = WindowDCs();
    const auto it = std::find_if(dcs.begin(), dcs.end(), [dc](const WindowDC& entry) { return entry.Dc == dc; });
    // A DC that was not handed out here, or was already released, is refused and not unregistered.
    if (it == dcs.end())
        return false;
    dcs.erase(it);
    win32::UnregisterDC(dc);
    return true;
}

} // namespace

namespace win32 {

void WindowGone(wnd::Handle window)
{
    // Entries are not erased here: a later ReleaseDC would then miss its entry and leave the DC
    // registered.
    for (const WindowDC& entry : WindowDCs()) {
        if (entry.Window == window || entry.Root == window)
            Neutralise(entry.Dc);
    }
    ForgetWindowIcons(window);
}

void ForgetAllWindowDCs()
{
    for (const WindowDC& entry : WindowDCs())
        Neutralise(entry.Dc);
    ForgetAllWindowIcons();
}

} // namespace win32

HDC GetDC(HWND window)
{
    wnd::Desktop* desktop = RequireDesktop();
    if (!desktop)
        return nullptr;
    if (!window) {
        // The screen: nothing to draw on here, but a DC to measure text with.
        const HDC dc = win32::CreateTargetDC(nullptr, {}, {}, {}, nullptr);
        // Listed like the others so that ReleaseDC finds it, but tied to no window.
        if (dc)
            WindowDCs().push_back(WindowDC { dc, wnd::Handle::None, wnd::Handle::None });
        return dc;
    }
    if (!desktop->Find(ToHandle(window))) {
        wnd::Fail(ERROR_INVALID_WINDOW_HANDLE, "invalid window handle");
        return nullptr;
    }
    return MakeWindowDC(*desktop, ToHandle(window), std::nullopt);
}

int ReleaseDC(HWND, HDC dc)
{
    return ReleaseWindowDC(dc) ? 1 : 0;
}

HDC BeginPaint(HWND window, LPPAINTSTRUCT paint)
{
    wnd::Desktop* desktop = RequireDesktop();
    if (!desktop)
        return nullptr;
    if (!paint) {
        wnd::Fail(ERROR_INVALID_PARAMETER, "no PAINTSTRUCT");
        return nullptr;
    }
    const wnd::Handle handle = ToHandle(window);
    const auto update = desktop->TakeUpdate(handle);
    if (!update)
        return nullptr;
    // Painting is clipped to the area that was pending, so drawing outside it has no effect.
    const HDC dc = MakeWindowDC(*desktop, handle, update->Area);
    if (!dc)
        return nullptr;
    *paint = PAINTSTRUCT {};
    paint->hdc = dc;
    paint->rcPaint = win32::ToRECT(update->Area);
    paint->fErase = FALSE;
    // The DC must exist by now because the message carries it in wParam. An answer of 0 means
    // nothing was erased, so fErase becomes TRUE and the painter has to do it.
    if (update->Erase)
        paint->fErase = SendMessageA(window, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0) == 0;
    return dc;
}

BOOL EndPaint(HWND, const PAINTSTRUCT* paint)
{
    if (!paint)
        return wnd::Fail(ERROR_INVALID_PARAMETER, "no PAINTSTRUCT");
    // The result is not passed on: EndPaint reports success even for a DC that is no longer
    // listed.
    ReleaseWindowDC(paint->hdc);
    return TRUE;
}

BOOL InvalidateRect(HWND window, const RECT* rect, BOOL erase)
{
    wnd::Desktop* desktop = RequireDesktop();
    if (!desktop)
        return FALSE;
    const std::optional<gfx::Rect> area = rect ? std::optional<gfx::Rect>(win32::ToRect(*rect)) : std::nullopt;
    if (!window) {
        // As on Windows: a null window means every window.
        for (const wnd::Handle each : desktop->Windows())
            desktop->Invalidate(each, std::nullopt, erase != FALSE);
        return TRUE;
    }
    return desktop->Invalidate(ToHandle(window), area, erase != FALSE);
}

BOOL ValidateRect(HWND window, const RECT* rect)
{
    wnd::Desktop* desktop = RequireDesktop();
    if (!desktop)
        return FALSE;
    const std::optional<gfx::Rect> area = rect ? std::optional<gfx::Rect>(win32::ToRect(*rect)) : std::nullopt;
    return desktop->Validate(ToHandle(window), area);
}

BOOL UpdateWindow(HWND window)
{
    wnd::Desktop* desktop = RequireDesktop();
    return desktop && desktop->UpdateNow(ToHandle(window));
}

BOOL GetUpdateRect(HWND window, LPRECT rect, BOOL)
{
    wnd::Desktop* desktop = RequireDesktop();
    if (!desktop)
        return FALSE;
    const auto update = desktop->UpdateRect(ToHandle(window));
    if (!update)
        return FALSE;
    // The rectangle is optional, since the return value alone tells whether anything is pending.
    // An empty area is written as all zeros, whatever position it had.
    if (rect)
        *rect = update->IsEmpty() ? RECT {} : win32::ToRECT(*update);
    return !update->IsEmpty();
}
