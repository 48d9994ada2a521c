// SPDX-License-Identifier: MIT

#include "platform/win32/Platform.h"

#include "platform/win32/User.h"
#include "platform/win32/UserInternal.h"
#include "platform/window/Error.h"

#include <map>

namespace win32 {

namespace {

// Keeps the one installed backend and the desktop built on it in a single static object, which the
// rest of the window API reaches through the accessors here. CurrentDesktop quietly gives null
// when nothing is installed, while RequireDesktop and RequireWindow also record why they failed.
// Installing tears down the previous pair first.
struct Installed {
    std::unique_ptr<backend::Backend> Backend;
    // Declared after Backend so that it is destroyed first, as it was constructed with a reference
    // to that backend.
    std::unique_ptr<wnd::Desktop> Desktop;
};

Installed& State()
{
    static Installed installed;
    return installed;
}

} // namespace

wnd::Desktop* CurrentDesktop()
{
    return State().Desktop.get();
}

wnd::Desktop* RequireDesktop()
{
    wnd::Desktop* desktop = State().Desktop.get();
    if (!desktop)
        wnd::Fail(ERROR_NOT_READY, "no backend");
    return desktop;
}

std::optional<WindowTarget> RequireWindow(HWND window)
{
    wnd::Desktop* desktop = RequireDesktop();
    if (!desktop)
        return std::nullopt;
    const wnd::Handle handle = ToHandle(window);
    wnd::Window* record = desktop->Find(handle);
    if (!record) {
        wnd::Fail(ERROR_INVALID_WINDOW_HANDLE, "invalid window handle");
        return std::nullopt;
    }
    return WindowTarget { *desktop, handle, *record };
}

// Handed to the desktop as its way to call window procedures; it turns the window layer's types
// back into the Windows ones.
std::intptr_t CallProcedure(
    wnd::Procedure procedure, wnd::Handle window, std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam)
{
    return ToWndProc(procedure)(ToHwnd(window), message, wParam, lParam);
}

void InstallBackend(std::unique_ptr<backend::Backend> backend)
{
    // Runs before the null check, so installing null simply uninstalls.
    UninstallBackend();
    if (!backend)
        return;
    Installed& installed = State();
    installed.Backend = std::move(backend);
    installed.Desktop = std::make_unique<wnd::Desktop>(*installed.Backend, &CallProcedure);
    installed.Desktop->OnWindowGone = &WindowGone;
}

void UninstallBackend()
{
    Installed& installed = State();
    // The windows go first, with their messages, while the whole API still
    // works for their procedures; then the desktop and the backend.
    if (installed.Desktop)
        installed.Desktop->DestroyAll();
    // From here CurrentDesktop returns null, so the DC cleanup below runs without a desktop.
    installed.Desktop.reset();
    ForgetAllWindowDCs();
    installed.Backend.reset();
}

backend::Backend* InstalledBackend()
{
    return State().Backend.get();
}

std::string LastErrorText()
{
    return wnd::LastFailure().Reason;
}

backend::NativeId NativeWindowOf(HWND window)
{
    const wnd::Desktop* desktop = CurrentDesktop();
    // Without a desktop this gives kNoWindow and records no failure.
    return desktop ? desktop->NativeOf(ToHandle(window)) : backend::kNoWindow;
}

} // namespace win32
