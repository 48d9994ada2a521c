// SPDX-License-Identifier: MIT

#include "vcl/Form.h"

#include "platform/win32/Gdi.h"
#include "platform/win32/Platform.h"
#include "platform/win32/Resources.h"
#include "platform/win32/Text.h"
#include "platform/win32/User.h"
#include "vcl/Application.h"
#include "vcl/Exceptions.h"
#include "vcl/Messages.h"
#include "vcl/Reader.h"
#include "vcl/ResourceStream.h"
#include "vcl/Screen.h"
#include "vcl/TypeInfo.h"

#include <algorithm>
#include <cctype>
#include <exception>

namespace vcl {

namespace {

// Runs a top-level window: it turns the border and position settings into window styles, shows and
// hides the window, and handles activation, closing and dialog keys. FActiveControl is the control
// that gets the focus whenever the form is active, while FFocusedControl is the one last reported
// as having it. While a description is read, client sizes wait in pending fields, which ScaleBy
// adjusts and Loaded applies. TForm adds the table of stored properties and reads its description
// from a resource named after its class.
const TEnumInfo& BorderIconInfo()
{
    static const TEnumInfo info { { "biSystemMenu", "biMinimize", "biMaximize", "biHelp" } };
    return info;
}
const TEnumInfo& BorderStyleInfo()
{
    static const TEnumInfo info { { "bsNone", "bsSingle", "bsSizeable", "bsDialog", "bsToolWindow", "bsSizeToolWin" } };
    return info;
}
const TEnumInfo& PositionInfo()
{
    static const TEnumInfo info { { "poDesigned", "poDefault", "poDefaultPosOnly", "poDefaultSizeOnly",
        "poScreenCenter", "poDesktopCenter", "poMainFormCenter", "poOwnerFormCenter" } };
    return info;
}

} // namespace

TCustomForm::TCustomForm(TComponent* owner)
    : TWinControl(owner)
{
    SetControlStyle(ControlStyle().Include(TControlStyleFlag::csAcceptsControls));
    // A new form starts hidden, until Show or a stored Visible property asks for it.
    SetVisible(false);
    SetColor(clBtnFace);
    SetParentFont(false);
    SetBounds(0, 0, 320, 240);
}

TCustomForm::~TCustomForm()
{
    if (OnDestroy && !FOldCreateOrder)
        OnDestroy(this);
}

void TCustomForm::DoCreate()
{
    if (!OnCreate)
        return;
    // An error while a form prepares itself is shown like any other, but the
    // form is made: the program goes on with what the handler did manage.
    try {
        OnCreate(this);
    } catch (...) {
        // Without an application object nothing can show the error, so it goes on to the caller.
        if (!Application)
            throw;
        Application->HandleException(std::current_exception());
    }
}

const TClassInfo& TCustomForm::StaticClassInfo()
{
    static const TClassInfo info("TCustomForm", &TWinControl::StaticClassInfo());
    return info;
}

void TCustomForm::SetCaption(const std::string& value)
{
    // Kept here as well as in the window, because CreateParams passes it to a window made later.
    FCaption = value;
    if (WindowHandle())
        SetWindowTextA(WindowHandle(), value.c_str());
}

void TCustomForm::SetBorderIcons(TBorderIcons value)
{
    if (FBorderIcons == value)
        return;
    FBorderIcons = value;
    // The icons take effect through the styles CreateParams builds, so an existing window has to
    // be made anew. During loading the value is only stored.
    if (!IsLoading())
        RecreateWnd();
}

void TCustomForm::SetBorderStyle(TFormBorderStyle value)
{
    if (FBorderStyle == value)
        return;
    FBorderStyle = value;
    if (!IsLoading())
        RecreateWnd();
}

void TCustomForm::SetClientWidthProperty(int value)
{
    // While the description is read the width only waits here. ScaleBy scales the waiting value
    // and Loaded applies it.
    if (IsReading())
        FPendingClientWidth = value;
    else
        SetClientWidth(value);
}

void TCustomForm::SetClientHeightProperty(int value)
{
    if (IsReading())
        FPendingClientHeight = value;
    else
        SetClientHeight(value);
}

void TCustomForm::SetActiveControl(TWinControl* control)
{
    if (FActiveControl == control)
        return;
    // Refuses the form itself, a control of another form and, once loading is over, a control that
    // cannot take the focus now. Null passes and clears the active control.
    if (control && (control == this || GetParentForm(control) != this || (!IsLoading() && !control->CanFocus())))
        throw EInvalidOperation(message::CannotFocus);
    FActiveControl = control;
    // On an inactive form the choice is only recorded; Activated moves the focus when the form's
    // turn comes.
    if (!IsLoading() && FActive)
        SetWindowFocus();
}

void TCustomForm::Show()
{
    SetVisible(true);
    // Asked for even if the form was visible already, so Show also brings it to the front.
    if (WindowHandle())
        SetForegroundWindow(WindowHandle());
}

void TCustomForm::Close()
{
    // OnCloseQuery can refuse before OnClose is asked, so an OnClose handler runs only for a close
    // that was allowed.
    bool canClose = true;
    if (OnCloseQuery)
        OnCloseQuery(this, canClose);
    if (!canClose)
        return;
    // A form without an OnClose handler is hidden. For the main form every answer but caNone ends
    // the application, caMinimize included.
    TCloseAction action = TCloseAction::caHide;
    if (OnClose)
        OnClose(this, action);
    if (action == TCloseAction::caNone)
        return;
    // Closing the main form ends the application; the form itself goes when the
    // application object is destroyed.
    if (Application && Application->MainForm() == this) {
        Application->Terminate();
        return;
    }
    // Without a window there is nothing to minimise, so that case ends in Hide as well.
    if (action == TCloseAction::caMinimize && WindowHandle())
        ShowWindow(WindowHandle(), SW_MINIMIZE);
    else
        Hide();
}

bool TCustomForm::SetFocusedControl(TWinControl* control)
{
    if (FFocusedControl == control)
        return true;
    TWinControl* previous = FFocusedControl;
    // Both fields change before any message goes out, so a handler of CM_EXIT or CM_ENTER already
    // finds the new state, and a nested call for the same control returns at the top.
    FFocusedControl = control;
    // When the form's own window gets the focus, FActiveControl stays, so that WM_SETFOCUS can
    // pass the focus on to it. A null control clears it.
    if (control != this)
        FActiveControl = control;
    if (previous && previous != this)
        previous->Perform(CM_EXIT);
    if (control && control != this)
        control->Perform(CM_ENTER);
    return true;
}

void TCustomForm::FocusControl(TWinControl* control)
{
    // On an inactive form SetActiveControl only records the control; bringing the window to the
    // front then activates it, and Activated sets the focus. The flag is read first because focus
    // changes may run handlers.
    const bool wasActive = FActive;
    SetActiveControl(control);
    if (!wasActive && WindowHandle())
        SetForegroundWindow(WindowHandle());
}

void TCustomForm::DefocusControl(TWinControl* control, bool removing)
{
    // FFocusedControl is cleared only when the control is being removed, FActiveControl in either
    // case. Both tests also cover a control nested inside this one. No CM_EXIT is sent.
    if (removing && control->ContainsControl(FFocusedControl))
        FFocusedControl = nullptr;
    if (control->ContainsControl(FActiveControl))
        FActiveControl = nullptr;
}

void TCustomForm::ScaleBy(int multiplier, int divisor)
{
    // Equal factors change nothing, and a zero divisor cannot be scaled by.
    if (multiplier == divisor || divisor == 0)
        return;
    for (int i = 0; i < ControlCount(); ++i)
        Controls(i)->ChangeScale(multiplier, divisor);
    // A pending width has not reached the window yet, so the waiting value is scaled; otherwise
    // Loaded would apply the unscaled one over the result.
    if (FPendingClientWidth >= 0)
        FPendingClientWidth = FScaledClientWidth.Scale(FPendingClientWidth, multiplier, divisor);
    else
        SetClientWidth(FScaledClientWidth.Scale(ClientWidth(), multiplier, divisor));
    if (FPendingClientHeight >= 0)
        FPendingClientHeight = FScaledClientHeight.Scale(FPendingClientHeight, multiplier, divisor);
    else
        SetClientHeight(FScaledClientHeight.Scale(ClientHeight(), multiplier, divisor));
}

int TCustomForm::ActualTextHeight()
{
    // A memory device context is enough to measure the font, so the form needs no window for this.
    // If any step fails, the stored FTextHeight is the answer.
    HDC dc = CreateCompatibleDC(nullptr);
    if (!dc)
        return FTextHeight;
    TEXTMETRICA metrics {};
    int height = FTextHeight;
    if (HFONT font = Font()->Handle()) {
        HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(font));
        if (GetTextMetricsA(dc, &metrics))
            height = metrics.tmHeight;
        // The earlier font goes back in before the context is deleted; the measured font still
        // belongs to the TFont.
        SelectObject(dc, old);
    }
    DeleteDC(dc);
    return height;
}

bool TCustomForm::IsShowing() const
{
    return FShowing;
}

void TCustomForm::Dispatch(TMessage& message)
{
    switch (message.Msg) {
    case WM_ACTIVATE:
        // Only the low word holds the activation state; the high word tells whether the window is
        // minimised.
        Activated(LOWORD(message.WParam) != WA_INACTIVE);
        return;
    case WM_SETFOCUS:
        // The form's own window never keeps the focus while a control can have it.
        if (FActiveControl && FActiveControl != this)
            SetWindowFocus();
        return;
    case WM_CLOSE:
        // Returning without the default handling matters: Windows would otherwise destroy the
        // window, whatever Close decided.
        Close();
        return;
    case WM_DESTROY:
        if (Application && Application->MainForm() == this)
            Application->Terminate();
        TWinControl::Dispatch(message);
        return;
    case CM_DIALOGKEY:
        message.Result = DialogKey(WORD(message.WParam)) ? 1 : 0;
        return;
    case WM_DPICHANGED:
        DpiChanged(message);
        return;
    default:
        TWinControl::Dispatch(message);
    }
}

void TCustomForm::CreateParams(TCreateParams& params)
{
    TWinControl::CreateParams(params);
    params.Caption = FCaption;
    // A form is a top-level window, so the parent chosen by the base is dropped.
    params.WndParent = nullptr;
    // Assigned rather than added to, so none of the base's style bits remain.
    params.Style = WS_CLIPCHILDREN | WS_CLIPSIBLINGS;
    switch (FBorderStyle) {
    case TFormBorderStyle::bsNone:
        params.Style |= WS_POPUP;
        break;
    case TFormBorderStyle::bsSingle:
    case TFormBorderStyle::bsToolWindow:
        params.Style |= WS_CAPTION | WS_BORDER;
        break;
    case TFormBorderStyle::bsSizeable:
    case TFormBorderStyle::bsSizeToolWin:
        params.Style |= WS_CAPTION | WS_THICKFRAME;
        break;
    case TFormBorderStyle::bsDialog:
        params.Style |= WS_POPUP | WS_CAPTION;
        params.ExStyle |= WS_EX_DLGMODALFRAME;
        break;
    }
    // Windows shows the minimise and maximise boxes only together with WS_SYSMENU, so leaving out
    // biSystemMenu takes them away too.
    if (FBorderStyle != TFormBorderStyle::bsNone && FBorderIcons.Contains(TBorderIcon::biSystemMenu)) {
        params.Style |= WS_SYSMENU;
        // These three styles never get the boxes: bsDialog with biMinimize and biMaximize set
        // still ends up with WS_SYSMENU alone.
        const bool iconsAllowed = FBorderStyle != TFormBorderStyle::bsDialog
            && FBorderStyle != TFormBorderStyle::bsToolWindow && FBorderStyle != TFormBorderStyle::bsSizeToolWin;
        if (iconsAllowed && FBorderIcons.Contains(TBorderIcon::biMinimize))
            params.Style |= WS_MINIMIZEBOX;
        if (iconsAllowed && FBorderIcons.Contains(TBorderIcon::biMaximize))
            params.Style |= WS_MAXIMIZEBOX;
    }
    if (FBorderStyle == TFormBorderStyle::bsToolWindow || FBorderStyle == TFormBorderStyle::bsSizeToolWin)
        params.ExStyle |= WS_EX_TOOLWINDOW;
    // Without this class style Windows sends no double-click messages.
    params.ClassStyle = CS_DBLCLKS;
    // Only the window system knows how large the frame around the client
    // area will be, so centring is left to it: it places the whole frame in
    // the middle of the screen when the window first shows.
    if (!FShownOnce && (FPosition == TPosition::poDesktopCenter || FPosition == TPosition::poScreenCenter)) {
        // A window made again after the form was shown skips this, so it is not moved back to the
        // default place.
        params.X = CW_USEDEFAULT;
        params.Y = CW_USEDEFAULT;
    }
}

void TCustomForm::CreateWnd()
{
    TWinControl::CreateWnd();
    // The system may have chosen the place itself, as it does for CW_USEDEFAULT, so the real
    // bounds are read back. Edges 100 and 420 give a width of 320.
    RECT placed {};
    if (GetWindowRect(WindowHandle(), &placed))
        TakeWindowBounds(placed.left, placed.top, placed.right - placed.left, placed.bottom - placed.top);
    // The icon belongs to the window, not the form, so each new window has to be given it again.
    if (Application && Application->IconHandle())
        SendMessageA(WindowHandle(), WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(Application->IconHandle()));
}

void TCustomForm::UpdateShowing()
{
    const bool show = Visible();
    if (show == FShowing)
        return;
    if (show) {
        // The window must be made while FShownOnce is still false, or CreateParams would skip the
        // centring of a first showing.
        HandleNeeded();
        FShownOnce = true;
        // Set before the children are updated, so a child that asks IsShowing gets true, and a
        // nested call returns at the top.
        FShowing = true;
        for (int i = 0; i < ControlCount(); ++i) {
            if (auto* child = dynamic_cast<TWinControl*>(Controls(i)))
                child->UpdateShowing();
        }
        // Shown after the child controls were updated and before OnShow, whose handler therefore
        // runs with the window already shown.
        ShowWindow(WindowHandle(), SW_SHOW);
        if (OnShow)
            OnShow(this);
    } else {
        // The handler runs before ShowWindow hides the window, while IsShowing still gives true.
        if (OnHide)
            OnHide(this);
        FShowing = false;
        if (WindowHandle())
            ShowWindow(WindowHandle(), SW_HIDE);
    }
}

void TCustomForm::Loaded()
{
    TWinControl::Loaded();
    if (FPendingClientWidth >= 0)
        SetClientWidth(FPendingClientWidth);
    if (FPendingClientHeight >= 0)
        SetClientHeight(FPendingClientHeight);
    // A value of -1 means nothing is pending; from here on ScaleBy works on the real client size.
    FPendingClientWidth = -1;
    FPendingClientHeight = -1;
}

void TCustomForm::PaintWindow(HDC)
{
}

void TCustomForm::SetWindowFocus()
{
    // Asking a control for its handle may make its window. The leading :: below picks the Windows
    // function, not a member of the same name.
    HWND target = FActiveControl ? FActiveControl->Handle() : WindowHandle();
    if (target)
        ::SetFocus(target);
}

void TCustomForm::Activated(bool active)
{
    FActive = active;
    if (active) {
        // If no control is found, FActiveControl stays null and the form's own window takes the
        // focus.
        if (!FActiveControl)
            FActiveControl = FindNextControl(nullptr, true, true, false);
        // The focus is placed before OnActivate, so a handler that picks another control has the
        // last word.
        SetWindowFocus();
        if (OnActivate)
            OnActivate(this);
    } else if (OnDeactivate) {
        OnDeactivate(this);
    }
}

bool TCustomForm::DialogKey(WORD key)
{
    // Returns true when the key was used for moving the focus; false leaves it to the sender of
    // CM_DIALOGKEY.
    const TShiftState shift = KeyboardShiftState();
    switch (key) {
    case VK_TAB:
        if (shift.Contains(TShiftStateFlag::ssCtrl) || shift.Contains(TShiftStateFlag::ssAlt))
            return false;
        // Shift turns the direction round. A null FActiveControl is passed on as the starting
        // point.
        SelectNext(FActiveControl, !shift.Contains(TShiftStateFlag::ssShift), true);
        return true;
    case VK_LEFT:
    case VK_UP:
    case VK_RIGHT:
    case VK_DOWN:
        if (FActiveControl && FActiveControl->Parent()) {
            // The parent of the active control is asked, not the form as for Tab. Right and Down
            // go forward, Left and Up go back.
            FActiveControl->Parent()->SelectNext(FActiveControl, key == VK_RIGHT || key == VK_DOWN, false);
            return true;
        }
        return false;
    default:
        return false;
    }
}

TForm::TForm(TComponent* owner)
    : TCustomForm(owner)
{
}

// The int is never read; it only tells this constructor from the other one. The maker in
// StaticClassInfo uses it, so forms made through the class information have FReadsDescription
// false.
TForm::TForm(TComponent* owner, int)
    : TCustomForm(owner)
    , FReadsDescription(false)
{
}

const TClassInfo& TForm::StaticClassInfo()
{
    static const TClassInfo info = [] {
        using C = TForm;
        TClassInfo i("TForm", &TCustomForm::StaticClassInfo(), [](TComponent* owner) { return new TForm(owner, 0); });
        i.Publish({ "Align", "AutoSize", "BiDiMode" });
        i.Add(prop::SetOf<C>("BorderIcons", BorderIconInfo(), &C::BorderIcons, &C::SetBorderIcons,
            TBorderIcons { TBorderIcon::biSystemMenu, TBorderIcon::biMinimize, TBorderIcon::biMaximize }.Bits()));
        i.Add(prop::Enumeration<C>(
            "BorderStyle", BorderStyleInfo(), &C::BorderStyle, &C::SetBorderStyle, TFormBorderStyle::bsSizeable));
        i.Add(prop::String<C>("Caption", &C::Caption, &C::SetCaption));
        // Reading gives the current client size, while writing goes through the setter that can
        // hold the value back until Loaded.
        i.Add(prop::Integer<C>("ClientHeight", &C::ClientHeight, &C::SetClientHeightProperty));
        i.Add(prop::Integer<C>("ClientWidth", &C::ClientWidth, &C::SetClientWidthProperty));
        i.Add(prop::Integer<C>("Color", &C::Color, &C::SetColor, clBtnFace, &ColorIdents()));
        i.Publish({ "Constraints", "Enabled", "Font" });
        i.Add(prop::Boolean<C>("OldCreateOrder", &C::OldCreateOrder, &C::SetOldCreateOrder));
        i.Publish({ "ParentFont" });
        i.Add(prop::Enumeration<C>("Position", PositionInfo(), &C::Position, &C::SetPosition, TPosition::poDesigned));
        i.Add(prop::Boolean<C>("Scaled", &C::Scaled, &C::SetScaled, true));
        i.Publish({ "ShowHint" });
        i.Add(prop::Boolean<C>("Visible", &C::Visible, &C::SetVisible, false));
        // A component that is no windowed control becomes null in the cast, which clears the
        // active control instead of raising an error.
        i.Add(prop::Component<C>("ActiveControl", &C::ActiveControl,
            [](C& c, TComponent* v) { c.SetActiveControl(dynamic_cast<TWinControl*>(v)); }));
        i.Add(prop::Event<C>("OnCreate", &C::OnCreate));
        i.Add(prop::Event<C>("OnDestroy", &C::OnDestroy));
        i.Add(prop::Event<C>("OnShow", &C::OnShow));
        i.Add(prop::Event<C>("OnHide", &C::OnHide));
        i.Add(prop::Event<C>("OnActivate", &C::OnActivate));
        i.Add(prop::Event<C>("OnDeactivate", &C::OnDeactivate));
        i.Add(prop::Integer<C>("PixelsPerInch", &C::PixelsPerInch, &C::SetPixelsPerInch));
        i.Add(prop::Integer<C>("TextHeight", &C::TextHeight, &C::SetTextHeight));
        return i;
    }();
    return info;
}

void TForm::ReadFromResource()
{
    // The name is that of the object's own class, so each derived form finds its own description:
    // TMainForm looks for TMAINFORM.
    std::string name = ClassName();
    // The parameter is an unsigned char because toupper is undefined for negative values other
    // than EOF.
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return char(std::toupper(c)); });
    TResourceStream stream(nullptr, name, RT_RCDATA);
    ReadComponentFromBinary(*this, stream.Data());
}

} // namespace vcl
