// SPDX-License-Identifier: MIT

// How the class library's controls describe themselves to assistive
// technology, and how a windowed control answers the window system's
// questions about that.

#include "platform/win32/OleAcc.h"
#include "vcl/Form.h"
#include "vcl/GroupBox.h"
#include "vcl/WinControl.h"

namespace vcl {

DWORD TControl::AccessibleRole() const
{
    return ROLE_SYSTEM_CLIENT;
}

std::string TControl::AccessibleName() const
{
    return {};
}

bool TControl::AccessibleNameIsLiteral() const
{
    return false;
}

DWORD TControl::AccessibleState() const
{
    DWORD state = 0;
    if (!Enabled())
        state |= STATE_SYSTEM_UNAVAILABLE;
    if (!Visible())
        state |= STATE_SYSTEM_INVISIBLE;
    if (const auto* windowed = dynamic_cast<const TWinControl*>(this); windowed && windowed->TabStop())
        state |= STATE_SYSTEM_FOCUSABLE;
    return state;
}

std::string TControl::AccessibleDefaultAction() const
{
    return {};
}

bool TControl::DoAccessibleDefaultAction()
{
    return false;
}

void TControl::AccessibleChanged(DWORD event) const
{
    // Only windows are objects of their own; without one there is nobody to tell.
    if (const auto* windowed = dynamic_cast<const TWinControl*>(this); windowed && windowed->HandleAllocated())
        NotifyWinEvent(event, windowed->WindowHandle(), OBJID_CLIENT, CHILDID_SELF);
}

void TWinControl::GetAccessibleDescription(TMessage& message)
{
    auto* description = reinterpret_cast<ACCDESCRIPTION*>(message.LParam);
    if (!description)
        return;
    description->Role = AccessibleRole();
    description->Name = AccessibleName();
    description->Prefixed = !AccessibleNameIsLiteral();
    description->State = AccessibleState();
    description->DefaultAction = AccessibleDefaultAction();
    description->Id = Name();
    if (TWinControl* parent = Parent()) {
        for (int i = 0; i < parent->ControlCount(); ++i) {
            if (parent->Controls(i) == this)
                description->Index = i;
        }
    }
    message.Result = 1;
}

std::string TCustomForm::AccessibleName() const
{
    return FCaption;
}

bool TCustomForm::AccessibleNameIsLiteral() const
{
    // The caption is a title, shown without prefix processing.
    return true;
}

DWORD TGroupBox::AccessibleRole() const
{
    return ROLE_SYSTEM_GROUPING;
}

std::string TGroupBox::AccessibleName() const
{
    return FCaption;
}

bool TGroupBox::AccessibleNameIsLiteral() const
{
    // The caption is drawn without prefix processing.
    return true;
}

} // namespace vcl
