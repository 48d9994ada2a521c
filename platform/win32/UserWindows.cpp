// SPDX-License-Identifier: MIT

// The Windows user-interface API over the window layer: windows, their
// places, texts, relations and icons.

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

// Icons a window was given through WM_SETICON, big and small.
struct WindowIcons {
    // Creates, shows, places, links and describes windows by translating Windows arguments into
    // desktop calls and record fields, and supplies the default window procedure. Text calls go
    // out as messages, so a window's own procedure can answer them before DefWindowProcA does. The
    // one piece of state kept here is the map of icons set through WM_SETICON: DefWindowProcA
    // fills and reads it, and the two forget functions empty it as windows or the backend go. The
    // icon handles in it are stored but not destroyed.
    HICON Big = nullptr;
    HICON Small = nullptr;
};

std::map<wnd::Handle, WindowIcons>& IconsOfWindows()
{
    static std::map<wnd::Handle, WindowIcons> icons;
    return icons;
}

// What a top-level shows the desktop of its icons: every image of the big
// one, then those of the small one (the window layer keeps the first of
// each size).
std::vector<wnd::IconImage> ShownIcons(HICON big, HICON small)
{
    std::vector<wnd::IconImage> images;
    for (const HICON icon : { big, small }) {
        const std::span<const wnd::IconImage> some = win32::IconImages(icon);
        images.insert(images.end(), some.begin(), some.end());
    }
    return images;
}

// The default size of a top-level window created with CW_USEDEFAULT.
constexpr gfx::Size kDefaultWindowSize { 640, 480 };

} // namespace

namespace win32 {

void ForgetWindowIcons(wnd::Handle window)
{
    // Erasing a missing key does nothing, so this can be called for windows that never had an icon
    // set.
    IconsOfWindows().erase(window);
}

void ForgetAllWindowIcons()
{
    IconsOfWindows().clear();
}

} // namespace win32

HWND CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y, int width,
    int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID parameter)
{
    wnd::Desktop* desktop = RequireDesktop();
    if (!desktop)
        return nullptr;
    const wnd::WindowClass* entry = win32::FindClassOf(*desktop, className);
    if (!entry) {
        wnd::Fail(ERROR_CANNOT_FIND_WND_CLASS, "window class does not exist");
        return nullptr;
    }
    const bool child = (style & WS_CHILD) != 0;
    // For a child the menu argument carries its numeric id, so only a top-level with a nonzero
    // value is really asking for a menu.
    if (!child && menu) {
        wnd::Fail(ERROR_NOT_SUPPORTED, "menus are not supported");
        return nullptr;
    }
    wnd::CreateSpec spec;
    // The registered name is taken, since className may be an atom and not a text.
    spec.ClassName = entry->Name;
    spec.Title = windowName ? windowName : "";
    spec.Style = style;
    spec.ExStyle = exStyle;
    spec.Parent = ToHandle(parent);
    spec.Id = child ? reinterpret_cast<std::uintptr_t>(menu) : 0;
    spec.Instance = reinterpret_cast<std::uintptr_t>(instance);
    // CW_USEDEFAULT in x decides alone, and the caller's y is dropped. A top-level is then marked
    // for a default position, while a child simply goes to (0, 0).
    if (x == CW_USEDEFAULT) {
        x = 0;
        y = 0;
        spec.DefaultPosition = !child;
    }
    // Likewise width decides for both sizes. On an 800 x 400 screen a top-level becomes 640 x 400,
    // as each side is capped by the screen; a child gets 0 x 0.
    if (width == CW_USEDEFAULT) {
        const gfx::Size screen = desktop->Backend().ScreenSize();
        width = child ? 0 : std::min(kDefaultWindowSize.Width, screen.Width);
        height = child ? 0 : std::min(kDefaultWindowSize.Height, screen.Height);
    }
    spec.Bounds = { x, y, width, height };
    // Declared outside the block so that the images live through CreateWindow below, even if spec
    // only refers to them.
    std::vector<wnd::IconImage> icons;
    if (!child) {
        icons = ShownIcons(reinterpret_cast<HICON>(entry->Icon), reinterpret_cast<HICON>(entry->SmallIcon));
        spec.Icons = icons;
    }

    // This structure lives on the stack and its address travels as an integer in CreationData. It
    // is good only until this function returns, so a window procedure must copy what it wants to
    // keep. Position and size are the values after the defaults were worked out, while the class
    // and window names are the caller's own pointers.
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
    create.lpszClass = className;
    create.dwExStyle = exStyle;
    spec.CreationData = reinterpret_cast<std::intptr_t>(&create);
    return ToHwnd(desktop->CreateWindow(spec));
}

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

BOOL ShowWindow(HWND window, int command)
{
    wnd::Desktop* desktop = RequireDesktop();
    if (!desktop)
        return FALSE;
    wnd::ShowCommand how;
    // Several Windows commands share one meaning here; the three minimising ones, for instance, no
    // longer differ in activation. Maximising has no counterpart and ends in the default case as a
    // failure.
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
    // The return value is the earlier visibility, not success: showing a hidden window gives
    // FALSE, and so does a failed call.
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
    // Top is read only after IsTopLevel has said yes, so keep this order; a child is never
    // reported as minimised.
    return record && record->IsTopLevel() && record->Top->Minimized;
}

BOOL EnableWindow(HWND window, BOOL enable)
{
    wnd::Desktop* desktop = RequireDesktop();
    if (!desktop)
        return FALSE;
    const auto wasDisabled = desktop->EnableWindow(ToHandle(window), enable != FALSE);
    // Tells whether the window was disabled before, so enabling an already enabled window gives
    // FALSE although nothing failed.
    return wasDisabled && *wasDisabled;
}

BOOL IsWindowEnabled(HWND window)
{
    const wnd::Desktop* desktop = win32::CurrentDesktop();
    return desktop && desktop->IsEnabled(ToHandle(window));
}

BOOL SetWindowPos(HWND window, HWND insertAfter, int x, int y, int width, int height, UINT flags)
{
    const auto target = win32::RequireWindow(window);
    if (!target)
        return FALSE;
    wnd::Desktop* desktop = &target->Desktop;
    const wnd::Handle handle = target->Handle;
    // Tested before anything changes, so a refused z-order leaves the window in its old place.
    // With SWP_NOZORDER insertAfter is ignored, whatever it holds.
    if (!(flags & SWP_NOZORDER) && insertAfter != HWND_TOP)
        return wnd::Fail(ERROR_NOT_SUPPORTED, "only HWND_TOP is supported as a z-order position");
    // A flag that says "leave it" turns into an empty optional, so position and size can be
    // changed independently of each other.
    const std::optional<gfx::Point> position
        = (flags & SWP_NOMOVE) ? std::nullopt : std::optional<gfx::Point>(gfx::Point { x, y });
    const std::optional<gfx::Size> size
        = (flags & SWP_NOSIZE) ? std::nullopt : std::optional<gfx::Size>(gfx::Size { width, height });
    // The window may be destroyed by code that runs during this or a later step. Each following
    // step therefore looks the handle up again, and target's record must not be used from here on.
    if (!desktop->SetBounds(handle, position, size))
        return FALSE;
    if (!(flags & SWP_NOZORDER) && desktop->Find(handle))
        desktop->BringToTop(handle);
    // Shown without activation, because the SWP_NOACTIVATE test below is the one place that
    // decides about that. If both flags are given, hiding comes last and wins.
    if ((flags & SWP_SHOWWINDOW) && desktop->Find(handle))
        desktop->ShowWindow(handle, wnd::ShowCommand::ShowNoActivate);
    if ((flags & SWP_HIDEWINDOW) && desktop->Find(handle))
        desktop->ShowWindow(handle, wnd::ShowCommand::Hide);
    if (!(flags & SWP_NOACTIVATE)) {
        // Comes after showing and hiding, so a window just shown counts as visible and one just
        // hidden is not activated. Children, the already active window, and layered, tool or
        // no-activate windows are passed over.
        const wnd::Window* moved = desktop->Find(handle);
        if (moved && moved->IsTopLevel() && desktop->IsVisible(handle) && desktop->Active() != handle
            && !(moved->ExStyle & (WS_EX_LAYERED | WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE)))
            desktop->Activate(handle);
    }
    // Reports success only if the window has survived all the steps above.
    return desktop->IsWindow(handle);
}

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
    *rect = win32::ToRECT(*screen);
    return TRUE;
}

BOOL GetClientRect(HWND window, LPRECT rect)
{
    wnd::Desktop* desktop = RequireDesktop();
    if (!desktop)
        return FALSE;
    if (!rect)
        return wnd::Fail(ERROR_INVALID_PARAMETER, "no rectangle");
    // Client coordinates start at (0, 0), so only the record's width and height are used and its
    // position is dropped.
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
    // On failure the caller's point keeps its old value; ScreenToClient does the same.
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

int MapWindowPoints(HWND from, HWND to, LPPOINT points, UINT count)
{
    wnd::Desktop* desktop = RequireDesktop();
    if (!desktop)
        return 0;
    // A null window stands for the screen, and its origin then keeps the default point.
    gfx::Point fromOrigin;
    gfx::Point toOrigin;
    if (from) {
        // The window's own (0, 0) mapped to the screen gives its origin there. A bad handle ends
        // the call before any point has been touched.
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
    // One offset serves all points. From a window at (100, 50) to one at (30, 70) it is (70, -20),
    // so the point (5, 25) becomes (75, 5).
    const int dx = fromOrigin.X - toOrigin.X;
    const int dy = fromOrigin.Y - toOrigin.Y;
    if (points) {
        for (UINT i = 0; i < count; ++i) {
            points[i].x += dx;
            points[i].y += dy;
        }
    }
    // Packs the low 16 bits of each offset, dx in the low word and dy in the high one: (70, -20)
    // gives 0xFFEC0046. A result of 0 can mean either failure or two equal origins.
    return int(MAKELPARAM(dx, dy));
}

BOOL SetWindowTextA(HWND window, LPCSTR text)
{
    const auto target = win32::RequireWindow(window);
    if (!target)
        return FALSE;
    // Sent as a message and not written to the record, so a window procedure that handles
    // WM_SETTEXT itself is respected.
    return SendMessageA(window, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text)) != 0;
}

int GetWindowTextA(HWND window, LPSTR buffer, int bufferSize)
{
    const auto target = win32::RequireWindow(window);
    if (!target)
        return 0;
    // Stops a negative size before the cast to the unsigned WPARAM, where it would look like a
    // huge buffer to the window procedure.
    if (!buffer || bufferSize <= 0)
        return 0;
    return int(SendMessageA(window, WM_GETTEXT, WPARAM(bufferSize), reinterpret_cast<LPARAM>(buffer)));
}

int GetWindowTextLengthA(HWND window)
{
    const auto target = win32::RequireWindow(window);
    if (!target)
        return 0;
    return int(SendMessageA(window, WM_GETTEXTLENGTH, 0, 0));
}

HWND GetParent(HWND window)
{
    const auto target = win32::RequireWindow(window);
    if (!target)
        return nullptr;
    const wnd::Window* record = &target->Record;
    // As on Windows: a child's parent, or a pop-up's owner.
    if (record->Style & WS_CHILD)
        return ToHwnd(record->Parent);
    // An owned window without WS_POPUP gives null here; GetWindow with GW_OWNER is the way to ask
    // for its owner.
    return (record->Style & WS_POPUP) ? ToHwnd(record->Owner) : nullptr;
}

HWND SetParent(HWND child, HWND newParent)
{
    wnd::Desktop* desktop = RequireDesktop();
    if (!desktop)
        return nullptr;
    // Read before the change, since afterwards the desktop would name the new parent.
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
    // The GA_PARENT case dereferences its lookup without a test and relies on this check.
    if (!desktop->Find(handle)) {
        wnd::Fail(ERROR_INVALID_WINDOW_HANDLE, "invalid window handle");
        return nullptr;
    }
    switch (kind) {
    case GA_PARENT:
        // Gives the parent alone and never the owner, unlike GetParent, which answers with the
        // owner for a pop-up.
        return ToHwnd(desktop->Find(handle)->Parent);
    case GA_ROOT:
        return ToHwnd(desktop->Root(handle));
    case GA_ROOTOWNER: {
        wnd::Handle root = desktop->Root(handle);
        // Climbs by turns to the root and on to that root's owner. For a dialog owned by a button
        // inside a main window, the dialog is its own root, its owner is the button, and the
        // button's root is the main window, which has no owner and ends the walk.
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
    const auto target = win32::RequireWindow(window);
    if (!target)
        return 0;
    const wnd::Window* record = &target->Record;
    switch (index) {
    case GWLP_WNDPROC:
        return reinterpret_cast<LONG_PTR>(win32::ToWndProc(record->WindowProcedure));
    case GWLP_HINSTANCE:
        return LONG_PTR(record->Instance);
    case GWLP_HWNDPARENT:
        // One index covers two relations: the owner for a top-level, the parent for a child.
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
        // The failure return can look like a stored value of 0, so a caller who must tell them
        // apart should clear the last error first and read it afterwards.
        return wnd::Fail(ERROR_INVALID_INDEX, "unsupported window index " + std::to_string(index));
    }
}

LONG_PTR SetWindowLongPtrA(HWND window, int index, LONG_PTR value)
{
    const auto target = win32::RequireWindow(window);
    if (!target)
        return 0;
    wnd::Desktop* desktop = &target->Desktop;
    const wnd::Handle handle = target->Handle;
    wnd::Window* record = &target->Record;
    LONG_PTR old = 0;
    switch (index) {
    case GWLP_WNDPROC:
        // Without a procedure the window would have nothing to receive its messages, so 0 is
        // refused and the old one stays.
        if (value == 0)
            return wnd::Fail(ERROR_INVALID_PARAMETER, "a window needs a window procedure");
        // The old procedure goes back to the caller, who needs it to pass messages on through
        // CallWindowProcA.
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
        old = LONG_PTR(record->Style);
        // Styles are changed through the desktop and not in the record directly. The old value is
        // taken beforehand, and a refused change returns 0 in its place.
        return desktop->SetStyle(handle, std::uint32_t(value)) ? old : 0;
    case GWL_EXSTYLE:
        old = LONG_PTR(record->ExStyle);
        return desktop->SetExStyle(handle, std::uint32_t(value)) ? old : 0;
    // GWLP_HWNDPARENT can be read through GetWindowLongPtrA but not set here; SetParent is the
    // call for changing a parent.
    default:
        return wnd::Fail(ERROR_INVALID_INDEX, "unsupported window index " + std::to_string(index));
    }
}

LONG GetWindowLongA(HWND window, int index)
{
    // LONG has 32 bits, so where pointers are wider, procedures and user data holding pointers
    // must be read through GetWindowLongPtrA.
    return LONG(GetWindowLongPtrA(window, index));
}

LONG SetWindowLongA(HWND window, int index, LONG value)
{
    // Styles are bit masks and must not be sign-extended. WS_POPUP, 0x80000000, is negative as a
    // LONG; going through uint32_t keeps it 0x80000000 in a 64-bit LONG_PTR. Other values keep
    // their sign, so -1 stays -1.
    if (index == GWL_STYLE || index == GWL_EXSTYLE)
        return LONG(SetWindowLongPtrA(window, index, LONG_PTR(std::uint32_t(value))));
    return LONG(SetWindowLongPtrA(window, index, value));
}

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
        // EndPaint runs only after success, because a failed BeginPaint leaves the local structure
        // uninitialised.
        if (BeginPaint(window, &paint))
            EndPaint(window, &paint);
        return 0;
    }
    case WM_ERASEBKGND: {
        const wnd::Window* record = desktop->Find(handle);
        // Returning 0 tells BeginPaint that nothing was erased, and it passes this on to the
        // painter in fErase.
        if (!record || record->Class->Background == 0)
            return 0;
        RECT client {};
        GetClientRect(window, &client);
        const HDC dc = reinterpret_cast<HDC>(wParam);
        // Values up to COLOR_MENUBAR + 1 are read as colours: COLOR_BTNFACE + 1 is 16, so index 15
        // is looked up and gives RGB(240, 240, 240). Zero has already returned above, so the index
        // cannot become negative.
        const std::uintptr_t background = record->Class->Background;
        // A class background is a brush, or a system colour index plus one.
        if (background <= std::uintptr_t(COLOR_MENUBAR) + 1) {
            const HBRUSH brush = CreateSolidBrush(GetSysColor(int(background) - 1));
            FillRect(dc, &client, brush);
            // This brush was made for one fill and would otherwise be left behind at every erase.
            // A brush registered with the class is still needed and is not deleted.
            DeleteObject(reinterpret_cast<HGDIOBJ>(brush));
        } else {
            FillRect(dc, &client, reinterpret_cast<HBRUSH>(background));
        }
        return 1;
    }
    case WM_SETICON: {
        const wnd::Window* record = desktop->Find(handle);
        // Tested before the map is touched, so children and unknown handles never get an entry.
        if (!record || !record->IsTopLevel())
            return 0;
        // The first icon set on a window creates its entry, with both slots null.
        WindowIcons& icons = IconsOfWindows()[handle];
        // Any wParam other than ICON_SMALL addresses the big icon, here and in WM_GETICON.
        HICON& slot = wParam == ICON_SMALL ? icons.Small : icons.Big;
        const HICON old = slot;
        slot = reinterpret_cast<HICON>(lParam);
        // Both icons are handed over again even though one changed, because the desktop is given
        // the whole list of images.
        desktop->SetIcon(handle, ShownIcons(icons.Big, icons.Small));
        // The replaced handle goes back to the sender and is not destroyed here.
        return reinterpret_cast<LRESULT>(old);
    }
    case WM_GETICON: {
        // Uses find, because operator[] would add an entry for a window that is merely asked.
        // Icons that come from the window class are not in the map, so they are answered with 0.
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
    if (!procedure)
        return wnd::Fail(ERROR_INVALID_PARAMETER, "no window procedure");
    // Calls the given procedure directly, not the one the window has now. A replacement procedure
    // can thus pass a message to its predecessor without being called again itself.
    return procedure(window, message, wParam, lParam);
}

HWND WindowFromPoint(POINT point)
{
    const wnd::Desktop* desktop = win32::CurrentDesktop();
    return desktop ? ToHwnd(desktop->WindowFromPoint({ point.x, point.y })) : nullptr;
}
