// The Windows user-interface API over the window layer's desktop.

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
    // The list holds only the handle; the DeviceContext behind it is found through LookupDC, so an
    // entry whose DC has gone does no harm.
    HDC Dc = nullptr;
    // None marks a DC of the screen, which GetDC makes for a null window. WindowGone is meant for
    // real handles, so it leaves such entries alone.
    wnd::Handle Window = wnd::Handle::None;
    // The top-level window above Window when the DC was made. It is kept as a handle because the
    // window tree can no longer be asked once that window has been destroyed.
    wnd::Handle Root = wnd::Handle::None;
};

// A static inside a function is built at the first call, so the list exists whenever another
// static object's constructor or a window callback first asks for it. MakeWindowDC and GetDC add
// entries, and ReleaseWindowDC removes them.
std::vector<WindowDC>& WindowDCs()
{
    static std::vector<WindowDC> dcs;
    return dcs;
}

// Icons a window was given through WM_SETICON, big and small.
struct WindowIcons {
    // The handles are borrowed: replacing or erasing them here destroys no icon, so whoever sent
    // WM_SETICON still has to free it.
    HICON Big = nullptr;
    HICON Small = nullptr;
};

// Filled by WM_SETICON in DefWindowProcA and emptied by WindowGone, so a handle value that is used
// again does not inherit icons from the window before it.
std::map<wnd::Handle, WindowIcons>& IconsOfWindows()
{
    static std::map<wnd::Handle, WindowIcons> icons;
    return icons;
}

// Takes the drawing surface away but leaves the DC registered and listed. Its holder can therefore
// still call ReleaseDC or EndPaint on it as usual. Dropping Drawn as well keeps later drawing
// calls from reporting changes for a window that is gone.
void Neutralise(HDC dc)
{
    if (win32::DeviceContext* context = win32::LookupDC(dc)) {
        context->Target = nullptr;
        context->Clip = {};
        context->Drawn = nullptr;
    }
}

gfx::Rect ToRect(const RECT& rect)
{
    // Windows rectangles can hold any LONG; ours must not overflow when added to.
    static constexpr LONG kLimit = 1 << 24;
    // The limit is 16777216, so a right edge of 2147483647 becomes 16777216. The widest possible
    // rectangle then spans 33554432, which leaves ample room in an int for adding an origin.
    const auto clamp = [](LONG value) { return int(std::clamp<LONG>(value, -kLimit, kLimit)); };
    return gfx::Rect::FromEdges(clamp(rect.left), clamp(rect.top), clamp(rect.right), clamp(rect.bottom));
}

RECT ToRECT(gfx::Rect rect)
{
    return RECT { rect.Left(), rect.Top(), rect.Right(), rect.Bottom() };
}

// A class name argument: a text, or an atom in the low word of the pointer.
const wnd::WindowClass* FindClass(const wnd::Desktop& desktop, LPCSTR name)
{
    // Small integers and real strings share one argument, and pointers below 0x10000 are taken as
    // atoms: 0xC001 is looked up by number, while a larger value is read as text. A null name is
    // neither and finds no class.
    const auto value = reinterpret_cast<std::uintptr_t>(name);
    if (value != 0 && value < 0x10000)
        return desktop.FindClassByAtom(std::uint16_t(value));
    return name ? desktop.FindClass(name) : nullptr;
}

// Also true for null, because null is below 0x10000. Callers that treat null differently from an
// atom must test for it themselves.
bool IsAtom(LPCSTR name)
{
    return reinterpret_cast<std::uintptr_t>(name) < 0x10000;
}

// Builds a DC on the surface the desktop names for the window and lists it, so that WindowGone can
// reach it. Null means that there is no surface or that no DC could be made; a surface without a
// Target still gives a DC, only without a notifier.
HDC MakeWindowDC(wnd::Desktop& desktop, wnd::Handle window, std::optional<gfx::Rect> limit)
{
    const auto surface = desktop.SurfaceOf(window);
    if (!surface)
        return nullptr;
    // The surface's clip is in the coordinates of the target bitmap, but limit is relative to the
    // window. With an origin of (100, 50), an update area starting at (10, 10) is moved to (110,
    // 60) before the two are intersected.
    gfx::Rect clip = surface->Clip;
    if (limit)
        clip = gfx::Intersect(clip, limit->Translated(surface->Origin.X, surface->Origin.Y));
    const HDC dc = win32::CreateTargetDC(surface->Target, surface->Origin, clip,
        surface->Target ? desktop.DrawnNotifier(window) : std::function<void(gfx::Rect)>(), ToHwnd(window));
    if (dc)
        WindowDCs().push_back(WindowDC { dc, window, desktop.Root(window) });
    return dc;
}

// Succeeds only for DCs that are in the list, so passing a memory DC or releasing the same DC
// twice changes nothing and returns false.
bool ReleaseWindowDC(HDC dc)
{
    auto& dcs = WindowDCs();
    const auto it = std::find_if(dcs.begin(), dcs.end(), [dc](const WindowDC& entry) { return entry.Dc == dc; });
    if (it == dcs.end())
        return false;
    dcs.erase(it);
    win32::UnregisterDC(dc);
    return true;
}

// A window handle of -1 asks for messages that belong to no window, a real handle for those of one
// window, and null leaves the filter's default scope. The message range is passed on as given.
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

void FillMessage(MSG* out, const wnd::Message& message)
{
    out->hwnd = ToHwnd(message.Window);
    out->message = message.Id;
    out->wParam = message.WParam;
    out->lParam = message.LParam;
    out->time = message.Time;
    out->pt = POINT { message.Cursor.X, message.Cursor.Y };
}

// The default size of a top-level window created with CW_USEDEFAULT.
constexpr gfx::Size kDefaultWindowSize { 640, 480 };

} // namespace

namespace win32 {

// Matches on Root as well as Window: a DC taken on a child button is disarmed when the top-level
// window around it goes, since it may draw into that window's buffer. The entries stay in the list
// until their holders release them.
void WindowGone(wnd::Handle window)
{
    for (const WindowDC& entry : WindowDCs()) {
        if (entry.Window == window || entry.Root == window)
            Neutralise(entry.Dc);
    }
    IconsOfWindows().erase(window);
}

// Disarms the DCs whatever window they belong to, including those of the screen, and drops the
// icon records. As in WindowGone, the DCs remain registered so that a late ReleaseDC still finds
// them.
void ForgetAllWindowDCs()
{
    for (const WindowDC& entry : WindowDCs())
        Neutralise(entry.Dc);
    IconsOfWindows().clear();
}

} // namespace win32

// ---------------------------------------------------------------- classes

ATOM RegisterClassExA(const WNDCLASSEXA* windowClass)
{
    // Returns the new class's atom, or 0 on failure. The checks run before anything is handed to
    // the desktop, so a refused structure leaves the registered classes as they were.
    wnd::Desktop* desktop = RequireDesktop();
    if (!desktop)
        return 0;
    if (!windowClass) {
        wnd::Fail(ERROR_INVALID_PARAMETER, "no class structure");
        return 0;
    }
    // Two structure sizes are accepted, this build's own and one fixed alternative. The fields are
    // read the same way for both.
    if (windowClass->cbSize != sizeof(WNDCLASSEXA) && windowClass->cbSize != kWndClassExASize32) {
        wnd::Fail(ERROR_INVALID_PARAMETER, "WNDCLASSEXA.cbSize is " + std::to_string(windowClass->cbSize));
        return 0;
    }
    // A new class must be given as text: an atom is the number of a class that already exists, and
    // reading such a small value as a string would access an invalid address.
    if (!windowClass->lpszClassName || IsAtom(windowClass->lpszClassName)) {
        wnd::Fail(ERROR_INVALID_PARAMETER, "a window class needs a name");
        return 0;
    }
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
    // A menu given by resource number, a pointer below 0x10000, is stored as an empty name,
    // because it cannot be read as a string.
    entry.MenuName = windowClass->lpszMenuName && !IsAtom(windowClass->lpszMenuName) ? windowClass->lpszMenuName : "";
    return desktop->RegisterClass(entry);
}

BOOL UnregisterClassA(LPCSTR className, HINSTANCE)
{
    wnd::Desktop* desktop = RequireDesktop();
    if (!desktop)
        return FALSE;
    const wnd::WindowClass* entry = FindClass(*desktop, className);
    if (!entry)
        return wnd::Fail(ERROR_CLASS_DOES_NOT_EXIST, "no such window class");
    // The name is copied first because entry points into the desktop's own class record, and that
    // record may go away while the call is still using the name.
    return desktop->UnregisterClass(std::string(entry->Name));
}

// Reads the class record back into the caller's structure, the reverse of RegisterClassExA. Extra
// bytes are reported as 0, which is the only amount registration accepts.
BOOL GetClassInfoExA(HINSTANCE, LPCSTR className, WNDCLASSEXA* windowClass)
{
    wnd::Desktop* desktop = RequireDesktop();
    if (!desktop)
        return FALSE;
    if (!windowClass)
        return wnd::Fail(ERROR_INVALID_PARAMETER, "no class structure");
    const wnd::WindowClass* entry = FindClass(*desktop, className);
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
    // Both names point into the desktop's class record and are not copies. The caller must not
    // free them, nor use them after the class has been unregistered.
    windowClass->lpszMenuName = entry->MenuName.c_str();
    windowClass->lpszClassName = entry->Name.c_str();
    windowClass->hIconSm = reinterpret_cast<HICON>(entry->SmallIcon);
    return TRUE;
}

int GetClassNameA(HWND window, LPSTR buffer, int bufferSize)
{
    wnd::Desktop* desktop = RequireDesktop();
    if (!desktop)
        return 0;
    const wnd::Window* record = desktop->Find(ToHandle(window));
    if (!record)
        return wnd::Fail(ERROR_INVALID_WINDOW_HANDLE, "invalid window handle");
    if (!buffer || bufferSize <= 0)
        return wnd::Fail(ERROR_INVALID_PARAMETER, "no buffer");
    // One byte is kept for the terminator, so a long name is cut short: "Button" in a buffer of 4
    // gives "But" and returns 3. A buffer of 1 receives only the terminator and returns 0.
    const std::size_t count = std::min<std::size_t>(record->Class->Name.size(), std::size_t(bufferSize - 1));
    std::memcpy(buffer, record->Class->Name.data(), count);
    buffer[count] = '\0';
    return int(count);
}

// A result of 0 is ambiguous: it can be a failure or a field that holds nothing, such as a class
// without a small icon.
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

// Changes the record that the windows of the class share, so the effect is not limited to the
// window passed in. The class's window procedure can be read through GetClassLongPtrA but not
// replaced here: GCLP_WNDPROC ends in the default case.
ULONG_PTR SetClassLongPtrA(HWND window, int index, LONG_PTR value)
{
    wnd::Desktop* desktop = RequireDesktop();
    if (!desktop)
        return 0;
    wnd::WindowClass* entry = desktop->MutableClassOf(ToHandle(window));
    if (!entry)
        return 0;
    // Swaps a pointer-sized field and hands back its previous value, which the API returns to the
    // caller. The style is dealt with separately below because it is kept to 32 bits.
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

// ---------------------------------------------------------------- windows

HWND CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y, int width,
    int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID parameter)
{
    // Turns the Windows arguments into a CreateSpec. Defaults are resolved first, because both the
    // spec and the CREATESTRUCTA must carry the same final position and size.
    wnd::Desktop* desktop = RequireDesktop();
    if (!desktop)
        return nullptr;
    const wnd::WindowClass* entry = FindClass(*desktop, className);
    if (!entry) {
        wnd::Fail(ERROR_CANNOT_FIND_WND_CLASS, "window class does not exist");
        return nullptr;
    }
    // The menu argument has two meanings: for a child it is the control's id, for other windows a
    // real menu. Only the second is refused, so a child button created with id 5 passes (HMENU)5
    // and gets spec.Id 5.
    const bool child = (style & WS_CHILD) != 0;
    if (!child && menu) {
        wnd::Fail(ERROR_NOT_SUPPORTED, "menus are not supported");
        return nullptr;
    }
    wnd::CreateSpec spec;
    spec.ClassName = entry->Name;
    spec.Title = windowName ? windowName : "";
    spec.Style = style;
    spec.ExStyle = exStyle;
    spec.Parent = ToHandle(parent);
    spec.Id = child ? reinterpret_cast<std::uintptr_t>(menu) : 0;
    spec.Instance = reinterpret_cast<std::uintptr_t>(instance);
    // When x is CW_USEDEFAULT, y is ignored. A top-level window is then placed by the desktop,
    // while a child simply goes to (0, 0) in its parent.
    if (x == CW_USEDEFAULT) {
        x = 0;
        y = 0;
        spec.DefaultPosition = !child;
    }
    // When width is CW_USEDEFAULT, height is ignored. Top-level windows get 640 by 480 cut to the
    // screen, so a 1024 by 400 screen gives 640 by 400; children start with no size at all.
    if (width == CW_USEDEFAULT) {
        const gfx::Size screen = desktop->Backend().ScreenSize();
        width = child ? 0 : std::min(kDefaultWindowSize.Width, screen.Width);
        height = child ? 0 : std::min(kDefaultWindowSize.Height, screen.Height);
    }
    spec.Bounds = { x, y, width, height };
    if (!child) {
        // The class's large icon is preferred and its small one is the fallback. If neither has a
        // bitmap, the window is created without an icon.
        const gfx::Bitmap* icon = win32::IconBitmap(reinterpret_cast<HICON>(entry->Icon));
        if (!icon)
            icon = win32::IconBitmap(reinterpret_cast<HICON>(entry->SmallIcon));
        spec.Icon = icon;
    }

    // This structure lives on the stack, and the spec carries only its address. It is valid until
    // CreateWindow returns, so nothing may keep the pointer for later use.
    CREATESTRUCTA create {};
    create.lpCreateParams = parameter;
    create.hInstance = instance;
    create.hMenu = menu;
    create.hwndParent = parent;
    create.cy = height;
    create.cx = width;
    create.y = y;
    create.x = x;
    create.style = LONG(style);
    create.lpszName = windowName;
    // The caller's own argument is passed on, so it may be an atom. Code that reads lpszClass from
    // the creation data has to allow for that, while spec.ClassName holds the resolved text.
    create.lpszClass = className;
    create.dwExStyle = exStyle;
    spec.CreationData = reinterpret_cast<std::intptr_t>(&create);
    return ToHwnd(desktop->CreateWindow(spec));
}

// Without a desktop the result is FALSE; the desktop decides about the handle itself.
BOOL DestroyWindow(HWND window)
{
    wnd::Desktop* desktop = RequireDesktop();
    return desktop && desktop->DestroyWindow(ToHandle(window));
}

BOOL IsWindow(HWND window)
{
    const wnd::Desktop* desktop = win32::CurrentDesktop();
    return desktop && desktop->IsWindow(ToHandle(window));
}

// Maps the Windows commands onto the five the desktop knows. Commands that have no counterpart,
// such as maximising, are refused before the window is touched.
BOOL ShowWindow(HWND window, int command)
{
    wnd::Desktop* desktop = RequireDesktop();
    if (!desktop)
        return FALSE;
    wnd::ShowCommand how;
    switch (command) {
    case SW_HIDE:
        how = wnd::ShowCommand::Hide;
        break;
    case SW_SHOWNORMAL:
    case SW_RESTORE:
        how = wnd::ShowCommand::Restore;
        break;
    case SW_SHOW:
    case SW_SHOWDEFAULT:
        how = wnd::ShowCommand::Show;
        break;
    case SW_SHOWNOACTIVATE:
    case SW_SHOWNA:
        how = wnd::ShowCommand::ShowNoActivate;
        break;
    case SW_MINIMIZE:
    case SW_SHOWMINIMIZED:
    case SW_SHOWMINNOACTIVE:
        how = wnd::ShowCommand::Minimize;
        break;
    default:
        return wnd::Fail(ERROR_NOT_SUPPORTED, "unsupported ShowWindow command " + std::to_string(command));
    }
    // The result tells whether the window was visible before, not whether the call worked. An
    // empty optional and a window that was hidden both come back as FALSE.
    const auto wasVisible = desktop->ShowWindow(ToHandle(window), how);
    return wasVisible && *wasVisible;
}

BOOL IsWindowVisible(HWND window)
{
    const wnd::Desktop* desktop = win32::CurrentDesktop();
    return desktop && desktop->IsVisible(ToHandle(window));
}

BOOL IsIconic(HWND window)
{
    const wnd::Desktop* desktop = win32::CurrentDesktop();
    const wnd::Window* record = desktop ? desktop->Find(ToHandle(window)) : nullptr;
    // Top is read only after IsTopLevel has said yes, so a child window, which is never minimised
    // on its own, gives FALSE without looking at it.
    return record && record->IsTopLevel() && record->Top->Minimized;
}

BOOL EnableWindow(HWND window, BOOL enable)
{
    wnd::Desktop* desktop = RequireDesktop();
    if (!desktop)
        return FALSE;
    // As with ShowWindow, the result is the former state: nonzero if the window was disabled
    // before. FALSE can therefore mean either that it was enabled or that the call failed.
    const auto wasDisabled = desktop->EnableWindow(ToHandle(window), enable != FALSE);
    return wasDisabled && *wasDisabled;
}

BOOL IsWindowEnabled(HWND window)
{
    const wnd::Desktop* desktop = win32::CurrentDesktop();
    return desktop && desktop->IsEnabled(ToHandle(window));
}

// Applies the changes in a fixed order: bounds, z-order, showing, hiding, activation. Parameters
// are checked first, so an unsupported z-order position leaves the window where it is.
BOOL SetWindowPos(HWND window, HWND insertAfter, int x, int y, int width, int height, UINT flags)
{
    wnd::Desktop* desktop = RequireDesktop();
    if (!desktop)
        return FALSE;
    const wnd::Handle handle = ToHandle(window);
    const wnd::Window* record = desktop->Find(handle);
    if (!record)
        return wnd::Fail(ERROR_INVALID_WINDOW_HANDLE, "invalid window handle");
    if (!(flags & SWP_NOZORDER) && insertAfter != HWND_TOP)
        return wnd::Fail(ERROR_NOT_SUPPORTED, "only HWND_TOP is supported as a z-order position");
    // An empty optional tells SetBounds to leave that part alone. With SWP_NOSIZE and x, y of 10,
    // 20, only the position (10, 20) is passed and whatever stands in width and height is ignored.
    const std::optional<gfx::Point> position
        = (flags & SWP_NOMOVE) ? std::nullopt : std::optional<gfx::Point>(gfx::Point { x, y });
    const std::optional<gfx::Size> size
        = (flags & SWP_NOSIZE) ? std::nullopt : std::optional<gfx::Size>(gfx::Size { width, height });
    if (!desktop->SetBounds(handle, position, size))
        return FALSE;
    // From here on the handle is looked up again before each step, because the window may have
    // been destroyed during the one before. The record pointer fetched above must not be used
    // after SetBounds.
    if (!(flags & SWP_NOZORDER) && desktop->Find(handle))
        desktop->BringToTop(handle);
    // Shown without activation, because whether to activate is decided separately below, where
    // SWP_NOACTIVATE and the extended styles count. If both the show and the hide flag are set,
    // the window ends up hidden.
    if ((flags & SWP_SHOWWINDOW) && desktop->Find(handle))
        desktop->ShowWindow(handle, wnd::ShowCommand::ShowNoActivate);
    if ((flags & SWP_HIDEWINDOW) && desktop->Find(handle))
        desktop->ShowWindow(handle, wnd::ShowCommand::Hide);
    if (!(flags & SWP_NOACTIVATE)) {
        // Activation is limited to visible top-level windows that are not active yet. Layered,
        // tool and no-activate windows are left out, so moving a floating panel does not take the
        // activation from the window being worked in.
        const wnd::Window* moved = desktop->Find(handle);
        if (moved && moved->IsTopLevel() && desktop->IsVisible(handle) && desktop->Active() != handle
            && !(moved->ExStyle & (WS_EX_LAYERED | WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE)))
            desktop->Activate(handle);
    }
    // Reports FALSE if the window did not survive the steps above, even though the bounds were
    // changed.
    return desktop->IsWindow(handle);
}

// Sets position and size together and leaves z-order and activation alone, unlike SetWindowPos.
// The repaint argument is not used.
BOOL MoveWindow(HWND window, int x, int y, int width, int height, BOOL)
{
    wnd::Desktop* desktop = RequireDesktop();
    return desktop && desktop->SetBounds(ToHandle(window), gfx::Point { x, y }, gfx::Size { width, height });
}

BOOL GetWindowRect(HWND window, LPRECT rect)
{
    wnd::Desktop* desktop = RequireDesktop();
    if (!desktop)
        return FALSE;
    if (!rect)
        return wnd::Fail(ERROR_INVALID_PARAMETER, "no rectangle");
    const auto screen = desktop->ScreenRect(ToHandle(window));
    if (!screen)
        return FALSE;
    *rect = ToRECT(*screen);
    return TRUE;
}

// The rectangle starts at (0, 0) because client coordinates are relative to the window itself;
// right and bottom therefore equal the width and the height.
BOOL GetClientRect(HWND window, LPRECT rect)
{
    wnd::Desktop* desktop = RequireDesktop();
    if (!desktop)
        return FALSE;
    if (!rect)
        return wnd::Fail(ERROR_INVALID_PARAMETER, "no rectangle");
    const wnd::Window* record = desktop->Find(ToHandle(window));
    if (!record)
        return wnd::Fail(ERROR_INVALID_WINDOW_HANDLE, "invalid window handle");
    *rect = RECT { 0, 0, record->Bounds.Width, record->Bounds.Height };
    return TRUE;
}

BOOL ClientToScreen(HWND window, LPPOINT point)
{
    wnd::Desktop* desktop = RequireDesktop();
    if (!desktop)
        return FALSE;
    if (!point)
        return wnd::Fail(ERROR_INVALID_PARAMETER, "no point");
    const auto screen = desktop->ClientToScreen(ToHandle(window), { point->x, point->y });
    if (!screen)
        return FALSE;
    *point = POINT { screen->X, screen->Y };
    return TRUE;
}

BOOL ScreenToClient(HWND window, LPPOINT point)
{
    wnd::Desktop* desktop = RequireDesktop();
    if (!desktop)
        return FALSE;
    if (!point)
        return wnd::Fail(ERROR_INVALID_PARAMETER, "no point");
    const auto client = desktop->ScreenToClient(ToHandle(window), { point->x, point->y });
    if (!client)
        return FALSE;
    *point = POINT { client->X, client->Y };
    return TRUE;
}

// Converts between two windows by comparing where their client origins lie on the screen. A null
// window stands for the screen itself, so its origin keeps the default value.
int MapWindowPoints(HWND from, HWND to, LPPOINT points, UINT count)
{
    wnd::Desktop* desktop = RequireDesktop();
    if (!desktop)
        return 0;
    gfx::Point fromOrigin;
    gfx::Point toOrigin;
    if (from) {
        const auto origin = desktop->ClientToScreen(ToHandle(from), {});
        if (!origin)
            return 0;
        fromOrigin = *origin;
    }
    if (to) {
        const auto origin = desktop->ClientToScreen(ToHandle(to), {});
        if (!origin)
            return 0;
        toOrigin = *origin;
    }
    // With origins (100, 50) for from and (30, 70) for to, the offset is (70, -20), and the point
    // (5, 5) becomes (75, -15).
    const int dx = fromOrigin.X - toOrigin.X;
    const int dy = fromOrigin.Y - toOrigin.Y;
    if (points) {
        for (UINT i = 0; i < count; ++i) {
            points[i].x += dx;
            points[i].y += dy;
        }
    }
    // The offset comes back packed, x in the low word and y in the high word: (70, -20) gives
    // 0x0046 and 0xFFEC. A result of 0 can mean a failure or two windows with the same origin.
    return int(MAKELPARAM(dx, dy));
}

// The text goes through WM_SETTEXT, so a control or a subclass procedure sees the change and may
// handle it in its own way. The handle is checked first so that a stale one gives a definite
// error.
BOOL SetWindowTextA(HWND window, LPCSTR text)
{
    wnd::Desktop* desktop = RequireDesktop();
    if (!desktop)
        return FALSE;
    if (!desktop->Find(ToHandle(window)))
        return wnd::Fail(ERROR_INVALID_WINDOW_HANDLE, "invalid window handle");
    return SendMessageA(window, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text)) != 0;
}

int GetWindowTextA(HWND window, LPSTR buffer, int bufferSize)
{
    wnd::Desktop* desktop = RequireDesktop();
    if (!desktop)
        return 0;
    if (!desktop->Find(ToHandle(window)))
        return wnd::Fail(ERROR_INVALID_WINDOW_HANDLE, "invalid window handle");
    // A missing or empty buffer stops here, because the window procedure that answers WM_GETTEXT
    // writes through this pointer, using the size as its limit.
    if (!buffer || bufferSize <= 0)
        return 0;
    return int(SendMessageA(window, WM_GETTEXT, WPARAM(bufferSize), reinterpret_cast<LPARAM>(buffer)));
}

int GetWindowTextLengthA(HWND window)
{
    wnd::Desktop* desktop = RequireDesktop();
    if (!desktop)
        return 0;
    if (!desktop->Find(ToHandle(window)))
        return wnd::Fail(ERROR_INVALID_WINDOW_HANDLE, "invalid window handle");
    return int(SendMessageA(window, WM_GETTEXTLENGTH, 0, 0));
}

HWND GetParent(HWND window)
{
    wnd::Desktop* desktop = RequireDesktop();
    if (!desktop)
        return nullptr;
    const wnd::Window* record = desktop->Find(ToHandle(window));
    if (!record) {
        wnd::Fail(ERROR_INVALID_WINDOW_HANDLE, "invalid window handle");
        return nullptr;
    }
    // As on Windows: a child's parent, or a pop-up's owner.
    if (record->Style & WS_CHILD)
        return ToHwnd(record->Parent);
    // A window that is neither child nor pop-up gets null even when it has an owner; GetWindow
    // with GW_OWNER is the way to ask for that.
    return (record->Style & WS_POPUP) ? ToHwnd(record->Owner) : nullptr;
}

HWND SetParent(HWND child, HWND newParent)
{
    wnd::Desktop* desktop = RequireDesktop();
    if (!desktop)
        return nullptr;
    // The old parent has to be read before the move, which replaces it. Null is returned on
    // failure, but also when there was no parent to report.
    const wnd::Handle old = desktop->Parent(ToHandle(child));
    if (!desktop->SetParent(ToHandle(child), ToHandle(newParent)))
        return nullptr;
    return ToHwnd(old);
}

BOOL IsChild(HWND parent, HWND window)
{
    const wnd::Desktop* desktop = win32::CurrentDesktop();
    return desktop && desktop->IsChild(ToHandle(parent), ToHandle(window));
}

// Only translates the relation; the desktop does the walking. An unknown relation is refused, so
// which is set whenever the last line is reached.
HWND GetWindow(HWND window, UINT relation)
{
    wnd::Desktop* desktop = RequireDesktop();
    if (!desktop)
        return nullptr;
    wnd::Relation which;
    switch (relation) {
    case GW_HWNDFIRST:
        which = wnd::Relation::First;
        break;
    case GW_HWNDLAST:
        which = wnd::Relation::Last;
        break;
    case GW_HWNDNEXT:
        which = wnd::Relation::Next;
        break;
    case GW_HWNDPREV:
        which = wnd::Relation::Previous;
        break;
    case GW_OWNER:
        which = wnd::Relation::Owner;
        break;
    case GW_CHILD:
        which = wnd::Relation::Child;
        break;
    default:
        wnd::Fail(ERROR_INVALID_PARAMETER, "unsupported GetWindow relation");
        return nullptr;
    }
    return ToHwnd(desktop->Related(ToHandle(window), which));
}

HWND GetAncestor(HWND window, UINT kind)
{
    wnd::Desktop* desktop = RequireDesktop();
    if (!desktop)
        return nullptr;
    const wnd::Handle handle = ToHandle(window);
    if (!desktop->Find(handle)) {
        wnd::Fail(ERROR_INVALID_WINDOW_HANDLE, "invalid window handle");
        return nullptr;
    }
    switch (kind) {
    case GA_PARENT:
        // This is the parent field as stored, whatever the style, while GetParent above picks
        // between parent and owner by the style bits.
        return ToHwnd(desktop->Find(handle)->Parent);
    case GA_ROOT:
        return ToHwnd(desktop->Root(handle));
    // Climbs from root to owner until a window has no owner. For a dialog owned by a button inside
    // a main window, the first root is the dialog, its owner is the button, and the button's root
    // is the main window, where the loop ends.
    case GA_ROOTOWNER: {
        wnd::Handle root = desktop->Root(handle);
        while (const wnd::Window* record = desktop->Find(root)) {
            if (record->Owner == wnd::Handle::None)
                break;
            root = desktop->Root(record->Owner);
        }
        return ToHwnd(root);
    }
    default:
        wnd::Fail(ERROR_INVALID_PARAMETER, "unsupported GetAncestor kind");
        return nullptr;
    }
}

LONG_PTR GetWindowLongPtrA(HWND window, int index)
{
    wnd::Desktop* desktop = RequireDesktop();
    if (!desktop)
        return 0;
    const wnd::Window* record = desktop->Find(ToHandle(window));
    if (!record)
        return wnd::Fail(ERROR_INVALID_WINDOW_HANDLE, "invalid window handle");
    switch (index) {
    case GWLP_WNDPROC:
        return reinterpret_cast<LONG_PTR>(win32::ToWndProc(record->WindowProcedure));
    case GWLP_HINSTANCE:
        return LONG_PTR(record->Instance);
    case GWLP_HWNDPARENT:
        // One index serves both kinds of window: the owner for a top-level window, the parent for
        // a child.
        return LONG_PTR(record->IsTopLevel() ? record->Owner : record->Parent);
    case GWLP_ID:
        return LONG_PTR(record->Id);
    case GWL_STYLE:
        return LONG_PTR(record->Style);
    case GWL_EXSTYLE:
        return LONG_PTR(record->ExStyle);
    case GWLP_USERDATA:
        return record->UserData;
    default:
        return wnd::Fail(ERROR_INVALID_INDEX, "unsupported window index " + std::to_string(index));
    }
}

// Returns the former value of the field. Since that value may itself be 0, as user data often is,
// a result of 0 alone does not prove that the call failed.
LONG_PTR SetWindowLongPtrA(HWND window, int index, LONG_PTR value)
{
    wnd::Desktop* desktop = RequireDesktop();
    if (!desktop)
        return 0;
    const wnd::Handle handle = ToHandle(window);
    wnd::Window* record = desktop->Find(handle);
    if (!record)
        return wnd::Fail(ERROR_INVALID_WINDOW_HANDLE, "invalid window handle");
    LONG_PTR old = 0;
    switch (index) {
    case GWLP_WNDPROC:
        if (value == 0)
            return wnd::Fail(ERROR_INVALID_PARAMETER, "a window needs a window procedure");
        // The old procedure is handed back so that a subclass can keep it and pass on messages
        // through CallWindowProcA.
        old = reinterpret_cast<LONG_PTR>(win32::ToWndProc(record->WindowProcedure));
        record->WindowProcedure = win32::ToProcedure(reinterpret_cast<WNDPROC>(value));
        return old;
    case GWLP_HINSTANCE:
        old = LONG_PTR(record->Instance);
        record->Instance = std::uintptr_t(value);
        return old;
    case GWLP_ID:
        old = LONG_PTR(record->Id);
        record->Id = std::uintptr_t(value);
        return old;
    case GWLP_USERDATA:
        old = record->UserData;
        record->UserData = value;
        return old;
    case GWL_STYLE:
        // The old bits are read before SetStyle replaces them. Styles go through the desktop and
        // are not written into the record here, so it can act on the change or refuse it.
        old = LONG_PTR(record->Style);
        return desktop->SetStyle(handle, std::uint32_t(value)) ? old : 0;
    case GWL_EXSTYLE:
        old = LONG_PTR(record->ExStyle);
        return desktop->SetExStyle(handle, std::uint32_t(value)) ? old : 0;
    default:
        return wnd::Fail(ERROR_INVALID_INDEX, "unsupported window index " + std::to_string(index));
    }
}

LONG GetWindowLongA(HWND window, int index)
{
    // Keeps only the low 32 bits, so a pointer stored as user data does not survive this call; the
    // LongPtr variant is needed for those.
    return LONG(GetWindowLongPtrA(window, index));
}

LONG SetWindowLongA(HWND window, int index, LONG value)
{
    // Style bits are widened without a sign: 0x80000000 arrives as -2147483648 and is passed on as
    // 2147483648. Other values keep their sign, so user data of -1 stays -1.
    if (index == GWL_STYLE || index == GWL_EXSTYLE)
        return LONG(SetWindowLongPtrA(window, index, LONG_PTR(std::uint32_t(value))));
    return LONG(SetWindowLongPtrA(window, index, value));
}

// Handles painting, erasing and icons here because they need DCs, brushes and icon handles from
// the GDI side; the remaining messages go to the desktop's own default procedure.
LRESULT DefWindowProcA(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    wnd::Desktop* desktop = RequireDesktop();
    if (!desktop)
        return 0;
    const wnd::Handle handle = ToHandle(window);
    switch (message) {
    case WM_PAINT: {
        // As on Windows: the default paint validates through BeginPaint, so
        // a pending erase still reaches WM_ERASEBKGND.
        PAINTSTRUCT paint;
        // BeginPaint fills the structure only when it succeeds, so EndPaint must be skipped after
        // a failure, when paint holds nothing usable.
        if (BeginPaint(window, &paint))
            EndPaint(window, &paint);
        return 0;
    }
    case WM_ERASEBKGND: {
        const wnd::Window* record = desktop->Find(handle);
        // Returning 0 says that nothing was erased. BeginPaint turns that into fErase TRUE, which
        // leaves the background to the window's own paint code.
        if (!record || record->Class->Background == 0)
            return 0;
        RECT client {};
        GetClientRect(window, &client);
        const HDC dc = reinterpret_cast<HDC>(wParam);
        const std::uintptr_t background = record->Class->Background;
        // A class background is a brush, or a system colour index plus one.
        if (background <= std::uintptr_t(COLOR_MENUBAR) + 1) {
            // A class background of 6 means system colour 5, COLOR_WINDOW, which is white. The
            // brush made for it belongs to this call and is deleted right after the fill; a brush
            // supplied by the class, in the other branch, is not.
            const HBRUSH brush = CreateSolidBrush(GetSysColor(int(background) - 1));
            FillRect(dc, &client, brush);
            DeleteObject(reinterpret_cast<HGDIOBJ>(brush));
        } else {
            FillRect(dc, &client, reinterpret_cast<HBRUSH>(background));
        }
        return 1;
    }
    case WM_SETICON: {
        const wnd::Window* record = desktop->Find(handle);
        if (!record || !record->IsTopLevel())
            return 0;
        // The lookup creates an empty record the first time a window is given an icon. Checking
        // for a live top-level window beforehand keeps records from being made for other handles.
        WindowIcons& icons = IconsOfWindows()[handle];
        HICON& slot = wParam == ICON_SMALL ? icons.Small : icons.Big;
        const HICON old = slot;
        slot = reinterpret_cast<HICON>(lParam);
        // The desktop shows a single icon per window: the big one if it has a bitmap, otherwise
        // the small one. Setting a small icon therefore changes nothing visible while a big one is
        // present, and clearing both passes null.
        const gfx::Bitmap* shown = win32::IconBitmap(icons.Big);
        if (!shown)
            shown = win32::IconBitmap(icons.Small);
        desktop->SetIcon(handle, shown);
        return reinterpret_cast<LRESULT>(old);
    }
    case WM_GETICON: {
        // Uses find so that asking does not create a record. Only icons set through WM_SETICON are
        // reported; the icons of the class are not consulted.
        const auto it = IconsOfWindows().find(handle);
        if (it == IconsOfWindows().end())
            return 0;
        return reinterpret_cast<LRESULT>(wParam == ICON_SMALL ? it->second.Small : it->second.Big);
    }
    default:
        return desktop->DefaultProcedure(handle, message, wParam, lParam);
    }
}

LRESULT CallWindowProcA(WNDPROC procedure, HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Calls the procedure directly, without the desktop. It is meant for procedures obtained from
    // SetWindowLongPtrA or GetWindowLongPtrA.
    if (!procedure)
        return wnd::Fail(ERROR_INVALID_PARAMETER, "no window procedure");
    return procedure(window, message, wParam, lParam);
}

HWND WindowFromPoint(POINT point)
{
    const wnd::Desktop* desktop = win32::CurrentDesktop();
    return desktop ? ToHwnd(desktop->WindowFromPoint({ point.x, point.y })) : nullptr;
}

// ---------------------------------------------------------------- messages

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

// Has three results: 1 for an ordinary message, 0 for WM_QUIT and -1 for an error. A loop that
// only tests for nonzero would keep running on errors, so callers should test for a value above 0.
BOOL GetMessageA(LPMSG message, HWND window, UINT filterMin, UINT filterMax)
{
    wnd::Desktop* desktop = RequireDesktop();
    if (!desktop)
        return -1;
    if (!message) {
        wnd::Fail(ERROR_INVALID_PARAMETER, "no message structure");
        return -1;
    }
    // The handle -1 is let through because MakeFilter gives it a meaning of its own. Other
    // non-null handles must exist, or the call would wait for messages to a window that cannot
    // receive them.
    if (window && window != reinterpret_cast<HWND>(-1) && !desktop->Find(ToHandle(window))) {
        wnd::Fail(ERROR_INVALID_WINDOW_HANDLE, "invalid window handle");
        return -1;
    }
    const wnd::Message got = desktop->Get(MakeFilter(window, filterMin, filterMax));
    FillMessage(message, got);
    return got.Id == WM_QUIT ? 0 : 1;
}

BOOL PeekMessageA(LPMSG message, HWND window, UINT filterMin, UINT filterMax, UINT removeOptions)
{
    wnd::Desktop* desktop = RequireDesktop();
    if (!desktop)
        return FALSE;
    if (!message)
        return wnd::Fail(ERROR_INVALID_PARAMETER, "no message structure");
    // Without PM_REMOVE the message stays queued and the next call can return it again. WM_QUIT
    // gives TRUE here like other messages, so a peek loop has to check for it itself.
    const auto got = desktop->Peek(MakeFilter(window, filterMin, filterMax),
        (removeOptions & PM_REMOVE) ? wnd::Removal::Remove : wnd::Removal::Keep);
    if (!got)
        return FALSE;
    FillMessage(message, *got);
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
    // A timer message with a nonzero lParam carries a callback, which is called in place of the
    // window procedure. It receives the current tick count, not the time stored in the message.
    if (message->message == WM_TIMER && message->lParam != 0) {
        const auto procedure = reinterpret_cast<TIMERPROC>(message->lParam);
        procedure(message->hwnd, WM_TIMER, message->wParam, GetTickCount());
        return 0;
    }
    // Only the fields a window procedure receives are copied; time and cursor position are left
    // out.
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
    // The callback travels as a plain integer, and DispatchMessageA turns the lParam of WM_TIMER
    // back into a TIMERPROC. It must therefore stay callable for as long as the timer can fire.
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
    // The count is cut to 32 bits and starts again at 0 after 4294967295, which for milliseconds
    // is about 49.7 days. Intervals should be taken by unsigned subtraction, which stays right
    // across the wrap. Without a backend the result is 0.
    return backend ? DWORD(backend->Now().count()) : 0;
}

// ---------------------------------------------------------------- input state

HWND SetFocus(HWND window)
{
    wnd::Desktop* desktop = RequireDesktop();
    if (!desktop)
        return nullptr;
    const auto previous = desktop->SetFocus(ToHandle(window));
    // Null can mean that the call failed or that no window had the focus before.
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
    if (!desktop || !window)
        return FALSE;
    // Tests whether there is a result, not what it holds: activation succeeds even when no window
    // was active before, a case in which SetActiveWindow returns null.
    return desktop->Activate(ToHandle(window)).has_value();
}

HWND GetForegroundWindow()
{
    // The foreground window and the active window are the same thing here, since the desktop keeps
    // one active window.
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
    // Falls back to the desktop's default constant, so code that asks before a desktop exists
    // still gets a usable interval.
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
    // Only the top bit is passed on, which says that the key is down; the low bit is always
    // cleared. The result is thus either 0 or -32768, and a test for a negative value works.
    return desktop ? SHORT(desktop->AsyncKeyState(virtualKey) & SHORT(0x8000)) : 0;
}

BOOL GetCursorPos(LPPOINT point)
{
    // Asks the backend directly, so the position is available even when there is no desktop.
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
    // A query overwrites the request with the current state and changes nothing else. It is tested
    // first, so other flags given along with it have no effect.
    if (request->dwFlags & TME_QUERY) {
        const wnd::Handle tracked = desktop->Tracked();
        request->dwFlags = tracked != wnd::Handle::None ? TME_LEAVE : 0;
        request->hwndTrack = ToHwnd(tracked);
        request->dwHoverTime = 0;
        return TRUE;
    }
    if (request->dwFlags & (TME_HOVER | TME_NONCLIENT))
        return wnd::Fail(ERROR_INVALID_FLAGS, "only TME_LEAVE (and TME_CANCEL) are supported");
    // TME_CANCEL alone is not enough: it says what to do, and TME_LEAVE says to which kind of
    // tracking, so both are needed to cancel.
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

// ---------------------------------------------------------------- painting

HDC GetDC(HWND window)
{
    wnd::Desktop* desktop = RequireDesktop();
    if (!desktop)
        return nullptr;
    if (!window) {
        // The screen: nothing to draw on here, but a DC to measure text with.
        const HDC dc = win32::CreateTargetDC(nullptr, {}, {}, {}, nullptr);
        if (dc)
            WindowDCs().push_back(WindowDC { dc, wnd::Handle::None, wnd::Handle::None });
        return dc;
    }
    // The handle is checked here so that a stale one gets its own error code. The resulting DC has
    // no further limit and is clipped only by the surface's own clip.
    if (!desktop->Find(ToHandle(window))) {
        wnd::Fail(ERROR_INVALID_WINDOW_HANDLE, "invalid window handle");
        return nullptr;
    }
    return MakeWindowDC(*desktop, ToHandle(window), std::nullopt);
}

int ReleaseDC(HWND, HDC dc)
{
    // The DC alone identifies the entry, so the window argument is ignored. DCs from BeginPaint
    // are in the same list and are normally released by EndPaint.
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
    // Takes the pending update area from the desktop before a DC exists. Without an update there
    // is nothing to paint into, and the caller's structure is left as it was.
    const auto update = desktop->TakeUpdate(handle);
    if (!update)
        return nullptr;
    const HDC dc = MakeWindowDC(*desktop, handle, update->Area);
    if (!dc)
        return nullptr;
    *paint = PAINTSTRUCT {};
    paint->hdc = dc;
    // The area is relative to the window, the same coordinates the caller draws in; MakeWindowDC
    // has used it to clip the DC, so drawing outside it has no effect.
    paint->rcPaint = ToRECT(update->Area);
    paint->fErase = FALSE;
    if (update->Erase)
        paint->fErase = SendMessageA(window, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0) == 0;
    return dc;
}

BOOL EndPaint(HWND, const PAINTSTRUCT* paint)
{
    if (!paint)
        return wnd::Fail(ERROR_INVALID_PARAMETER, "no PAINTSTRUCT");
    // The result is ignored, so a second EndPaint with the same structure finds no entry and still
    // returns TRUE, as does one whose window was destroyed while painting.
    ReleaseWindowDC(paint->hdc);
    return TRUE;
}

BOOL InvalidateRect(HWND window, const RECT* rect, BOOL erase)
{
    wnd::Desktop* desktop = RequireDesktop();
    if (!desktop)
        return FALSE;
    // A null rectangle becomes an empty optional, which stands for the whole window and is not the
    // same as an empty rectangle. ToRect limits huge values that callers use to mean everything.
    const std::optional<gfx::Rect> area = rect ? std::optional<gfx::Rect>(ToRect(*rect)) : std::nullopt;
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
    const std::optional<gfx::Rect> area = rect ? std::optional<gfx::Rect>(ToRect(*rect)) : std::nullopt;
    // The counterpart of InvalidateRect, with the same meaning for a null rectangle. A null window
    // has no special meaning here and is passed on like another handle.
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
    // Only looks at the pending area, unlike BeginPaint, which takes it. The rectangle is
    // optional, so a caller can pass null just to learn whether a repaint is due; if there is no
    // such window it is not written.
    const auto update = desktop->UpdateRect(ToHandle(window));
    if (!update)
        return FALSE;
    if (rect)
        *rect = update->IsEmpty() ? RECT {} : ToRECT(*update);
    return !update->IsEmpty();
}

// ---------------------------------------------------------------- layered windows

BOOL UpdateLayeredWindow(HWND window, HDC, POINT* position, SIZE* size, HDC sourceDC, POINT* sourcePoint, COLORREF,
    BLENDFUNCTION* blend, DWORD flags)
{
    // Validates the request completely before changing anything, then copies the pixels out of the
    // source DC and hands them to the desktop. Without a source DC the call only moves the window.
    wnd::Desktop* desktop = RequireDesktop();
    if (!desktop)
        return FALSE;
    const wnd::Handle handle = ToHandle(window);
    const wnd::Window* record = desktop->Find(handle);
    if (!record)
        return wnd::Fail(ERROR_INVALID_WINDOW_HANDLE, "invalid window handle");
    if (flags & ULW_COLORKEY)
        return wnd::Fail(ERROR_NOT_SUPPORTED, "ULW_COLORKEY is not supported");
    if (flags & ~(ULW_ALPHA | ULW_OPAQUE))
        return wnd::Fail(ERROR_INVALID_FLAGS, "unknown UpdateLayeredWindow flags");
    // Stays fully opaque unless ULW_ALPHA is given, in which case the constant from the blend
    // structure applies to the whole window.
    std::uint8_t alpha = 255;
    if (flags & ULW_ALPHA) {
        if (!blend)
            return wnd::Fail(ERROR_INVALID_PARAMETER, "ULW_ALPHA needs a BLENDFUNCTION");
        if (blend->BlendOp != AC_SRC_OVER)
            return wnd::Fail(ERROR_INVALID_PARAMETER, "only AC_SRC_OVER is a blend operation");
        if (blend->AlphaFormat != 0)
            return wnd::Fail(ERROR_NOT_SUPPORTED, "per-pixel alpha (AC_SRC_ALPHA) is not supported");
        alpha = blend->SourceConstantAlpha;
    }
    const std::optional<gfx::Point> where
        = position ? std::optional<gfx::Point>(gfx::Point { position->x, position->y }) : std::nullopt;
    if (!sourceDC) {
        if (size)
            return wnd::Fail(ERROR_INVALID_PARAMETER, "a new size needs a source DC");
        // Only a move: the content stays.
        if (!(record->ExStyle & WS_EX_LAYERED))
            return wnd::Fail(ERROR_INVALID_PARAMETER, "not a layered window");
        // An empty size tells SetBounds to keep the present one, and without a position the window
        // stays where it is.
        return desktop->SetBounds(handle, where, std::nullopt);
    }
    if (!size)
        return wnd::Fail(ERROR_INVALID_PARAMETER, "a source DC needs a size");
    // Checked before the bitmap is created, so its dimensions are known to be positive and within
    // what gfx::Bitmap allows.
    if (size->cx <= 0 || size->cy <= 0 || size->cx > gfx::Bitmap::kMaxDimension
        || size->cy > gfx::Bitmap::kMaxDimension)
        return wnd::Fail(ERROR_INVALID_PARAMETER,
            "layered window size " + std::to_string(size->cx) + " x " + std::to_string(size->cy) + " is out of range");
    const win32::DeviceContext* source = win32::LookupDC(sourceDC);
    if (!source || !source->Target)
        return wnd::Fail(ERROR_INVALID_HANDLE, "the source is not a DC with a bitmap");
    // The source point is relative to the DC, so the DC's origin is added to reach a position in
    // its bitmap. A missing point means (0, 0).
    const gfx::Point from { (sourcePoint ? int(sourcePoint->x) : 0) + source->Origin.X,
        (sourcePoint ? int(sourcePoint->y) : 0) + source->Origin.Y };
    const gfx::Rect area { from.X, from.Y, int(size->cx), int(size->cy) };
    // The area must lie entirely inside the bitmap: with a 100 by 50 source, a 40 by 50 area at x
    // 80 overlaps by only 20 columns, so the intersection differs and the call fails. The row
    // copies below depend on this check.
    if (gfx::Intersect(area, source->Target->Bounds()) != area)
        return wnd::Fail(ERROR_INVALID_PARAMETER, "the source area lies outside the source bitmap");
    gfx::Bitmap content(area.Width, area.Height);
    for (int y = 0; y < area.Height; ++y) {
        // Each row is cut to the requested columns and copied to a bitmap of its own, which starts
        // at column 0. The caller can therefore draw on or delete the source as soon as the call
        // returns.
        const auto row = source->Target->Row(area.Y + y).subspan(std::size_t(area.X), std::size_t(area.Width));
        std::copy(row.begin(), row.end(), content.Row(y).begin());
    }
    return desktop->UpdateLayered(handle, where, content, alpha);
}

// ---------------------------------------------------------------- the system

int GetSystemMetrics(int index)
{
    // Apart from the screen and the double-click area, the sizes are constants, so layouts come
    // out the same on different machines. An index that is not listed gives 0.
    switch (index) {
    case SM_CXSCREEN:
    case SM_CYSCREEN: {
        const backend::Backend* backend = win32::InstalledBackend();
        if (!backend)
            return 0;
        const gfx::Size screen = backend->ScreenSize();
        return index == SM_CXSCREEN ? screen.Width : screen.Height;
    }
    case SM_CXICON:
    case SM_CYICON:
    case SM_CXCURSOR:
    case SM_CYCURSOR:
        return 32;
    case SM_CXSMICON:
    case SM_CYSMICON:
    case SM_CXVSCROLL:
    case SM_CYHSCROLL:
        return 16;
    case SM_CXBORDER:
    case SM_CYBORDER:
        return 1;
    case SM_CXEDGE:
    case SM_CYEDGE:
        return 2;
    case SM_CXFIXEDFRAME:
    case SM_CYFIXEDFRAME:
        return 3;
    case SM_CXDOUBLECLK:
    case SM_CYDOUBLECLK: {
        const wnd::Desktop* desktop = win32::CurrentDesktop();
        const gfx::Size size = desktop ? desktop->DoubleClickSize() : wnd::Desktop::kDefaultDoubleClickSize;
        return index == SM_CXDOUBLECLK ? size.Width : size.Height;
    }
    case SM_CXFRAME:
    case SM_CYFRAME:
    case SM_CXDRAG:
    case SM_CYDRAG:
        return 4;
    case SM_CYCAPTION:
    case SM_CYMENU:
        return 19;
    default:
        return 0;
    }
}

DWORD GetSysColor(int index)
{
    // The colours of current Windows versions (Vista and later) in their
    // standard scheme. The button face is RGB(240, 240, 240) there, where the
    // classic 2000/XP scheme had RGB(212, 208, 200); the class library, the
    // demo form and the skin strips' corner matte all take this newer face.
    static constexpr COLORREF kColors[] = {
        RGB(200, 200, 200), // COLOR_SCROLLBAR
        RGB(0, 0, 0), // COLOR_BACKGROUND
        RGB(153, 180, 209), // COLOR_ACTIVECAPTION
        RGB(191, 205, 219), // COLOR_INACTIVECAPTION
        RGB(240, 240, 240), // COLOR_MENU
        RGB(255, 255, 255), // COLOR_WINDOW
        RGB(100, 100, 100), // COLOR_WINDOWFRAME
        RGB(0, 0, 0), // COLOR_MENUTEXT
        RGB(0, 0, 0), // COLOR_WINDOWTEXT
        RGB(0, 0, 0), // COLOR_CAPTIONTEXT
        RGB(180, 180, 180), // COLOR_ACTIVEBORDER
        RGB(244, 247, 252), // COLOR_INACTIVEBORDER
        RGB(171, 171, 171), // COLOR_APPWORKSPACE
        RGB(0, 120, 215), // COLOR_HIGHLIGHT
        RGB(255, 255, 255), // COLOR_HIGHLIGHTTEXT
        RGB(240, 240, 240), // COLOR_BTNFACE
        RGB(160, 160, 160), // COLOR_BTNSHADOW
        RGB(109, 109, 109), // COLOR_GRAYTEXT
        RGB(0, 0, 0), // COLOR_BTNTEXT
        RGB(0, 0, 0), // COLOR_INACTIVECAPTIONTEXT
        RGB(255, 255, 255), // COLOR_BTNHIGHLIGHT
        RGB(105, 105, 105), // COLOR_3DDKSHADOW
        RGB(227, 227, 227), // COLOR_3DLIGHT
        RGB(0, 0, 0), // COLOR_INFOTEXT
        RGB(255, 255, 225), // COLOR_INFOBK
        RGB(0, 0, 0), // 25: no colour
        RGB(0, 102, 204), // COLOR_HOTLIGHT
        RGB(185, 209, 234), // COLOR_GRADIENTACTIVECAPTION
        RGB(215, 228, 242), // COLOR_GRADIENTINACTIVECAPTION
        RGB(0, 120, 215), // COLOR_MENUHILIGHT
        RGB(240, 240, 240), // COLOR_MENUBAR
    };
    // The table covers the indexes 0 to 30, and its order is the meaning of the index, so entries
    // must not be removed or moved. An index outside it gives 0, which cannot be told apart from
    // black.
    if (index < 0 || index >= int(std::size(kColors)))
        return 0;
    return kColors[index];
}

DWORD GetLastError()
{
    // Returns the number only; the text that goes with a failure stays in the window layer.
    return wnd::LastFailure().Code;
}

void SetLastError(DWORD error)
{
    // The text is left empty, so a description from an earlier failure does not remain next to the
    // new code. Setting 0 before a call helps where a result of 0 is ambiguous, as with
    // SetWindowLongPtrA.
    wnd::SetLastFailure(wnd::Failure { error, {} });
}
