// SPDX-License-Identifier: MIT

#pragma once

/// @file
/// Windows, window classes, messages, timers, input state, painting, layered
/// windows and message boxes, with the names, values and meanings of the
/// Windows user-interface API as the class library and the control use it.
/// Functions fail as their Windows namesakes do (a null handle, FALSE or 0)
/// and leave a reason in GetLastError (and, readable, in win32::LastErrorText).

#include "platform/backend/Keys.h"
#include "platform/win32/Types.h"
#include "platform/window/Messages.h"

/// The calling convention of window procedures and callbacks; empty here, where there is one
/// convention.
#define CALLBACK
/// The calling convention of the API's functions; empty here.
#define WINAPI

struct BLENDFUNCTION; // a GDI structure; see platform/win32/Gdi.h

/// A window procedure: handles one message for a window and returns its result.
using WNDPROC = LRESULT (*)(HWND, UINT, WPARAM, LPARAM);
/// A timer procedure, called by DispatchMessageA for a WM_TIMER of a timer that has one.
using TIMERPROC = void (*)(HWND, UINT, UINT_PTR, DWORD);

/// The window messages, with their Windows numbers. The window layer never sends WM_CHAR,
/// WM_SYSCHAR, WM_MOUSEWHEEL, WM_MOUSEHOVER, WM_WINDOWPOSCHANGING, WM_WINDOWPOSCHANGED,
/// WM_GETMINMAXINFO, WM_ACTIVATEAPP, WM_CANCELMODE, WM_SETCURSOR, WM_SETFONT, WM_GETFONT,
/// WM_SYSCOLORCHANGE, WM_COMMAND or WM_GETDLGCODE: they are named for programs that send them
/// themselves. WM_USER and WM_APP start the ranges left to programs.
///@{
inline constexpr UINT WM_NULL = wnd::msg::Null;
inline constexpr UINT WM_CREATE = wnd::msg::Create;
inline constexpr UINT WM_DESTROY = wnd::msg::Destroy;
inline constexpr UINT WM_MOVE = wnd::msg::Move;
inline constexpr UINT WM_SIZE = wnd::msg::Size;
inline constexpr UINT WM_ACTIVATE = wnd::msg::Activate;
inline constexpr UINT WM_SETFOCUS = wnd::msg::SetFocus;
inline constexpr UINT WM_KILLFOCUS = wnd::msg::KillFocus;
inline constexpr UINT WM_ENABLE = wnd::msg::Enable;
inline constexpr UINT WM_SETTEXT = wnd::msg::SetText;
inline constexpr UINT WM_GETTEXT = wnd::msg::GetText;
inline constexpr UINT WM_GETTEXTLENGTH = wnd::msg::GetTextLength;
inline constexpr UINT WM_PAINT = wnd::msg::Paint;
inline constexpr UINT WM_CLOSE = wnd::msg::Close;
inline constexpr UINT WM_QUIT = wnd::msg::Quit;
inline constexpr UINT WM_ERASEBKGND = wnd::msg::EraseBackground;
inline constexpr UINT WM_SYSCOLORCHANGE = wnd::msg::SystemColorChange;
inline constexpr UINT WM_SHOWWINDOW = wnd::msg::ShowWindow;
inline constexpr UINT WM_SETTINGCHANGE = wnd::msg::SettingChange;
inline constexpr UINT WM_WININICHANGE = WM_SETTINGCHANGE;
inline constexpr UINT WM_DPICHANGED = wnd::msg::DpiChanged;
inline constexpr UINT WM_ACTIVATEAPP = wnd::msg::ActivateApp;
inline constexpr UINT WM_CANCELMODE = wnd::msg::CancelMode;
inline constexpr UINT WM_SETCURSOR = wnd::msg::SetCursor;
inline constexpr UINT WM_MOUSEACTIVATE = wnd::msg::MouseActivate;
inline constexpr UINT WM_GETMINMAXINFO = wnd::msg::GetMinMaxInfo;
inline constexpr UINT WM_SETFONT = wnd::msg::SetFont;
inline constexpr UINT WM_GETFONT = wnd::msg::GetFont;
inline constexpr UINT WM_WINDOWPOSCHANGING = wnd::msg::WindowPositionChanging;
inline constexpr UINT WM_WINDOWPOSCHANGED = wnd::msg::WindowPositionChanged;
inline constexpr UINT WM_GETICON = wnd::msg::GetIcon;
inline constexpr UINT WM_SETICON = wnd::msg::SetIcon;
inline constexpr UINT WM_NCCREATE = wnd::msg::NonClientCreate;
inline constexpr UINT WM_NCDESTROY = wnd::msg::NonClientDestroy;
inline constexpr UINT WM_NCHITTEST = wnd::msg::NonClientHitTest;
inline constexpr UINT WM_NCACTIVATE = wnd::msg::NonClientActivate;
inline constexpr UINT WM_GETDLGCODE = wnd::msg::GetDialogCode;
inline constexpr UINT WM_KEYDOWN = wnd::msg::KeyDown;
inline constexpr UINT WM_KEYUP = wnd::msg::KeyUp;
inline constexpr UINT WM_CHAR = wnd::msg::Char;
inline constexpr UINT WM_SYSKEYDOWN = wnd::msg::SystemKeyDown;
inline constexpr UINT WM_SYSKEYUP = wnd::msg::SystemKeyUp;
inline constexpr UINT WM_SYSCHAR = wnd::msg::SystemChar;
inline constexpr UINT WM_COMMAND = wnd::msg::Command;
inline constexpr UINT WM_SYSCOMMAND = wnd::msg::SystemCommand;
inline constexpr UINT WM_TIMER = wnd::msg::Timer;
inline constexpr UINT WM_MOUSEMOVE = wnd::msg::MouseMove;
inline constexpr UINT WM_LBUTTONDOWN = wnd::msg::LeftButtonDown;
inline constexpr UINT WM_LBUTTONUP = wnd::msg::LeftButtonUp;
inline constexpr UINT WM_LBUTTONDBLCLK = wnd::msg::LeftButtonDoubleClick;
inline constexpr UINT WM_RBUTTONDOWN = wnd::msg::RightButtonDown;
inline constexpr UINT WM_RBUTTONUP = wnd::msg::RightButtonUp;
inline constexpr UINT WM_RBUTTONDBLCLK = wnd::msg::RightButtonDoubleClick;
inline constexpr UINT WM_MBUTTONDOWN = wnd::msg::MiddleButtonDown;
inline constexpr UINT WM_MBUTTONUP = wnd::msg::MiddleButtonUp;
inline constexpr UINT WM_MBUTTONDBLCLK = wnd::msg::MiddleButtonDoubleClick;
inline constexpr UINT WM_MOUSEWHEEL = wnd::msg::MouseWheel;
inline constexpr UINT WM_MOUSEFIRST = WM_MOUSEMOVE;
inline constexpr UINT WM_MOUSELAST = WM_MOUSEWHEEL;
inline constexpr UINT WM_KEYFIRST = WM_KEYDOWN;
inline constexpr UINT WM_KEYLAST = 0x0109;
inline constexpr UINT WM_CAPTURECHANGED = wnd::msg::CaptureChanged;
inline constexpr UINT WM_MOUSEHOVER = wnd::msg::MouseHover;
inline constexpr UINT WM_MOUSELEAVE = wnd::msg::MouseLeave;
inline constexpr UINT WM_USER = wnd::msg::User;
inline constexpr UINT WM_APP = wnd::msg::App;
///@}

/// The window styles; the window layer acts on WS_CHILD, WS_POPUP, WS_VISIBLE, WS_DISABLED,
/// WS_CLIPCHILDREN, WS_CLIPSIBLINGS, WS_TABSTOP, WS_GROUP, WS_CAPTION and the frame's WS_SYSMENU,
/// WS_MINIMIZEBOX, WS_MAXIMIZEBOX and WS_THICKFRAME, and keeps the others without effect.
///@{
inline constexpr DWORD WS_OVERLAPPED = 0x00000000;
inline constexpr DWORD WS_POPUP = 0x80000000;
inline constexpr DWORD WS_CHILD = 0x40000000;
inline constexpr DWORD WS_MINIMIZE = 0x20000000;
inline constexpr DWORD WS_VISIBLE = 0x10000000;
inline constexpr DWORD WS_DISABLED = 0x08000000;
inline constexpr DWORD WS_CLIPSIBLINGS = 0x04000000;
inline constexpr DWORD WS_CLIPCHILDREN = 0x02000000;
inline constexpr DWORD WS_MAXIMIZE = 0x01000000;
inline constexpr DWORD WS_CAPTION = 0x00C00000;
inline constexpr DWORD WS_BORDER = 0x00800000;
inline constexpr DWORD WS_DLGFRAME = 0x00400000;
inline constexpr DWORD WS_VSCROLL = 0x00200000;
inline constexpr DWORD WS_HSCROLL = 0x00100000;
inline constexpr DWORD WS_SYSMENU = 0x00080000;
inline constexpr DWORD WS_THICKFRAME = 0x00040000;
inline constexpr DWORD WS_GROUP = 0x00020000;
inline constexpr DWORD WS_TABSTOP = 0x00010000;
inline constexpr DWORD WS_MINIMIZEBOX = 0x00020000;
inline constexpr DWORD WS_MAXIMIZEBOX = 0x00010000;
inline constexpr DWORD WS_OVERLAPPEDWINDOW
    = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;
inline constexpr DWORD WS_POPUPWINDOW = WS_POPUP | WS_BORDER | WS_SYSMENU;
inline constexpr DWORD WS_CHILDWINDOW = WS_CHILD;
///@}

/// The extended window styles; WS_EX_CLIENTEDGE and WS_EX_STATICEDGE are kept without effect, the
/// others act.
///@{
inline constexpr DWORD WS_EX_DLGMODALFRAME = 0x00000001;
inline constexpr DWORD WS_EX_NOPARENTNOTIFY = 0x00000004;
inline constexpr DWORD WS_EX_TOPMOST = 0x00000008;
inline constexpr DWORD WS_EX_TRANSPARENT = 0x00000020;
inline constexpr DWORD WS_EX_TOOLWINDOW = 0x00000080;
inline constexpr DWORD WS_EX_WINDOWEDGE = 0x00000100;
inline constexpr DWORD WS_EX_CLIENTEDGE = 0x00000200;
inline constexpr DWORD WS_EX_CONTROLPARENT = 0x00010000;
inline constexpr DWORD WS_EX_STATICEDGE = 0x00020000;
inline constexpr DWORD WS_EX_APPWINDOW = 0x00040000;
inline constexpr DWORD WS_EX_LAYERED = 0x00080000;
inline constexpr DWORD WS_EX_NOACTIVATE = 0x08000000;
///@}

/// The window class styles; CS_DBLCLKS makes double-click messages, and the others are kept without
/// effect.
///@{
inline constexpr UINT CS_VREDRAW = 0x0001;
inline constexpr UINT CS_HREDRAW = 0x0002;
inline constexpr UINT CS_DBLCLKS = 0x0008;
inline constexpr UINT CS_OWNDC = 0x0020;
inline constexpr UINT CS_CLASSDC = 0x0040;
inline constexpr UINT CS_PARENTDC = 0x0080;
inline constexpr UINT CS_NOCLOSE = 0x0200;
inline constexpr UINT CS_SAVEBITS = 0x0800;
inline constexpr UINT CS_GLOBALCLASS = 0x4000;
///@}

/// The ShowWindow commands; the maximising ones (SW_SHOWMAXIMIZED, SW_MAXIMIZE) are refused.
///@{
inline constexpr int SW_HIDE = 0;
inline constexpr int SW_SHOWNORMAL = 1;
inline constexpr int SW_NORMAL = 1;
inline constexpr int SW_SHOWMINIMIZED = 2;
inline constexpr int SW_SHOWMAXIMIZED = 3;
inline constexpr int SW_MAXIMIZE = 3;
inline constexpr int SW_SHOWNOACTIVATE = 4;
inline constexpr int SW_SHOW = 5;
inline constexpr int SW_MINIMIZE = 6;
inline constexpr int SW_SHOWMINNOACTIVE = 7;
inline constexpr int SW_SHOWNA = 8;
inline constexpr int SW_RESTORE = 9;
inline constexpr int SW_SHOWDEFAULT = 10;
///@}

/// The SetWindowPos flags; SWP_NOSIZE, SWP_NOMOVE, SWP_NOZORDER, SWP_NOACTIVATE, SWP_SHOWWINDOW and
/// SWP_HIDEWINDOW act, the others change nothing.
///@{
inline constexpr UINT SWP_NOSIZE = 0x0001;
inline constexpr UINT SWP_NOMOVE = 0x0002;
inline constexpr UINT SWP_NOZORDER = 0x0004;
inline constexpr UINT SWP_NOREDRAW = 0x0008;
inline constexpr UINT SWP_NOACTIVATE = 0x0010;
inline constexpr UINT SWP_FRAMECHANGED = 0x0020;
inline constexpr UINT SWP_SHOWWINDOW = 0x0040;
inline constexpr UINT SWP_HIDEWINDOW = 0x0080;
inline constexpr UINT SWP_NOCOPYBITS = 0x0100;
inline constexpr UINT SWP_NOOWNERZORDER = 0x0200;
inline constexpr UINT SWP_NOSENDCHANGING = 0x0400;
///@}
/// CreateWindowExA position: a top-level window at CW_USEDEFAULT is centred
/// on the screen, its frame included (the backend knows the frame's size).
inline constexpr int CW_USEDEFAULT = static_cast<int>(0x80000000u);
/// The places in the z-order SetWindowPos takes; only HWND_TOP is accepted.
///@{
inline const HWND HWND_TOP = nullptr;
inline const HWND HWND_BOTTOM = reinterpret_cast<HWND>(1);
inline const HWND HWND_TOPMOST = reinterpret_cast<HWND>(-1);
inline const HWND HWND_NOTOPMOST = reinterpret_cast<HWND>(-2);
///@}

/// Indexes of GetWindowLongPtrA / SetWindowLongPtrA and of the class variants.
///@{
inline constexpr int GWLP_WNDPROC = -4;
inline constexpr int GWLP_HINSTANCE = -6;
inline constexpr int GWLP_HWNDPARENT = -8;
inline constexpr int GWLP_ID = -12;
inline constexpr int GWL_STYLE = -16;
inline constexpr int GWL_EXSTYLE = -20;
inline constexpr int GWLP_USERDATA = -21;
inline constexpr int GWL_WNDPROC = GWLP_WNDPROC;
inline constexpr int GWL_ID = GWLP_ID;
inline constexpr int GWL_USERDATA = GWLP_USERDATA;
inline constexpr int GCLP_HBRBACKGROUND = -10;
inline constexpr int GCLP_HCURSOR = -12;
inline constexpr int GCLP_HICON = -14;
inline constexpr int GCL_STYLE = -26;
inline constexpr int GCLP_WNDPROC = -24;
inline constexpr int GCLP_HICONSM = -34;
///@}

/// GetWindow relations and GetAncestor kinds.
///@{
inline constexpr UINT GW_HWNDFIRST = 0;
inline constexpr UINT GW_HWNDLAST = 1;
inline constexpr UINT GW_HWNDNEXT = 2;
inline constexpr UINT GW_HWNDPREV = 3;
inline constexpr UINT GW_OWNER = 4;
inline constexpr UINT GW_CHILD = 5;
inline constexpr UINT GA_PARENT = 1;
inline constexpr UINT GA_ROOT = 2;
inline constexpr UINT GA_ROOTOWNER = 3;
///@}

/// The PeekMessageA options: PM_REMOVE takes the message, PM_NOREMOVE leaves it queued, and
/// PM_NOYIELD changes nothing.
///@{
inline constexpr UINT PM_NOREMOVE = 0x0000;
inline constexpr UINT PM_REMOVE = 0x0001;
inline constexpr UINT PM_NOYIELD = 0x0002;
///@}

/// The flags of a pointer message's wParam: the mouse buttons and modifier keys held.
///@{
inline constexpr WPARAM MK_LBUTTON = wnd::mouse_flag::Left;
inline constexpr WPARAM MK_RBUTTON = wnd::mouse_flag::Right;
inline constexpr WPARAM MK_SHIFT = wnd::mouse_flag::Shift;
inline constexpr WPARAM MK_CONTROL = wnd::mouse_flag::Control;
inline constexpr WPARAM MK_MBUTTON = wnd::mouse_flag::Middle;
///@}

/// The virtual keys of key messages and GetKeyState that the backend reports.
///@{
inline constexpr int VK_LBUTTON = backend::key::LeftButton;
inline constexpr int VK_RBUTTON = backend::key::RightButton;
inline constexpr int VK_MBUTTON = backend::key::MiddleButton;
inline constexpr int VK_BACK = backend::key::Back;
inline constexpr int VK_TAB = backend::key::Tab;
inline constexpr int VK_RETURN = backend::key::Return;
inline constexpr int VK_SHIFT = backend::key::Shift;
inline constexpr int VK_CONTROL = backend::key::Control;
inline constexpr int VK_MENU = backend::key::Menu;
inline constexpr int VK_PAUSE = backend::key::Pause;
inline constexpr int VK_CAPITAL = backend::key::Capital;
inline constexpr int VK_ESCAPE = backend::key::Escape;
inline constexpr int VK_SPACE = backend::key::Space;
inline constexpr int VK_PRIOR = backend::key::Prior;
inline constexpr int VK_NEXT = backend::key::Next;
inline constexpr int VK_END = backend::key::End;
inline constexpr int VK_HOME = backend::key::Home;
inline constexpr int VK_LEFT = backend::key::Left;
inline constexpr int VK_UP = backend::key::Up;
inline constexpr int VK_RIGHT = backend::key::Right;
inline constexpr int VK_DOWN = backend::key::Down;
inline constexpr int VK_INSERT = backend::key::Insert;
inline constexpr int VK_DELETE = backend::key::Delete;
inline constexpr int VK_F1 = backend::key::F1;
inline constexpr int VK_F4 = backend::key::F4;
inline constexpr int VK_F10 = backend::key::F10;
inline constexpr int VK_F12 = backend::key::F12;
inline constexpr int VK_LSHIFT = backend::key::LeftShift;
inline constexpr int VK_RSHIFT = backend::key::RightShift;
inline constexpr int VK_LCONTROL = backend::key::LeftControl;
inline constexpr int VK_RCONTROL = backend::key::RightControl;
inline constexpr int VK_LMENU = backend::key::LeftMenu;
inline constexpr int VK_RMENU = backend::key::RightMenu;
///@}

/// Values in the parameters and results of WM_ACTIVATE, WM_SIZE, WM_SYSCOMMAND, WM_SETICON,
/// WM_NCHITTEST and WM_MOUSEACTIVATE.
///@{
inline constexpr WPARAM WA_INACTIVE = wnd::activation::Inactive;
inline constexpr WPARAM WA_ACTIVE = wnd::activation::Active;
inline constexpr WPARAM WA_CLICKACTIVE = wnd::activation::ClickActive;
inline constexpr WPARAM SIZE_RESTORED = wnd::size_kind::Restored;
inline constexpr WPARAM SIZE_MINIMIZED = wnd::size_kind::Minimized;
inline constexpr WPARAM SIZE_MAXIMIZED = wnd::size_kind::Maximized;
inline constexpr WPARAM SC_MINIMIZE = wnd::system_command::Minimize;
inline constexpr WPARAM SC_CLOSE = wnd::system_command::Close;
inline constexpr WPARAM SC_RESTORE = wnd::system_command::Restore;
inline constexpr WPARAM ICON_SMALL = 0;
inline constexpr WPARAM ICON_BIG = 1;
inline constexpr LRESULT HTCLIENT = 1;
inline constexpr LRESULT MA_ACTIVATE = 1;
inline constexpr LRESULT MA_NOACTIVATE = 3;
///@}

/// The TrackMouseEvent flags; TME_LEAVE, TME_CANCEL and TME_QUERY are supported, TME_HOVER and
/// TME_NONCLIENT are refused.
///@{
inline constexpr DWORD TME_HOVER = 0x00000001;
inline constexpr DWORD TME_LEAVE = 0x00000002;
inline constexpr DWORD TME_NONCLIENT = 0x00000010;
inline constexpr DWORD TME_QUERY = 0x40000000;
inline constexpr DWORD TME_CANCEL = 0x80000000;
inline constexpr DWORD HOVER_DEFAULT = 0xFFFFFFFF;
///@}

/// The UpdateLayeredWindow flags; ULW_ALPHA (with one constant alpha) and ULW_OPAQUE are
/// supported, ULW_COLORKEY is refused.
///@{
inline constexpr DWORD ULW_COLORKEY = 0x00000001;
inline constexpr DWORD ULW_ALPHA = 0x00000002;
inline constexpr DWORD ULW_OPAQUE = 0x00000004;
///@}

/// The MessageBoxA types and answers; only MB_OK boxes are shown, answered with IDOK, and
/// MB_ICONERROR (MB_ICONHAND, MB_ICONSTOP) shows the error icon.
///@{
inline constexpr UINT MB_OK = 0x00000000;
inline constexpr UINT MB_OKCANCEL = 0x00000001;
inline constexpr UINT MB_ICONHAND = 0x00000010;
inline constexpr UINT MB_ICONERROR = MB_ICONHAND;
inline constexpr UINT MB_ICONSTOP = MB_ICONHAND;
inline constexpr UINT MB_ICONQUESTION = 0x00000020;
inline constexpr UINT MB_ICONEXCLAMATION = 0x00000030;
inline constexpr UINT MB_ICONWARNING = MB_ICONEXCLAMATION;
inline constexpr UINT MB_ICONASTERISK = 0x00000040;
inline constexpr UINT MB_ICONINFORMATION = MB_ICONASTERISK;
inline constexpr UINT MB_APPLMODAL = 0x00000000;
inline constexpr UINT MB_SYSTEMMODAL = 0x00001000;
inline constexpr UINT MB_TASKMODAL = 0x00002000;
inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;
///@}

/// The GetSystemMetrics indexes, with the Windows numbers.
///@{
inline constexpr int SM_CXSCREEN = 0;
inline constexpr int SM_CYSCREEN = 1;
inline constexpr int SM_CXVSCROLL = 2;
inline constexpr int SM_CYHSCROLL = 3;
inline constexpr int SM_CYCAPTION = 4;
inline constexpr int SM_CXBORDER = 5;
inline constexpr int SM_CYBORDER = 6;
inline constexpr int SM_CXFIXEDFRAME = 7;
inline constexpr int SM_CYFIXEDFRAME = 8;
inline constexpr int SM_CXICON = 11;
inline constexpr int SM_CYICON = 12;
inline constexpr int SM_CXCURSOR = 13;
inline constexpr int SM_CYCURSOR = 14;
inline constexpr int SM_CYMENU = 15;
inline constexpr int SM_CXFRAME = 32;
inline constexpr int SM_CYFRAME = 33;
inline constexpr int SM_CXDOUBLECLK = 36;
inline constexpr int SM_CYDOUBLECLK = 37;
inline constexpr int SM_CXEDGE = 45;
inline constexpr int SM_CYEDGE = 46;
inline constexpr int SM_CXSMICON = 49;
inline constexpr int SM_CYSMICON = 50;
inline constexpr int SM_CXDRAG = 68;
inline constexpr int SM_CYDRAG = 69;
///@}

/// The GetSysColor indexes, each with a fixed colour of the classic palette.
///@{
inline constexpr int COLOR_SCROLLBAR = 0;
inline constexpr int COLOR_BACKGROUND = 1;
inline constexpr int COLOR_DESKTOP = COLOR_BACKGROUND;
inline constexpr int COLOR_ACTIVECAPTION = 2;
inline constexpr int COLOR_INACTIVECAPTION = 3;
inline constexpr int COLOR_MENU = 4;
inline constexpr int COLOR_WINDOW = 5;
inline constexpr int COLOR_WINDOWFRAME = 6;
inline constexpr int COLOR_MENUTEXT = 7;
inline constexpr int COLOR_WINDOWTEXT = 8;
inline constexpr int COLOR_CAPTIONTEXT = 9;
inline constexpr int COLOR_ACTIVEBORDER = 10;
inline constexpr int COLOR_INACTIVEBORDER = 11;
inline constexpr int COLOR_APPWORKSPACE = 12;
inline constexpr int COLOR_HIGHLIGHT = 13;
inline constexpr int COLOR_HIGHLIGHTTEXT = 14;
inline constexpr int COLOR_BTNFACE = 15;
inline constexpr int COLOR_3DFACE = COLOR_BTNFACE;
inline constexpr int COLOR_BTNSHADOW = 16;
inline constexpr int COLOR_3DSHADOW = COLOR_BTNSHADOW;
inline constexpr int COLOR_GRAYTEXT = 17;
inline constexpr int COLOR_BTNTEXT = 18;
inline constexpr int COLOR_INACTIVECAPTIONTEXT = 19;
inline constexpr int COLOR_BTNHIGHLIGHT = 20;
inline constexpr int COLOR_3DHIGHLIGHT = COLOR_BTNHIGHLIGHT;
inline constexpr int COLOR_3DHILIGHT = COLOR_BTNHIGHLIGHT;
inline constexpr int COLOR_BTNHILIGHT = COLOR_BTNHIGHLIGHT;
inline constexpr int COLOR_3DDKSHADOW = 21;
inline constexpr int COLOR_3DLIGHT = 22;
inline constexpr int COLOR_INFOTEXT = 23;
inline constexpr int COLOR_INFOBK = 24;
inline constexpr int COLOR_HOTLIGHT = 26;
inline constexpr int COLOR_GRADIENTACTIVECAPTION = 27;
inline constexpr int COLOR_GRADIENTINACTIVECAPTION = 28;
inline constexpr int COLOR_MENUHILIGHT = 29;
inline constexpr int COLOR_MENUBAR = 30;
///@}

/// The codes GetLastError gives after a failure, with the Windows numbers.
///@{
inline constexpr DWORD ERROR_SUCCESS = 0;
inline constexpr DWORD ERROR_INVALID_HANDLE = 6;
inline constexpr DWORD ERROR_NOT_ENOUGH_MEMORY = 8;
inline constexpr DWORD ERROR_NOT_READY = 21;
inline constexpr DWORD ERROR_NOT_SUPPORTED = 50;
inline constexpr DWORD ERROR_INVALID_PARAMETER = 87;
inline constexpr DWORD ERROR_INVALID_FLAGS = 1004;
inline constexpr DWORD ERROR_INVALID_WINDOW_HANDLE = 1400;
inline constexpr DWORD ERROR_TLW_WITH_WSCHILD = 1406;
inline constexpr DWORD ERROR_CANNOT_FIND_WND_CLASS = 1407;
inline constexpr DWORD ERROR_WINDOW_OF_OTHER_THREAD = 1408;
inline constexpr DWORD ERROR_CLASS_ALREADY_EXISTS = 1410;
inline constexpr DWORD ERROR_CLASS_DOES_NOT_EXIST = 1411;
inline constexpr DWORD ERROR_CLASS_HAS_WINDOWS = 1412;
inline constexpr DWORD ERROR_INVALID_INDEX = 1413;
inline constexpr DWORD ERROR_NO_SYSTEM_RESOURCES = 1450;
///@}

// Structures. Their sizes are what this compiler gives; where a caller sets a
// size field, the size the structure has on 32-bit Windows is accepted too.
/// A message as GetMessageA and PeekMessageA give it.
struct MSG {
    /// The window, the number, the two parameters, the time in milliseconds of the backend's clock,
    /// and the pointer's screen position when it was queued.
    ///@{
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    DWORD time;
    POINT pt;
    ///@}
};
/// A pointer to a message.
using LPMSG = MSG*;

/// A window class as RegisterClassExA takes it and GetClassInfoExA gives it.
struct WNDCLASSEXA {
    /// The fields with their Windows names; cbClsExtra and cbWndExtra must be 0, and lpszMenuName
    /// is kept but shows no menu.
    ///@{
    UINT cbSize;
    UINT style;
    WNDPROC lpfnWndProc;
    int cbClsExtra;
    int cbWndExtra;
    HINSTANCE hInstance;
    HICON hIcon;
    HCURSOR hCursor;
    HBRUSH hbrBackground;
    LPCSTR lpszMenuName;
    LPCSTR lpszClassName;
    HICON hIconSm;
    ///@}
};
/// The size WNDCLASSEXA has on 32-bit Windows, which cbSize may give too.
inline constexpr UINT kWndClassExASize32 = 48;

/// What WM_NCCREATE and WM_CREATE carry in lParam: the arguments CreateWindowExA was given.
struct CREATESTRUCTA {
    /// The creation parameter, instance, menu (a child's id), parent, size, position, styles, title
    /// and class name.
    ///@{
    LPVOID lpCreateParams;
    HINSTANCE hInstance;
    HMENU hMenu;
    HWND hwndParent;
    int cy;
    int cx;
    int y;
    int x;
    LONG style;
    LPCSTR lpszName;
    LPCSTR lpszClass;
    DWORD dwExStyle;
    ///@}
};
/// A pointer to creation data.
using LPCREATESTRUCTA = CREATESTRUCTA*;

/// What BeginPaint fills in for EndPaint.
struct PAINTSTRUCT {
    /// The device context, whether the background still needs erasing, the rectangle to paint, and
    /// fields Windows reserves.
    ///@{
    HDC hdc;
    BOOL fErase;
    RECT rcPaint;
    BOOL fRestore;
    BOOL fIncUpdate;
    BYTE rgbReserved[32];
    ///@}
};
/// A pointer to paint data.
using LPPAINTSTRUCT = PAINTSTRUCT*;

/// A request of TrackMouseEvent.
struct TRACKMOUSEEVENT {
    /// The structure's size, the TME_* flags, the window to track, and a hover time that is not
    /// used.
    ///@{
    DWORD cbSize;
    DWORD dwFlags;
    HWND hwndTrack;
    DWORD dwHoverTime;
    ///@}
};
/// A pointer to a tracking request.
using LPTRACKMOUSEEVENT = TRACKMOUSEEVENT*;
/// The size TRACKMOUSEEVENT has on 32-bit Windows, which cbSize may give too.
inline constexpr DWORD kTrackMouseEventSize32 = 16;

/// A window's place in the z-order, position and size, with SWP_* flags, as the Windows position
/// messages carry it.
struct WINDOWPOS {
    /// The window, the one it goes after, the position, the size and the flags.
    ///@{
    HWND hwnd;
    HWND hwndInsertAfter;
    int x;
    int y;
    int cx;
    int cy;
    UINT flags;
    ///@}
};

/// What CreateIconIndirect makes an icon from.
struct ICONINFO {
    /// Icon or cursor, the hot spot, a 1-bit mask (may be null) and the 32-bit colour bitmap.
    ///@{
    BOOL fIcon;
    DWORD xHotspot;
    DWORD yHotspot;
    HBITMAP hbmMask;
    HBITMAP hbmColor;
    ///@}
};

/// @name Window classes
///@{
/// Registers a window class and returns its atom; a cbSize that is neither this structure's nor
/// 32-bit Windows', a missing name, or extra class or window bytes are refused.
ATOM RegisterClassExA(const WNDCLASSEXA* windowClass);
/// Forgets a window class by name or atom; the instance is ignored, and a class that still has
/// windows is refused.
BOOL UnregisterClassA(LPCSTR className, HINSTANCE instance);
/// Fills in a registered class's WNDCLASSEXA, cbSize as the caller set it; the instance is ignored.
BOOL GetClassInfoExA(HINSTANCE instance, LPCSTR className, WNDCLASSEXA* windowClass);
/// Copies the window's class name into buffer, cut to fit, and returns its length.
int GetClassNameA(HWND window, LPSTR buffer, int bufferSize);
/// Reads GCLP_HICON, GCLP_HICONSM, GCLP_HCURSOR, GCLP_HBRBACKGROUND, GCLP_WNDPROC or GCL_STYLE of a
/// window's class; another index fails with ERROR_INVALID_INDEX.
ULONG_PTR GetClassLongPtrA(HWND window, int index);
/// Sets one of those fields but GCLP_WNDPROC and returns the old value; another index fails with
/// ERROR_INVALID_INDEX.
ULONG_PTR SetClassLongPtrA(HWND window, int index, LONG_PTR value);
///@}

/// @name Windows
/// Our top-level windows have no non-client area of their own (the window manager draws the frame),
/// so a window's rectangle is its client area in screen coordinates. Moving or sizing sends WM_MOVE
/// and WM_SIZE directly, without WM_WINDOWPOSCHANGING/WM_WINDOWPOSCHANGED. Only HWND_TOP is
/// accepted as a z-order position.
///@{
/// Creates a window of a registered class, with its creation messages; CW_USEDEFAULT centres a
/// top-level window, and a top-level window's menu is refused.
HWND CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y, int width,
    int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID parameter);
/// Destroys the window and its children.
BOOL DestroyWindow(HWND window);
/// Whether the handle is a live window; a stale handle is detected, never followed.
BOOL IsWindow(HWND window);
/// Shows, hides, restores or minimises the window and returns whether it was visible; the
/// maximising commands are refused.
BOOL ShowWindow(HWND window, int command);
/// Whether the window and every parent have WS_VISIBLE.
BOOL IsWindowVisible(HWND window);
/// Whether a top-level window is minimised; a child never is.
BOOL IsIconic(HWND window);
/// Enables or disables the window and returns whether it was disabled.
BOOL EnableWindow(HWND window, BOOL enable);
/// Whether the window lacks WS_DISABLED.
BOOL IsWindowEnabled(HWND window);
/// Moves, sizes, raises, shows, hides or activates the window as the SWP_* flags say; only HWND_TOP
/// is accepted as a place in the z-order.
BOOL SetWindowPos(HWND window, HWND insertAfter, int x, int y, int width, int height, UINT flags);
/// Moves and sizes the window; what needs painting is painted whatever repaint says.
BOOL MoveWindow(HWND window, int x, int y, int width, int height, BOOL repaint);
/// The window's rectangle in screen coordinates; a top-level window's is its client area, since the
/// window manager draws the frame.
BOOL GetWindowRect(HWND window, LPRECT rect);
/// The client area, its top-left corner at 0, 0.
BOOL GetClientRect(HWND window, LPRECT rect);
/// Converts a point of the client area to screen coordinates.
BOOL ClientToScreen(HWND window, LPPOINT point);
/// Converts a point of the screen to client coordinates.
BOOL ScreenToClient(HWND window, LPPOINT point);
/// Converts points from one window's client coordinates to another's (null: the screen) and returns
/// the offset, x in the low word and y in the high word.
int MapWindowPoints(HWND from, HWND to, LPPOINT points, UINT count);
/// Sets the window's text by sending WM_SETTEXT.
BOOL SetWindowTextA(HWND window, LPCSTR text);
/// Copies the window's text into buffer by sending WM_GETTEXT and returns its length; 0 without a
/// buffer.
int GetWindowTextA(HWND window, LPSTR buffer, int bufferSize);
/// The length of the window's text, by sending WM_GETTEXTLENGTH.
int GetWindowTextLengthA(HWND window);
/// A child's parent or a pop-up's owner; null for any other window.
HWND GetParent(HWND window);
/// Moves a child window into another parent and returns the old one.
HWND SetParent(HWND child, HWND newParent);
/// Whether window is a descendant of parent.
BOOL IsChild(HWND parent, HWND window);
/// The window in that GW_* relation to window, or null.
HWND GetWindow(HWND window, UINT relation);
/// The parent (GA_PARENT), the top-level window (GA_ROOT) or the end of its owners (GA_ROOTOWNER).
HWND GetAncestor(HWND window, UINT kind);
/// Reads GWLP_WNDPROC, GWLP_HINSTANCE, GWLP_HWNDPARENT, GWLP_ID, GWL_STYLE, GWL_EXSTYLE or
/// GWLP_USERDATA; another index fails with ERROR_INVALID_INDEX.
LONG_PTR GetWindowLongPtrA(HWND window, int index);
/// Sets one of those fields but GWLP_HWNDPARENT and returns the old value; a null window procedure
/// is refused, as is another index.
LONG_PTR SetWindowLongPtrA(HWND window, int index, LONG_PTR value);
/// GetWindowLongPtrA, cut to 32 bits.
LONG GetWindowLongA(HWND window, int index);
/// SetWindowLongPtrA with a 32-bit value, styles taken as unsigned.
LONG SetWindowLongA(HWND window, int index, LONG value);
/// The default handling: WM_PAINT validates, WM_ERASEBKGND fills with the class background,
/// WM_SETICON and WM_GETICON keep a top-level window's icons, and the window layer answers the
/// rest.
LRESULT DefWindowProcA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
/// Calls a window procedure with the message; a null procedure fails.
LRESULT CallWindowProcA(WNDPROC procedure, HWND window, UINT message, WPARAM wParam, LPARAM lParam);
/// The window at a point of the screen, or null.
HWND WindowFromPoint(POINT point);
///@}

/// @name Messages, the queue and timers
///@{
/// Calls the window's procedure at once and returns its result; 0 for a handle that is no window.
LRESULT SendMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
/// Queues the message for the window and returns at once.
BOOL PostMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
/// Returns -1 when it cannot wait (no backend), 0 for WM_QUIT, else nonzero.
/// Waits for the next message in the filter's range (synthesising WM_TIMER and WM_PAINT when the
/// queue is empty) and takes it.
BOOL GetMessageA(LPMSG message, HWND window, UINT filterMin, UINT filterMax);
/// Takes (PM_REMOVE) or looks at the next message in the filter's range without waiting; FALSE when
/// there is none, and PM_NOYIELD is ignored.
BOOL PeekMessageA(LPMSG message, HWND window, UINT filterMin, UINT filterMax, UINT removeOptions);
/// Makes no character messages, since nothing in the system reads them, and returns FALSE.
BOOL TranslateMessage(const MSG* message);
/// Hands a message to its window's procedure, or a WM_TIMER that names a timer procedure to that
/// procedure.
LRESULT DispatchMessageA(const MSG* message);
/// Posts WM_QUIT with the exit code, which ends the message loop.
void PostQuitMessage(int exitCode);
/// Waits until a message, an input event or a timer is due.
BOOL WaitMessage();
/// Starts a timer that brings WM_TIMER every elapse milliseconds of the backend's clock and returns
/// its id; 0 on failure.
UINT_PTR SetTimer(HWND window, UINT_PTR id, UINT elapse, TIMERPROC procedure);
/// Stops a timer; FALSE for one that is not running.
BOOL KillTimer(HWND window, UINT_PTR id);
/// Milliseconds of the backend's monotonic clock.
DWORD GetTickCount();
///@}

/// @name Input state
///@{
/// Gives the window the keyboard focus and returns the window that had it.
HWND SetFocus(HWND window);
/// The window with the keyboard focus, or null.
HWND GetFocus();
/// The active top-level window, or null.
HWND GetActiveWindow();
/// Activates a top-level window and returns the one that was active.
HWND SetActiveWindow(HWND window);
/// Activates the window: with one program, the foreground window is the active one.
BOOL SetForegroundWindow(HWND window);
/// The active window.
HWND GetForegroundWindow();
/// Sends the pointer's messages to the window, outside it too, until ReleaseCapture; returns the
/// window that had the capture.
HWND SetCapture(HWND window);
/// Ends the pointer capture.
BOOL ReleaseCapture();
/// The window that holds the pointer capture, or null.
HWND GetCapture();
/// Milliseconds within which a second press makes a double click.
UINT GetDoubleClickTime();
/// A key's state as of the message being handled: the high bit while down, the low bit while
/// toggled on.
SHORT GetKeyState(int virtualKey);
/// Whether a key is down now, in the high bit.
SHORT GetAsyncKeyState(int virtualKey);
/// The pointer's position on the screen; fails without a backend.
BOOL GetCursorPos(LPPOINT point);
/// Asks for WM_MOUSELEAVE when the pointer leaves the window (TME_LEAVE, with TME_CANCEL and
/// TME_QUERY); hover and non-client tracking are refused with ERROR_INVALID_FLAGS.
BOOL TrackMouseEvent(LPTRACKMOUSEEVENT request);
/// TrackMouseEvent by the name the common controls give it.
BOOL _TrackMouseEvent(LPTRACKMOUSEEVENT request);
///@}

/// @name Painting
///@{
/// A device context on the window's part of its top-level back buffer, clipped to the window, or
/// for a null window one that only measures text; ReleaseDC gives it back.
HDC GetDC(HWND window);
/// Gives back a device context from GetDC; 0 for one that is not.
int ReleaseDC(HWND window, HDC dc);
/// Takes the window's update region and returns a device context clipped to it, sending
/// WM_ERASEBKGND first when an erase is due.
HDC BeginPaint(HWND window, LPPAINTSTRUCT paint);
/// Gives back BeginPaint's device context.
BOOL EndPaint(HWND window, const PAINTSTRUCT* paint);
/// Adds a rectangle (null: the client area) to the update region, with an erase if asked; a null
/// window means every window.
BOOL InvalidateRect(HWND window, const RECT* rect, BOOL erase);
/// Takes a rectangle (null: all of it) out of the update region.
BOOL ValidateRect(HWND window, const RECT* rect);
/// Paints what the window has to paint now, without waiting for the message loop.
BOOL UpdateWindow(HWND window);
/// The bounds of the update region, and whether there is one; erase is ignored.
BOOL GetUpdateRect(HWND window, LPRECT rect, BOOL erase);
///@}

/// Layered windows: only ULW_ALPHA with one constant alpha (AlphaFormat 0).
BOOL UpdateLayeredWindow(HWND window, HDC screenDC, POINT* position, SIZE* size, HDC sourceDC, POINT* sourcePoint,
    COLORREF colorKey, BLENDFUNCTION* blend, DWORD flags);

/// Icons: a 32-bit colour bitmap (with an optional mask) becomes an icon that
/// WM_SETICON or the class's hIcon shows in the frame.
HICON CreateIconIndirect(ICONINFO* info);
/// Releases an icon; fails for a handle that is no icon.
BOOL DestroyIcon(HICON icon);

/// A modal box with an icon, the text and an OK button, run by its own message loop.
/// Only MB_OK is accepted; MB_ICONERROR shows the error icon.
int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type);

/// @name The desktop's settings
///@{
/// The density of a screen at 100 %, and the one there is without a desktop.
inline constexpr UINT USER_DEFAULT_SCREEN_DPI = 96;
/// The SystemParametersInfoA action that asks whether the user wants animations.
inline constexpr UINT SPI_GETCLIENTAREAANIMATION = 0x1042;
/// The setting a WM_SETTINGCHANGE names when that answer changed; SystemParametersInfoA refuses to
/// set it.
inline constexpr UINT SPI_SETCLIENTAREAANIMATION = wnd::setting::ClientAreaAnimation;
/// The screen's dots per inch; one density serves every window.
UINT GetDpiForSystem();
/// The screen's density for a window; 0 for a handle that is no window.
UINT GetDpiForWindow(HWND window);
/// Only SPI_GETCLIENTAREAANIMATION: whether the user wants animations, as a
/// BOOL at parameter. Every other action fails.
BOOL SystemParametersInfoA(UINT action, UINT uiParam, LPVOID parameter, UINT winIni);
///@}

/// @name The system
///@{
/// The screen's size, the double-click area, and the classic look's fixed sizes for the other SM_*
/// indexes; 0 for any other index.
int GetSystemMetrics(int index);
/// The colour of a COLOR_* index, from a fixed classic palette; 0 for an index out of range.
DWORD GetSysColor(int index);
/// The code of the last failure of this API (an ERROR_* value).
DWORD GetLastError();
/// Sets that code, with no text for win32::LastErrorText.
void SetLastError(DWORD error);
///@}
