// SPDX-License-Identifier: MIT

#include "platform/win32/OleAcc.h"

#include "platform/win32/UserInternal.h"

// Passes state and name changes of a window itself, never of a child element, to the current
// desktop, and drops them when there is none.
void NotifyWinEvent(DWORD event, HWND window, LONG objectId, LONG childId)
{
    if (event != EVENT_OBJECT_STATECHANGE && event != EVENT_OBJECT_NAMECHANGE)
        return;
    if ((objectId != OBJID_CLIENT && objectId != OBJID_WINDOW) || childId != CHILDID_SELF)
        return;
    if (wnd::Desktop* desktop = win32::CurrentDesktop())
        desktop->NoteAccessibleChange(win32::ToHandle(window));
}
