// SPDX-License-Identifier: MIT

// How TNimboCheck shows itself to assistive technology.

#include "controls/NimboCheck.h"

namespace Nimbocheck {

using namespace vcl;

namespace {

// The lParam of a key message: one stroke; for the release also "was down"
// and "going up", as the window system gives them.
constexpr LPARAM kSpaceDownParameter = 0x00000001;
constexpr LPARAM kSpaceUpParameter = LPARAM(0xC0000001u);

} // namespace

DWORD TNimboCheck::AccessibleRole() const
{
    return FRadio ? ROLE_SYSTEM_RADIOBUTTON : ROLE_SYSTEM_CHECKBUTTON;
}

std::string TNimboCheck::AccessibleName() const
{
    // The caption is drawn with prefix processing, so it is already in the
    // notation the name asks for.
    return FCaption;
}

DWORD TNimboCheck::AccessibleState() const
{
    // The class library's enabled state of the control always stays true;
    // the control's own flag is the one that counts.
    DWORD state = TCustomControl::AccessibleState() & ~STATE_SYSTEM_UNAVAILABLE;
    if (!FEnabled)
        state |= STATE_SYSTEM_UNAVAILABLE;
    if (FChecked)
        state |= STATE_SYSTEM_CHECKED;
    return state;
}

std::string TNimboCheck::AccessibleDefaultAction() const
{
    return "click";
}

bool TNimboCheck::DoAccessibleDefaultAction()
{
    if (!FEnabled)
        return false;
    // Space acts on the focused control only; the focus moves first, as it
    // does for a click of the mouse.
    if (!Focused() && CanFocus())
        SetFocus();
    Perform(WM_KEYDOWN, VK_SPACE, kSpaceDownParameter);
    Perform(WM_KEYUP, VK_SPACE, kSpaceUpParameter);
    return true;
}

} // namespace Nimbocheck
