// SPDX-License-Identifier: MIT

// The Windows user-interface API over the window layer: sending, posting,
// peeking and dispatching messages.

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

// Carries messages between the Windows MSG form and the window layer's own. In a message loop
// GetMessageA or PeekMessageA builds a filter, takes a message from the desktop and copies it out;
// DispatchMessageA then packs it again for the desktop, or calls a timer callback itself. Queue
// and timers belong to the desktop, and nothing is kept here between calls. As a filter, window -1
// selects messages of no window, while null leaves the filter's default scope.
wnd::MessageFilter MakeFilter(HWND window, UINT first, UINT last)
{
    wnd::MessageFilter filter;
    filter.First = first;
    filter.Last = last;
    if (window == reinterpret_cast<HWND>(-1)) {
        filter.Of = wnd::MessageFilter::Scope::NoWindow;
    } else if (window) {
        filter.Of = wnd::MessageFilter::Scope::OneWindow;
        filter.Window = ToHandle(window);
    }
    return filter;
}

// Writes through out unchecked; both callers have refused a null structure before they take a
// message.
void FillMessage(MSG* out, const wnd::Message& message)
{
    out->hwnd = ToHwnd(message.Window);
    out->message = message.Id;
    out->wParam = message.WParam;
    out->lParam = message.LParam;
    out->time = message.Time;
    out->pt = POINT { message.Cursor.X, message.Cursor.Y };
}

} // namespace

LRESULT SendMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    wnd::Desktop* desktop = RequireDesktop();
    return desktop ? desktop->Send(ToHandle(window), message, wParam, lParam) : 0;
}

BOOL PostMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    wnd::Desktop* desktop = RequireDesktop();
    return desktop && desktop->Post(ToHandle(window), message, wParam, lParam);
}

BOOL GetMessageA(LPMSG message, HWND window, UINT filterMin, UINT filterMax)
{
    wnd::Desktop* desktop = RequireDesktop();
    // Failure is -1, not FALSE, so that it differs from WM_QUIT's 0. A loop that only tests for
    // nonzero would go on running after it.
    if (!desktop)
        return -1;
    if (!message) {
        wnd::Fail(ERROR_INVALID_PARAMETER, "no message structure");
        return -1;
    }
    // Null and -1 are filter values and name no window, so they skip the lookup.
    if (window && window != reinterpret_cast<HWND>(-1) && !desktop->Find(ToHandle(window))) {
        wnd::Fail(ERROR_INVALID_WINDOW_HANDLE, "invalid window handle");
        return -1;
    }
    const wnd::Message got = desktop->Get(MakeFilter(window, filterMin, filterMax));
    FillMessage(message, got);
    // WM_QUIT has already been copied out at this point, so the caller can still read its wParam
    // after the loop ends.
    return got.Id == WM_QUIT ? 0 : 1;
}

BOOL PeekMessageA(LPMSG message, HWND window, UINT filterMin, UINT filterMax, UINT removeOptions)
{
    wnd::Desktop* desktop = RequireDesktop();
    if (!desktop)
        return FALSE;
    if (!message)
        return wnd::Fail(ERROR_INVALID_PARAMETER, "no message structure");
    // Only the PM_REMOVE bit is looked at; without it the message stays queued and a later peek
    // can return it again.
    const auto got = desktop->Peek(MakeFilter(window, filterMin, filterMax),
        (removeOptions & PM_REMOVE) ? wnd::Removal::Remove : wnd::Removal::Keep);
    if (!got)
        return FALSE;
    FillMessage(message, *got);
    // WM_QUIT gives TRUE like any other message, unlike in GetMessageA, so a peeking loop must
    // test for it itself.
    return TRUE;
}

BOOL TranslateMessage(const MSG*)
{
    // No character messages are made: nothing in the system reads them.
    return FALSE;
}

LRESULT DispatchMessageA(const MSG* message)
{
    wnd::Desktop* desktop = RequireDesktop();
    if (!desktop || !message)
        return 0;
    // For WM_TIMER a nonzero lParam is the callback's address. It is called in place of the window
    // procedure, so the window does not see that message.
    if (message->message == WM_TIMER && message->lParam != 0) {
        const auto procedure = reinterpret_cast<TIMERPROC>(message->lParam);
        // The callback gets the tick count at dispatch, not the time stored in the message.
        procedure(message->hwnd, WM_TIMER, message->wParam, GetTickCount());
        return 0;
    }
    wnd::Message dispatched;
    dispatched.Window = ToHandle(message->hwnd);
    dispatched.Id = message->message;
    dispatched.WParam = message->wParam;
    dispatched.LParam = message->lParam;
    return desktop->Dispatch(dispatched);
}

void PostQuitMessage(int exitCode)
{
    if (wnd::Desktop* desktop = RequireDesktop())
        desktop->PostQuit(exitCode);
}

BOOL WaitMessage()
{
    wnd::Desktop* desktop = RequireDesktop();
    if (!desktop)
        return FALSE;
    desktop->Wait();
    return TRUE;
}

UINT_PTR SetTimer(HWND window, UINT_PTR id, UINT elapse, TIMERPROC procedure)
{
    wnd::Desktop* desktop = RequireDesktop();
    if (!desktop)
        return 0;
    // A null callback becomes 0, the value DispatchMessageA takes to mean that the window
    // procedure handles the timer.
    return desktop->SetTimer(ToHandle(window), id, elapse, reinterpret_cast<std::intptr_t>(procedure));
}

BOOL KillTimer(HWND window, UINT_PTR id)
{
    wnd::Desktop* desktop = RequireDesktop();
    return desktop && desktop->KillTimer(ToHandle(window), id);
}

DWORD GetTickCount()
{
    const backend::Backend* backend = win32::InstalledBackend();
    // The cast keeps the low 32 bits, so the count wraps. Unsigned subtraction still gives the
    // right span: from 0xFFFFFFFB to 5 is 10.
    return backend ? DWORD(backend->Now().count()) : 0;
}
