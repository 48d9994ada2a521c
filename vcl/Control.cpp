// SPDX-License-Identifier: MIT

#include "vcl/Control.h"

#include "platform/win32/User.h"
#include "vcl/Exceptions.h"
#include "vcl/Messages.h"
#include "vcl/TypeInfo.h"
#include "vcl/WinControl.h"

#include <algorithm>

namespace vcl {

namespace {

// Implements the behaviour shared by the visual elements of a form: bounds, visibility, colour and
// font taken from a parent, mouse handling, and the property table that describes them. Messages
// enter through WindowProc, which by default calls WndProc and then Dispatch; Dispatch turns mouse
// messages into virtual methods that fire the events. Setters for visibility, enabled state and
// colour store the value first and then announce it through Perform, so a replaced WindowProc sees
// the change too. Painting is passed to the parent, as is coordinate conversion for a control
// without a window handle. Nothing here assigns FParent: the friend class TWinControl maintains it
// when controls are inserted and removed.
const TEnumInfo& AlignInfo()
{
    // The names carry no numbers, so their position is the only link to the enumerators. Keep the
    // order of TAlign here, and likewise that of the matching enum in the tables below.
    static const TEnumInfo info { { "alNone", "alTop", "alBottom", "alLeft", "alRight", "alClient", "alCustom" } };
    return info;
}
const TEnumInfo& AnchorInfo()
{
    static const TEnumInfo info { { "akLeft", "akTop", "akRight", "akBottom" } };
    return info;
}
const TEnumInfo& BiDiModeInfo()
{
    static const TEnumInfo info { { "bdLeftToRight", "bdRightToLeft", "bdRightToLeftNoAlign",
        "bdRightToLeftReadingOnly" } };
    return info;
}
const TEnumInfo& DragKindInfo()
{
    static const TEnumInfo info { { "dkDrag", "dkDock" } };
    return info;
}
const TEnumInfo& DragModeInfo()
{
    static const TEnumInfo info { { "dmManual", "dmAutomatic" } };
    return info;
}
const TEnumInfo& HelpTypeInfo()
{
    static const TEnumInfo info { { "htKeyword", "htContext" } };
    return info;
}
const TIdentMap& CursorIdents()
{
    // Cursor numbers are negative and not in sequence, so names are paired with values instead of
    // listed by position. The value -22 appears under two names, crSize and crSizeAll.
    static const TIdentMap idents { { { "crDefault", 0 }, { "crNone", -1 }, { "crArrow", -2 }, { "crCross", -3 },
        { "crIBeam", -4 }, { "crSize", -22 }, { "crSizeNESW", -6 }, { "crSizeNS", -7 }, { "crSizeNWSE", -8 },
        { "crSizeWE", -9 }, { "crUpArrow", -10 }, { "crHourGlass", -11 }, { "crDrag", -12 }, { "crNoDrop", -13 },
        { "crHSplit", -14 }, { "crVSplit", -15 }, { "crMultiDrag", -16 }, { "crSQLWait", -17 }, { "crNo", -18 },
        { "crAppStart", -19 }, { "crHelp", -20 }, { "crHandPoint", -21 }, { "crSizeAll", -22 } } };
    return idents;
}

} // namespace

// Buttons, Shift and Ctrl come from the message's own flags, so they describe the moment of the
// mouse event. For example, MK_LBUTTON with MK_SHIFT (0x0005) gives ssLeft and ssShift.
TShiftState KeysToShiftState(WPARAM keys)
{
    TShiftState shift;
    if (keys & MK_SHIFT)
        shift.Include(TShiftStateFlag::ssShift);
    if (keys & MK_CONTROL)
        shift.Include(TShiftStateFlag::ssCtrl);
    if (keys & MK_LBUTTON)
        shift.Include(TShiftStateFlag::ssLeft);
    if (keys & MK_RBUTTON)
        shift.Include(TShiftStateFlag::ssRight);
    if (keys & MK_MBUTTON)
        shift.Include(TShiftStateFlag::ssMiddle);
    // Mouse messages have no MK_ flag for Alt, so it is read from the keyboard state. GetKeyState
    // sets the high bit for a held key, which makes the result negative.
    if (GetKeyState(VK_MENU) < 0)
        shift.Include(TShiftStateFlag::ssAlt);
    return shift;
}

// For callers without a mouse message's flags: the three modifiers are read from the keyboard
// state and no mouse button is reported.
TShiftState KeyboardShiftState()
{
    TShiftState shift;
    if (GetKeyState(VK_SHIFT) < 0)
        shift.Include(TShiftStateFlag::ssShift);
    if (GetKeyState(VK_CONTROL) < 0)
        shift.Include(TShiftStateFlag::ssCtrl);
    if (GetKeyState(VK_MENU) < 0)
        shift.Include(TShiftStateFlag::ssAlt);
    return shift;
}

TControl::TControl(TComponent* owner)
    : TComponent(owner)
    , FFont(std::make_unique<TFont>())
    , FConstraints(std::make_unique<TSizeConstraints>())
{
    // The lambda calls WndProc virtually when a message arrives, so overrides in descendants take
    // effect. It holds this, as the font callback does, so both are tied to this object's address.
    WindowProc = [this](TMessage& message) { WndProc(message); };
    FFont->OnChange = [this](TObject*) { FontChangedInternal(); };
}

TControl::~TControl()
{
    // By now the descendants' parts are destroyed, so a virtual call that RemoveControl makes on
    // this control reaches TControl's version, not an override.
    if (FParent)
        FParent->RemoveControl(this);
}

const TClassInfo& TControl::StaticClassInfo()
{
    // Built once, on first use, which also ensures that the parent class's information exists
    // before it is linked. The default values given to properties repeat the initial values of the
    // members in the header, such as clWindow for Color and true for ParentFont; change both
    // together.
    static const TClassInfo info = [] {
        using C = TControl;
        TClassInfo i("TControl", &TComponent::StaticClassInfo());
        i.Add(prop::Integer<C>("Left", &C::Left, &C::SetLeft));
        i.Add(prop::Integer<C>("Top", &C::Top, &C::SetTop));
        i.Add(prop::Integer<C>("Width", &C::Width, &C::SetWidth));
        i.Add(prop::Integer<C>("Height", &C::Height, &C::SetHeight));
        i.Add(prop::Integer<C>("Cursor", &C::Cursor, &C::SetCursor, crDefault, &CursorIdents()));
        i.Add(prop::String<C>("Hint", &C::Hint, &C::SetHint));
        i.Add(prop::Enumeration<C>("HelpType", HelpTypeInfo(), &C::HelpType, &C::SetHelpType, THelpType::htContext));
        i.Add(prop::String<C>("HelpKeyword", &C::HelpKeyword, &C::SetHelpKeyword));
        i.Add(prop::Integer<C>("HelpContext", &C::HelpContext, &C::SetHelpContext, 0));
        // Declared for descendants to publish.
        i.Declare(
            prop::Enumeration<TControl>("Align", AlignInfo(), &TControl::Align, &TControl::SetAlign, TAlign::alNone));
        i.Declare(prop::SetOf<TControl>("Anchors", AnchorInfo(), &TControl::Anchors, &TControl::SetAnchors,
            TAnchors { TAnchorKind::akLeft, TAnchorKind::akTop }.Bits()));
        i.Declare(prop::Boolean<TControl>("AutoSize", &TControl::AutoSize, &TControl::SetAutoSize, false));
        i.Declare(prop::Enumeration<TControl>("BiDiMode", BiDiModeInfo(), &TControl::BiDiMode, &TControl::SetBiDiMode));
        i.Declare(prop::Integer<TControl>("Color", &TControl::Color, &TControl::SetColor, clWindow, &ColorIdents()));
        i.Declare(
            prop::Owned<TControl, TSizeConstraints>("Constraints", &TControl::Constraints, &TControl::SetConstraints));
        i.Declare(prop::Integer<TControl>(
            "DragCursor", &TControl::DragCursor, &TControl::SetDragCursor, crDrag, &CursorIdents()));
        i.Declare(prop::Enumeration<TControl>(
            "DragKind", DragKindInfo(), &TControl::DragKind, &TControl::SetDragKind, TDragKind::dkDrag));
        i.Declare(prop::Enumeration<TControl>(
            "DragMode", DragModeInfo(), &TControl::DragMode, &TControl::SetDragMode, TDragMode::dmManual));
        i.Declare(prop::Owned<TControl, TFont>("Font", &TControl::Font, &TControl::SetFont));
        i.Declare(
            prop::Boolean<TControl>("ParentBiDiMode", &TControl::ParentBiDiMode, &TControl::SetParentBiDiMode, true));
        i.Declare(prop::Boolean<TControl>("ParentColor", &TControl::ParentColor, &TControl::SetParentColor, true));
        i.Declare(prop::Boolean<TControl>("ParentFont", &TControl::ParentFont, &TControl::SetParentFont, true));
        i.Declare(
            prop::Boolean<TControl>("ParentShowHint", &TControl::ParentShowHint, &TControl::SetParentShowHint, true));
        i.Declare(prop::Component<TControl>("PopupMenu", &TControl::PopupMenu, &TControl::SetPopupMenu));
        i.Declare(prop::Boolean<TControl>("ShowHint", &TControl::ShowHint, &TControl::SetShowHint));
        i.Declare(prop::Boolean<TControl>("Visible", &TControl::Visible, &TControl::SetVisible, true));
        i.Declare(prop::Boolean<TControl>("Enabled", &TControl::Enabled, &TControl::SetEnabled, true));
        i.Declare(prop::Event<C>("OnCanResize", &C::OnCanResize));
        i.Declare(prop::Event<C>("OnClick", &C::OnClick));
        i.Declare(prop::Event<C>("OnConstrainedResize", &C::OnConstrainedResize));
        i.Declare(prop::Event<C>("OnContextPopup", &C::OnContextPopup));
        i.Declare(prop::Event<C>("OnDblClick", &C::OnDblClick));
        i.Declare(prop::Event<C>("OnDragDrop", &C::OnDragDrop));
        i.Declare(prop::Event<C>("OnDragOver", &C::OnDragOver));
        i.Declare(prop::Event<C>("OnEndDock", &C::OnEndDock));
        i.Declare(prop::Event<C>("OnEndDrag", &C::OnEndDrag));
        i.Declare(prop::Event<C>("OnMouseMove", &C::OnMouseMove));
        i.Declare(prop::Event<C>("OnResize", &C::OnResize));
        i.Declare(prop::Event<C>("OnStartDock", &C::OnStartDock));
        i.Declare(prop::Event<C>("OnStartDrag", &C::OnStartDrag));
        return i;
    }();
    return info;
}

// Moving to another parent is a removal followed by an insertion, so the control is briefly
// without a parent. Null only removes it.
void TControl::SetParent(TWinControl* parent)
{
    if (FParent == parent)
        return;
    // Checked before the removal, so a refused call leaves the control where it was.
    if (parent == this)
        throw EInvalidOperation("A control cannot have itself as its parent");
    if (FParent)
        FParent->RemoveControl(this);
    if (parent)
        parent->InsertControl(this);
}

void TControl::SetBounds(int left, int top, int width, int height)
{
    // Constraining comes before the comparison, so a request that the limits turn back into the
    // present size counts as no change and neither repaints nor fires OnResize.
    width = FConstraints->ConstrainWidth(width);
    height = FConstraints->ConstrainHeight(height);
    if (left == FLeft && top == FTop && width == FWidth && height == FHeight)
        return;
    // Must be worked out before the members are overwritten. A pure move leaves it false and so
    // fires no OnResize.
    const bool resized = width != FWidth || height != FHeight;
    // Invalidate works from the stored bounds, so this call marks the old place and the one after
    // BoundsChanged marks the new. Without the first, the vacated area would keep its old picture.
    Invalidate();
    FLeft = left;
    FTop = top;
    FWidth = width;
    FHeight = height;
    BoundsChanged();
    Invalidate();
    if (resized && OnResize)
        OnResize(this);
}

int TControl::ClientWidth() const
{
    const RECT r = ClientRect();
    return r.right - r.left;
}

int TControl::ClientHeight() const
{
    const RECT r = ClientRect();
    return r.bottom - r.top;
}

void TControl::SetClientWidth(int value)
{
    // The difference between outer and client width is the frame, which is added to the wanted
    // value. With a width of 200 and a client width of 184, asking for 100 sets 100 + 16 = 116.
    // SetBounds may still constrain the result.
    SetWidth(value + (FWidth - ClientWidth()));
}

void TControl::SetClientHeight(int value)
{
    SetHeight(value + (FHeight - ClientHeight()));
}

void TControl::SetVisible(bool value)
{
    if (FVisible == value)
        return;
    // Runs while FVisible still has the old value. When hiding, this is the last point at which
    // Invalidate has an effect, because it ignores an invisible control.
    VisibleChanging();
    FVisible = value;
    Perform(CM_VISIBLECHANGED, value ? 1 : 0);
}

void TControl::SetEnabled(bool value)
{
    if (FEnabled == value)
        return;
    FEnabled = value;
    Perform(CM_ENABLEDCHANGED);
}

void TControl::SetColor(TColor value)
{
    // Like the classic library: assigning the colour it already has leaves
    // ParentColor alone.
    if (FColor == value)
        return;
    FColor = value;
    // Cleared before the notice goes out, so code that handles CM_COLORCHANGED already finds the
    // control with a colour of its own.
    FParentColor = false;
    Perform(CM_COLORCHANGED);
}

void TControl::SetParentColor(bool value)
{
    if (FParentColor == value)
        return;
    FParentColor = value;
    // Without a parent, or while properties are being read, only the flag is stored and the colour
    // stays as it is. Turning the flag off also keeps the present colour.
    if (value && FParent && !IsReading())
        ParentColorChanged();
}

void TControl::SetParentFont(bool value)
{
    if (FParentFont == value)
        return;
    FParentFont = value;
    if (value && FParent && !IsReading())
        ParentFontChanged();
}

void TControl::SetShowHint(bool value)
{
    // Unlike SetColor, this clears ParentShowHint even when the value is the one already held.
    FShowHint = value;
    FParentShowHint = false;
}

void TControl::SetParentShowHint(bool value)
{
    FParentShowHint = value;
}

void TControl::SetPopupMenu(TComponent* value)
{
    if (FPopupMenu == value)
        return;
    // The menu may be destroyed before the control, so the control asks to be told of it, and
    // Notification then clears the pointer. The old menu's request is withdrawn first.
    if (FPopupMenu)
        RemoveFreeNotification(FPopupMenu);
    FPopupMenu = value;
    if (value)
        FreeNotification(value);
}

POINT TControl::ClientToScreen(POINT point) const
{
    // A control with a window handle lets the system convert. Otherwise the control adds its own
    // position and asks its parent, up to the first one with a handle. At (10, 20) in a parent
    // whose client area starts at screen (300, 200), point (5, 5) becomes (15, 25) and then (315,
    // 225). With no parent left, the position itself counts as a screen position.
    if (const auto* self = dynamic_cast<const TWinControl*>(this); self && self->HandleAllocated()) {
        ::ClientToScreen(self->WindowHandle(), &point);
        return point;
    }
    if (FParent)
        return FParent->ClientToScreen({ point.x + FLeft, point.y + FTop });
    return { point.x + FLeft, point.y + FTop };
}

POINT TControl::ScreenToClient(POINT point) const
{
    // Finds where the client origin lies on the screen and subtracts it, so it stays the inverse
    // of ClientToScreen as long as that only shifts points. With the origin at (310, 220), screen
    // point (315, 225) gives (5, 5).
    const POINT origin = ClientToScreen({ 0, 0 });
    return { point.x - origin.x, point.y - origin.y };
}

bool TControl::IsShowing() const
{
    // A control without a parent counts as not shown, so the climb can only give true if an
    // ancestor overrides this method.
    return FVisible && FParent && FParent->IsShowing();
}

LRESULT TControl::Perform(UINT message, WPARAM wParam, LPARAM lParam)
{
    // The call is synchronous and bypasses the message queue. The result starts at 0, which is
    // what the caller gets if no handler sets one.
    TMessage m { message, wParam, lParam, 0 };
    WindowProc(m);
    return m.Result;
}

void TControl::Invalidate()
{
    if (FParent && FVisible && FWidth > 0 && FHeight > 0)
        FParent->InvalidateArea(BoundsRect());
}

void TControl::Update()
{
    if (FParent)
        FParent->Update();
}

void TControl::Repaint()
{
    Invalidate();
    Update();
}

void TControl::Dispatch(TMessage& message)
{
    switch (message.Msg) {
    case WM_LBUTTONDOWN:
        HandleMouseButton(message, TMouseButton::mbLeft, true);
        return;
    case WM_LBUTTONUP:
        HandleMouseButton(message, TMouseButton::mbLeft, false);
        return;
    case WM_RBUTTONDOWN:
        HandleMouseButton(message, TMouseButton::mbRight, true);
        return;
    case WM_RBUTTONUP:
        HandleMouseButton(message, TMouseButton::mbRight, false);
        return;
    case WM_MBUTTONDOWN:
        HandleMouseButton(message, TMouseButton::mbMiddle, true);
        return;
    case WM_MBUTTONUP:
        HandleMouseButton(message, TMouseButton::mbMiddle, false);
        return;
    case WM_LBUTTONDBLCLK:
        HandleDoubleClick(message, TMouseButton::mbLeft);
        return;
    case WM_RBUTTONDBLCLK:
        HandleDoubleClick(message, TMouseButton::mbRight);
        return;
    case WM_MBUTTONDBLCLK:
        HandleDoubleClick(message, TMouseButton::mbMiddle);
        return;
    case WM_MOUSEMOVE:
        // The coordinates are signed 16-bit values. While the control holds the capture, the
        // pointer may be left of or above it, which gives negative numbers that must not be read
        // as large positive ones.
        MouseMove(KeysToShiftState(message.WParam), GET_X_LPARAM(message.LParam), GET_Y_LPARAM(message.LParam));
        return;
    case CM_PARENTCOLORCHANGED:
        // A control with a colour of its own ignores the parent's change; the font case below
        // works the same way.
        if (FParentColor)
            ParentColorChanged();
        return;
    case CM_PARENTFONTCHANGED:
        if (FParentFont)
            ParentFontChanged();
        return;
    case CM_COLORCHANGED:
        ColorChanged();
        return;
    case CM_FONTCHANGED:
        FontChanged();
        return;
    default:
        TComponent::Dispatch(message);
    }
}

void TControl::WndProc(TMessage& message)
{
    Dispatch(message);
}

void TControl::MouseDown(TMouseButton button, TShiftState shift, int x, int y)
{
    if (OnMouseDown)
        OnMouseDown(this, button, shift, x, y);
}

void TControl::MouseUp(TMouseButton button, TShiftState shift, int x, int y)
{
    if (OnMouseUp)
        OnMouseUp(this, button, shift, x, y);
}

void TControl::MouseMove(TShiftState shift, int x, int y)
{
    if (OnMouseMove)
        OnMouseMove(this, shift, x, y);
}

void TControl::Click()
{
    if (OnClick)
        OnClick(this);
}

void TControl::DblClick()
{
    if (OnDblClick)
        OnDblClick(this);
}

bool TControl::MouseCapture() const
{
    const auto* self = dynamic_cast<const TWinControl*>(this);
    return self && self->HandleAllocated() && GetCapture() == self->WindowHandle();
}

void TControl::SetMouseCapture(bool value)
{
    // Only windowed controls receive the pointer here, so only they capture it.
    auto* self = dynamic_cast<TWinControl*>(this);
    // Without a window handle there is nothing to capture with, so the request is dropped
    // silently.
    if (!self || !self->HandleAllocated())
        return;
    // Taking the capture is unconditional, but releasing it first checks that this control holds
    // it, so that a capture held by another window is not ended.
    if (value)
        SetCapture(self->WindowHandle());
    else if (MouseCapture())
        ReleaseCapture();
}

void TControl::Notification(TComponent* component, TOperation operation)
{
    TComponent::Notification(component, operation);
    if (operation == TOperation::opRemove && component == FPopupMenu)
        FPopupMenu = nullptr;
}

void TControl::TakeWindowBounds(int left, int top, int width, int height)
{
    // Stores the values as they are, without constraints, repainting, BoundsChanged or OnResize,
    // unlike SetBounds. A caller that needs any of these must see to it itself.
    FLeft = left;
    FTop = top;
    FWidth = width;
    FHeight = height;
}

void TControl::HandleMouseButton(TMessage& message, TMouseButton button, bool down)
{
    const int x = GET_X_LPARAM(message.LParam);
    const int y = GET_Y_LPARAM(message.LParam);
    const TShiftState shift = KeysToShiftState(message.WParam);
    // A control that captures the mouse holds it from a left press to the
    // release, so that the release comes back to it wherever the pointer is
    // and, meanwhile, no other control hears of the pointer.
    const bool captures = button == TMouseButton::mbLeft && FControlStyle.Contains(TControlStyleFlag::csCaptureMouse);
    if (down) {
        if (captures)
            SetMouseCapture(true);
        // Remembers that the press began here; a release without such a press makes no click.
        if (button == TMouseButton::mbLeft)
            FClicked = FControlStyle.Contains(TControlStyleFlag::csClickEvents);
        MouseDown(button, shift, x, y);
        return;
    }
    // The capture is given up before Click and MouseUp run, so a handler that opens another window
    // or takes the capture itself is not disturbed by a later release.
    if (captures)
        SetMouseCapture(false);
    if (button == TMouseButton::mbLeft && FClicked) {
        // Cleared before Click, so messages handled inside the click handler cannot produce the
        // same click again, and a release outside the control also ends the press.
        FClicked = false;
        // With the capture, the release may arrive from outside the control, and then it is no
        // click. For a control of 80 by 25, (79, 24) clicks, while (80, 24) and (-3, 10) do not.
        if (x >= 0 && y >= 0 && x < FWidth && y < FHeight)
            Click();
    }
    // Comes after the click, so OnClick fires before OnMouseUp. The control is still used here, so
    // a click handler must not destroy it.
    MouseUp(button, shift, x, y);
}

// With the default style, a left double click runs MouseDown, Click, MouseUp, DblClick, MouseDown
// and MouseUp, in that order.
void TControl::HandleDoubleClick(TMessage& message, TMouseButton button)
{
    // The second press of a double click is still a press: it takes the
    // capture and reaches MouseDown, marked as double. The left button adds
    // OnDblClick before it; it makes no click of its own on the release.
    const int x = GET_X_LPARAM(message.LParam);
    const int y = GET_Y_LPARAM(message.LParam);
    TShiftState shift = KeysToShiftState(message.WParam);
    shift.Include(TShiftStateFlag::ssDouble);
    if (button == TMouseButton::mbLeft) {
        if (FControlStyle.Contains(TControlStyleFlag::csCaptureMouse))
            SetMouseCapture(true);
        FClicked = false;
        if (FControlStyle.Contains(TControlStyleFlag::csClickEvents))
            DblClick();
    }
    MouseDown(button, shift, x, y);
}

void TControl::ParentColorChanged()
{
    if (!FParent)
        return;
    const TColor color = FParent->Color();
    if (FColor != color) {
        // Written directly, because SetColor would clear FParentColor and cut the link to the
        // parent. The notice is still sent, so the control repaints as for any other colour
        // change.
        FColor = color;
        Perform(CM_COLORCHANGED);
    }
    FParentColor = true;
}

void TControl::ParentFontChanged()
{
    if (!FParent)
        return;
    // Assigning the font triggers its OnChange, which leads to FontChangedInternal. The flag tells
    // that method that the change comes from the parent, so ParentFont is not cleared.
    FUpdatingFont = true;
    FFont->Assign(FParent->Font());
    FUpdatingFont = false;
    FParentFont = true;
}

void TControl::FontChangedInternal()
{
    // A change made directly on the font object, such as to one attribute, also arrives here and
    // gives the control a font of its own. CM_FONTCHANGED is sent in either case.
    if (!FUpdatingFont)
        FParentFont = false;
    Perform(CM_FONTCHANGED);
}

} // namespace vcl
