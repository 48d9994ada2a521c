// SPDX-License-Identifier: MIT

// The Windows user-interface API over the window layer: focus, activation,
// capture, keys and the pointer.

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

// Answers focus, activation, capture, key and pointer calls by turning each HWND into the window
// layer's handle, asking the desktop, and turning the result back. Calls that change state, and
// TrackMouseEvent, go through RequireDesktop, which records a failure without a backend; the plain
// desktop getters use CurrentDesktop and quietly give null, zero or a default. GetCursorPos asks
// the backend itself. Nothing is stored here, so each answer is the desktop's or the backend's at
// that moment.
HWND SetFocus(HWND window)
{
    wnd::Desktop* desktop = RequireDesktop();
    if (!desktop)
        return nullptr;
    const auto previous = desktop->SetFocus(ToHandle(window));
    return previous ? ToHwnd(*previous) : nullptr;
}

HWND GetFocus()
{
    const wnd::Desktop* desktop = win32::CurrentDesktop();
    return desktop ? ToHwnd(desktop->Focus()) : nullptr;
}

HWND GetActiveWindow()
{
    const wnd::Desktop* desktop = win32::CurrentDesktop();
    return desktop ? ToHwnd(desktop->Active()) : nullptr;
}

HWND SetActiveWindow(HWND window)
{
    wnd::Desktop* desktop = RequireDesktop();
    if (!desktop)
        return nullptr;
    const auto previous = desktop->Activate(ToHandle(window));
    return previous ? ToHwnd(*previous) : nullptr;
}

BOOL SetForegroundWindow(HWND window)
{
    wnd::Desktop* desktop = RequireDesktop();
    // A null window is refused here without recording a failure, whereas SetActiveWindow passes
    // null on to Activate.
    if (!desktop || !window)
        return FALSE;
    // Only the presence of a result counts, not the previous window inside it, so activation
    // succeeds even when no window was active before.
    return desktop->Activate(ToHandle(window)).has_value();
}

HWND GetForegroundWindow()
{
    // Foreground and active are one and the same here, so a change through either setter shows in
    // both getters.
    return GetActiveWindow();
}

HWND SetCapture(HWND window)
{
    wnd::Desktop* desktop = RequireDesktop();
    return desktop ? ToHwnd(desktop->SetCapture(ToHandle(window))) : nullptr;
}

BOOL ReleaseCapture()
{
    wnd::Desktop* desktop = RequireDesktop();
    return desktop && desktop->ReleaseCapture();
}

HWND GetCapture()
{
    const wnd::Desktop* desktop = win32::CurrentDesktop();
    return desktop ? ToHwnd(desktop->Capture()) : nullptr;
}

UINT GetDoubleClickTime()
{
    const wnd::Desktop* desktop = win32::CurrentDesktop();
    return desktop ? desktop->DoubleClickTime() : wnd::Desktop::kDefaultDoubleClickTime;
}

SHORT GetKeyState(int virtualKey)
{
    const wnd::Desktop* desktop = win32::CurrentDesktop();
    return desktop ? desktop->KeyState(virtualKey) : 0;
}

SHORT GetAsyncKeyState(int virtualKey)
{
    const wnd::Desktop* desktop = win32::CurrentDesktop();
    // Keeps the top bit, "down now", and clears the low bit, which Windows uses for "pressed since
    // the last call": 0x8001 comes back as 0x8000, a negative SHORT.
    return desktop ? SHORT(desktop->AsyncKeyState(virtualKey) & SHORT(0x8000)) : 0;
}

BOOL GetCursorPos(LPPOINT point)
{
    const backend::Backend* backend = win32::InstalledBackend();
    if (!backend)
        return wnd::Fail(ERROR_NOT_READY, "no backend");
    if (!point)
        return wnd::Fail(ERROR_INVALID_PARAMETER, "no point");
    const gfx::Point position = backend->PointerPosition();
    *point = POINT { position.X, position.Y };
    return TRUE;
}

BOOL TrackMouseEvent(LPTRACKMOUSEEVENT request)
{
    wnd::Desktop* desktop = RequireDesktop();
    if (!desktop)
        return FALSE;
    if (!request)
        return wnd::Fail(ERROR_INVALID_PARAMETER, "no TRACKMOUSEEVENT");
    if (request->cbSize != sizeof(TRACKMOUSEEVENT) && request->cbSize != kTrackMouseEventSize32)
        return wnd::Fail(ERROR_INVALID_PARAMETER, "TRACKMOUSEEVENT.cbSize is " + std::to_string(request->cbSize));
    // A query returns before the other flags are looked at, so combining TME_QUERY with TME_LEAVE
    // or TME_CANCEL neither starts nor ends tracking.
    if (request->dwFlags & TME_QUERY) {
        const wnd::Handle tracked = desktop->Tracked();
        request->dwFlags = tracked != wnd::Handle::None ? TME_LEAVE : 0;
        request->hwndTrack = ToHwnd(tracked);
        request->dwHoverTime = 0;
        return TRUE;
    }
    // Hover and non-client requests fail as a whole: TME_HOVER | TME_LEAVE does not fall back to
    // tracking the leave alone.
    if (request->dwFlags & (TME_HOVER | TME_NONCLIENT))
        return wnd::Fail(ERROR_INVALID_FLAGS, "only TME_LEAVE (and TME_CANCEL) are supported");
    // Cancelling needs TME_LEAVE too, to say what is cancelled; TME_CANCEL by itself stops here.
    if (!(request->dwFlags & TME_LEAVE))
        return wnd::Fail(ERROR_INVALID_FLAGS, "TME_LEAVE is missing");
    const wnd::Handle window = ToHandle(request->hwndTrack);
    if (request->dwFlags & TME_CANCEL)
        return desktop->CancelTrackLeave(window);
    return desktop->TrackLeave(window);
}

BOOL _TrackMouseEvent(LPTRACKMOUSEEVENT request)
{
    return TrackMouseEvent(request);
}
