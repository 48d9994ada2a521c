#include "platform/win32/Platform.h"

#include "platform/win32/User.h"
#include "platform/win32/UserInternal.h"
#include "platform/window/Error.h"

#include <map>

namespace win32 {

namespace {

struct Installed {
    std::unique_ptr<backend::Backend> Backend;
    std::unique_ptr<wnd::Desktop> Desktop;
};

Installed& State()
{
    static Installed installed;
    return installed;
}

// Icons: pixels in a table of their own, behind handles that carry a tag
// and a generation like every other handle here.
constexpr std::uintptr_t kIconTag = 0x49;

struct IconEntry {
    std::uint32_t Generation = 1;
    std::unique_ptr<gfx::Bitmap> Pixels;
};

std::vector<IconEntry>& Icons()
{
    static std::vector<IconEntry> icons;
    return icons;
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

std::intptr_t CallProcedure(
    wnd::Procedure procedure, wnd::Handle window, std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam)
{
    return ToWndProc(procedure)(ToHwnd(window), message, wParam, lParam);
}

void InstallBackend(std::unique_ptr<backend::Backend> backend)
{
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

HICON CreateIconFromBitmap(const gfx::Bitmap& image)
{
    auto& icons = Icons();
    std::size_t slot = 0;
    while (slot < icons.size() && icons[slot].Pixels)
        ++slot;
    if (slot == icons.size())
        icons.emplace_back();
    icons[slot].Pixels = std::make_unique<gfx::Bitmap>(image);
    const std::uintptr_t value
        = (kIconTag << 56) | (std::uintptr_t(icons[slot].Generation & 0xFFFFFF) << 32) | std::uintptr_t(slot);
    return reinterpret_cast<HICON>(value);
}

const gfx::Bitmap* IconBitmap(HICON icon)
{
    const auto value = reinterpret_cast<std::uintptr_t>(icon);
    if ((value >> 56) != kIconTag)
        return nullptr;
    const std::size_t slot = value & 0xFFFFFFFF;
    const std::uint32_t generation = std::uint32_t((value >> 32) & 0xFFFFFF);
    const auto& icons = Icons();
    if (slot >= icons.size() || !icons[slot].Pixels || icons[slot].Generation != generation)
        return nullptr;
    return icons[slot].Pixels.get();
}

backend::NativeId NativeWindowOf(HWND window)
{
    const wnd::Desktop* desktop = CurrentDesktop();
    return desktop ? desktop->NativeOf(ToHandle(window)) : backend::kNoWindow;
}

} // namespace win32

BOOL DestroyIcon(HICON icon)
{
    if (!win32::IconBitmap(icon))
        return wnd::Fail(ERROR_INVALID_HANDLE, "not an icon handle");
    const auto value = reinterpret_cast<std::uintptr_t>(icon);
    auto& entry = win32::Icons()[value & 0xFFFFFFFF];
    entry.Pixels.reset();
    entry.Generation = (entry.Generation + 1) & 0xFFFFFF;
    if (entry.Generation == 0)
        entry.Generation = 1;
    return TRUE;
}
