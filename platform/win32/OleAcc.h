// SPDX-License-Identifier: MIT

#pragma once

/// @file
/// The part of Windows' accessibility API (Active Accessibility) that the
/// class library uses to show its controls to assistive technology, with the
/// Windows names and values. On Windows a window answers WM_GETOBJECT with an
/// object whose methods give its role, name, state and default action; here,
/// without COM, lParam points to an ACCDESCRIPTION that the window procedure
/// fills in, returning 1. The default action arrives as BM_CLICK, as the
/// system's own button objects send it. NotifyWinEvent tells the system that
/// something an object says about itself changed.

#include "platform/win32/Types.h"
#include "platform/window/Accessible.h"
#include "platform/window/Messages.h"

/// Asks a window to describe itself to assistive technology: lParam points to the ACCDESCRIPTION to
/// fill in, and a window that does returns 1.
inline constexpr UINT WM_GETOBJECT = wnd::msg::GetObject;
/// Asks a window to carry out its default action, as a click would.
inline constexpr UINT BM_CLICK = wnd::msg::ButtonClick;

/// What a window says of itself in answer to WM_GETOBJECT: role, name, state and default action.
using ACCDESCRIPTION = wnd::AccessibleDescription;

/// The objects NotifyWinEvent accepts: a window, its client area, and the object itself rather than
/// a child.
///@{
inline constexpr LONG OBJID_WINDOW = 0;
inline constexpr LONG OBJID_CLIENT = -4;
inline constexpr LONG CHILDID_SELF = 0;
///@}

/// The roles a control can have: window, client area, grouping, check box and radio button.
///@{
inline constexpr DWORD ROLE_SYSTEM_WINDOW = wnd::accessible_role::Window;
inline constexpr DWORD ROLE_SYSTEM_CLIENT = wnd::accessible_role::Client;
inline constexpr DWORD ROLE_SYSTEM_GROUPING = wnd::accessible_role::Grouping;
inline constexpr DWORD ROLE_SYSTEM_CHECKBUTTON = wnd::accessible_role::CheckButton;
inline constexpr DWORD ROLE_SYSTEM_RADIOBUTTON = wnd::accessible_role::RadioButton;
///@}

/// The state flags a control can have: unavailable (disabled), checked, invisible and focusable.
///@{
inline constexpr DWORD STATE_SYSTEM_UNAVAILABLE = wnd::accessible_state::Unavailable;
inline constexpr DWORD STATE_SYSTEM_CHECKED = wnd::accessible_state::Checked;
inline constexpr DWORD STATE_SYSTEM_INVISIBLE = wnd::accessible_state::Invisible;
inline constexpr DWORD STATE_SYSTEM_FOCUSABLE = wnd::accessible_state::Focusable;
///@}

/// The changes NotifyWinEvent reports: the object's state, and its name.
///@{
inline constexpr DWORD EVENT_OBJECT_STATECHANGE = 0x800A;
inline constexpr DWORD EVENT_OBJECT_NAMECHANGE = 0x800C;
///@}

/// Accepts the events above for the client object of a window (OBJID_CLIENT
/// or OBJID_WINDOW, CHILDID_SELF) and ignores anything else, as Windows does
/// with events nobody listens to.
void NotifyWinEvent(DWORD event, HWND window, LONG objectId, LONG childId);
