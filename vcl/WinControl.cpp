// SPDX-License-Identifier: MIT

#include "vcl/WinControl.h"

#include "platform/win32/Gdi.h"
#include "platform/win32/OleAcc.h"
#include "platform/win32/Platform.h"
#include "platform/win32/User.h"
#include "vcl/Exceptions.h"
#include "vcl/Form.h"
#include "vcl/Messages.h"
#include "vcl/TypeInfo.h"

#include <algorithm>

namespace vcl {

namespace {

// Ties each windowed control to a window of the system and keeps the two in step. A window is made
// only when a handle is needed or the control comes to be shown, parents before children, and it
// can be destroyed and made again while the object lives on. Messages enter through VclWindowProc,
// which finds the object in the window's user data and hands them to WindowProc; Dispatch then
// sorts them into painting, keys, focus and change notices. A parent keeps plain and windowed
// children in separate lists, and a third list holds the tab order. FShowing passes from parent to
// child and decides which windows are visible.
template <class T> void EraseFrom(std::vector<T*>& list, const TControl* control)
{
    auto found = std::find(list.begin(), list.end(), control);
    if (found != list.end())
        list.erase(found);
}

// The window classes this library has registered, so each is registered once.
bool EnsureWindowClass(const TCreateParams& params)
{
    // The window system is asked whether the class exists. The first registration under a name
    // fixes its style and background; later parameters with the same name change neither.
    WNDCLASSEXA existing {};
    existing.cbSize = sizeof(existing);
    if (GetClassInfoExA(nullptr, params.WinClassName.c_str(), &existing))
        return true;
    WNDCLASSEXA windowClass {};
    windowClass.cbSize = sizeof(windowClass);
    windowClass.style = params.ClassStyle;
    windowClass.lpfnWndProc = VclWindowProc;
    windowClass.hbrBackground = params.ClassBackground;
    windowClass.lpszMenuName = "";
    windowClass.lpszClassName = params.WinClassName.c_str();
    return RegisterClassExA(&windowClass) != 0;
}

} // namespace

// Messages that arrive before WM_NCCREATE, when the user data is still empty, go to the system's
// default handling, as do those after WM_NCDESTROY.
LRESULT VclWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto* control = reinterpret_cast<TWinControl*>(GetWindowLongPtrA(window, GWLP_USERDATA));
    if (!control && message == WM_NCCREATE) {
        // Bind the object before anything else reaches it, so that WM_CREATE
        // (and everything it triggers) already finds the window in place.
        const auto* create = reinterpret_cast<const CREATESTRUCTA*>(lParam);
        control = static_cast<TWinControl*>(create->lpCreateParams);
        if (control) {
            SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(control));
            control->FHandle = window;
        }
    }
    if (!control)
        return DefWindowProcA(window, message, wParam, lParam);
    TMessage m { message, wParam, lParam, 0 };
    control->WindowProc(m);
    // WM_NCDESTROY is the last message of a window, so the control handles it first and is unbound
    // afterwards.
    if (message == WM_NCDESTROY) {
        SetWindowLongPtrA(window, GWLP_USERDATA, 0);
        // The control is reset only if this is still its window. WindowDestroyed runs while
        // FHandle is still set.
        if (control->FHandle == window) {
            control->WindowDestroyed();
            control->FHandle = nullptr;
            control->FShowing = false;
        }
    }
    return m.Result;
}

TWinControl* FindControl(HWND window)
{
    if (!window)
        return nullptr;
    // Reads the pointer that VclWindowProc stored, so a window of this library gives null before
    // WM_NCCREATE and after WM_NCDESTROY.
    return reinterpret_cast<TWinControl*>(GetWindowLongPtrA(window, GWLP_USERDATA));
}

// Climbs to the topmost control and tests only that one; a chain whose root is not a form gives
// null, as does a null control.
TCustomForm* GetParentForm(const TControl* control)
{
    const TControl* top = control;
    while (top && top->Parent())
        top = top->Parent();
    return dynamic_cast<TCustomForm*>(const_cast<TControl*>(top));
}

TWinControl::TWinControl(TComponent* owner)
    : TControl(owner)
    , FBrush(std::make_unique<TBrush>())
{
    // The brush paints the background, so it starts with the control's colour; ColorChanged keeps
    // the two equal later.
    FBrush->SetColor(Color());
}

TWinControl::~TWinControl()
{
    // Leave the parent while still whole: the parent keeps windowed and plain
    // children apart and must see which kind is going. Leaving takes the
    // focus away and destroys the window.
    if (Parent())
        Parent()->RemoveControl(this);
    else if (FHandle)
        DestroyHandle();
    // A parent destroys its child controls, whoever owns them.
    while (!FControls.empty() || !FWinControls.empty()) {
        // Each child is taken out of the lists before it is deleted, so its own destructor finds
        // no parent and does not reach back into this half-destroyed one.
        TControl* child = !FControls.empty() ? FControls.back() : FWinControls.back();
        RemoveControl(child);
        delete child;
    }
}

const TClassInfo& TWinControl::StaticClassInfo()
{
    static const TClassInfo info = [] {
        using C = TWinControl;
        // The table is built once, on the first call. Its entries are declared, not added, so
        // FindProperty finds none of them until a descendant publishes it.
        TClassInfo i("TWinControl", &TControl::StaticClassInfo());
        // Declared for descendants to publish.
        i.Declare(prop::Integer<TWinControl>("TabOrder", &TWinControl::TabOrder, &TWinControl::SetTabOrder, -1));
        i.Declare(prop::Boolean<TWinControl>("TabStop", &TWinControl::TabStop, &TWinControl::SetTabStop, false));
        i.Declare(prop::Boolean<TWinControl>(
            "UseDockManager", &TWinControl::UseDockManager, &TWinControl::SetUseDockManager, false));
        i.Declare(prop::Boolean<TWinControl>("DockSite", &TWinControl::DockSite, &TWinControl::SetDockSite, false));
        i.Declare(prop::Event<C>("OnDockDrop", &C::OnDockDrop));
        i.Declare(prop::Event<C>("OnDockOver", &C::OnDockOver));
        i.Declare(prop::Event<C>("OnEnter", &C::OnEnter));
        i.Declare(prop::Event<C>("OnExit", &C::OnExit));
        i.Declare(prop::Event<C>("OnGetSiteInfo", &C::OnGetSiteInfo));
        i.Declare(prop::Event<C>("OnUnDock", &C::OnUnDock));
        return i;
    }();
    return info;
}

HWND TWinControl::Handle()
{
    HandleNeeded();
    return FHandle;
}

void TWinControl::HandleNeeded()
{
    if (FHandle)
        return;
    // CreateParams reads the parent's FHandle directly, so the parent's window must exist first.
    if (Parent())
        Parent()->HandleNeeded();
    CreateHandle();
}

// The window comes back at once only if the control should be showing; otherwise the next
// HandleNeeded makes it. Without a window there is nothing to do, as a later one takes the current
// settings anyway.
void TWinControl::RecreateWnd()
{
    if (!FHandle)
        return;
    DestroyHandle();
    UpdateShowing();
}

TControl* TWinControl::Controls(int index) const
{
    const auto plain = int(FControls.size());
    if (index < 0 || index >= ControlCount())
        throw EComponentError("List index out of bounds (" + std::to_string(index) + ")");
    // Plain children come first, then windowed ones: with two plain and one windowed child, index
    // 2 is FWinControls[0].
    return index < plain ? FControls[std::size_t(index)] : FWinControls[std::size_t(index - plain)];
}

void TWinControl::InsertControl(TControl* control)
{
    // The parent is set before anything else because UpdateShowing below reads it. The control is
    // not taken out of an earlier parent's lists here.
    control->FParent = this;
    if (auto* windowed = dynamic_cast<TWinControl*>(control)) {
        FWinControls.push_back(windowed);
        FTabList.push_back(windowed);
    } else {
        FControls.push_back(control);
    }
    if (control->ParentColor())
        control->Perform(CM_PARENTCOLORCHANGED);
    if (control->ParentFont())
        control->Perform(CM_PARENTFONTCHANGED);
    // Under a parent that is not showing, the child gets no window yet; the parent's own
    // UpdateShowing reaches it later.
    if (auto* windowed = dynamic_cast<TWinControl*>(control); windowed && FShowing)
        windowed->UpdateShowing();
    control->Invalidate();
}

void TWinControl::RemoveControl(TControl* control)
{
    if (control->FParent != this)
        return;
    if (auto* windowed = dynamic_cast<TWinControl*>(control)) {
        // The form gives up the focus on this control while its window still exists, and the
        // window goes before the lists and the parent pointer are changed.
        if (TCustomForm* form = GetParentForm(this))
            form->DefocusControl(windowed, true);
        if (windowed->FHandle)
            windowed->DestroyHandle();
        EraseFrom(FWinControls, control);
        EraseFrom(FTabList, control);
    } else {
        control->Invalidate();
        EraseFrom(FControls, control);
    }
    control->FParent = nullptr;
}

// A control counts as containing itself.
bool TWinControl::ContainsControl(const TControl* control) const
{
    for (const TControl* c = control; c; c = c->Parent()) {
        if (c == this)
            return true;
    }
    return false;
}

void TWinControl::SetTabStop(bool value)
{
    if (FTabStop == value)
        return;
    FTabStop = value;
    // Without a window the flag alone is enough, since CreateParams turns it into the style.
    if (FHandle) {
        LONG style = GetWindowLongA(FHandle, GWL_STYLE);
        style = value ? LONG(DWORD(style) | WS_TABSTOP) : LONG(DWORD(style) & ~WS_TABSTOP);
        SetWindowLongA(FHandle, GWL_STYLE, style);
    }
    Perform(CM_TABSTOPCHANGED);
}

// The order is not stored in the control but is its position in the parent's tab list; -1 means no
// parent or no place in that list.
int TWinControl::TabOrder() const
{
    if (!Parent())
        return -1;
    const auto& list = Parent()->FTabList;
    const auto found = std::find(list.begin(), list.end(), this);
    return found == list.end() ? -1 : int(found - list.begin());
}

void TWinControl::SetTabOrder(int value)
{
    UpdateTabOrder(value);
}

void TWinControl::UpdateTabOrder(int value)
{
    if (!Parent())
        return;
    auto& list = Parent()->FTabList;
    const int current = TabOrder();
    if (current < 0)
        return;
    const int count = int(list.size());
    // Any value out of range, negative ones included, means the last place.
    if (value < 0 || value >= count)
        value = count - 1;
    if (value == current)
        return;
    // The value is the final position, so no correction is needed after the erase: moving A to 2
    // in A, B, C, D leaves B, C, D and then gives B, C, A, D.
    list.erase(list.begin() + current);
    list.insert(list.begin() + value, this);
}

// The control and every parent up to and including the form must be visible and enabled; without a
// form the answer is no.
bool TWinControl::CanFocus() const
{
    const TCustomForm* form = GetParentForm(this);
    if (!form)
        return false;
    for (const TControl* c = this; c; c = c->Parent()) {
        if (!c->Visible() || !c->Enabled())
            return false;
        if (c == form)
            break;
    }
    return true;
}

// Under a form the request goes through the form, which keeps track of the focused control.
// Without one the window is made if needed and focused directly.
void TWinControl::SetFocus()
{
    if (TCustomForm* form = GetParentForm(this))
        form->FocusControl(this);
    else
        ::SetFocus(Handle());
}

bool TWinControl::Focused() const
{
    return FHandle && GetFocus() == FHandle;
}

// Each control is followed at once by its own descendants: A holding A1, then B, gives A, A1, B.
void TWinControl::GetTabOrderList(std::vector<TWinControl*>& list) const
{
    for (TWinControl* control : FTabList) {
        list.push_back(control);
        control->GetTabOrderList(list);
    }
}

TWinControl* TWinControl::FindNextControl(
    TWinControl* current, bool goForward, bool checkTabStop, bool checkParent) const
{
    std::vector<TWinControl*> list;
    GetTabOrderList(list);
    if (list.empty())
        return nullptr;
    const int count = int(list.size());
    auto found = std::find(list.begin(), list.end(), current);
    // An unknown or null current starts one step outside the range wanted: with three controls,
    // forward starts at 2 and tries 0 first, backward starts at 0 and tries 2 first.
    int start = found == list.end() ? (goForward ? count - 1 : 0) : int(found - list.begin());
    int i = start;
    do {
        // Adding count before the remainder keeps the index from going negative. The start itself
        // is tried last, so a current control that is the only match is returned.
        i = goForward ? (i + 1) % count : (i + count - 1) % count;
        TWinControl* candidate = list[std::size_t(i)];
        if (candidate->CanFocus() && (!checkTabStop || candidate->TabStop())
            && (!checkParent || candidate->Parent() == this))
            return candidate;
    } while (i != start);
    return nullptr;
}

void TWinControl::SelectNext(TWinControl* current, bool goForward, bool checkTabStop)
{
    // When tab stops are ignored, the search is limited to direct children of this control; with
    // tab stops it covers all descendants.
    if (TWinControl* next = FindNextControl(current, goForward, checkTabStop, !checkTabStop))
        next->SetFocus();
}

bool TWinControl::IsShowing() const
{
    return FShowing;
}

RECT TWinControl::ClientRect() const
{
    // Without a window the full size stands in for the client area; with one, the system's figure
    // leaves out any borders.
    RECT r { 0, 0, Width(), Height() };
    if (FHandle)
        GetClientRect(FHandle, &r);
    return r;
}

void TWinControl::SetBounds(int left, int top, int width, int height)
{
    // Compared before the base call, which may change the current bounds. The window is then given
    // the bounds as they read afterwards, without changing its stacking order or activating it.
    const bool changed = left != Left() || top != Top() || width != Width() || height != Height();
    TControl::SetBounds(left, top, width, height);
    if (changed && FHandle)
        SetWindowPos(FHandle, nullptr, Left(), Top(), Width(), Height(), SWP_NOZORDER | SWP_NOACTIVATE);
}

void TWinControl::Invalidate()
{
    if (FHandle)
        InvalidateRect(FHandle, nullptr, TRUE);
}

void TWinControl::Update()
{
    if (FHandle)
        UpdateWindow(FHandle);
}

void TWinControl::InvalidateArea(const RECT& area)
{
    if (FHandle)
        InvalidateRect(FHandle, &area, TRUE);
}

void TWinControl::Dispatch(TMessage& message)
{
    switch (message.Msg) {
    case WM_PAINT:
        PaintHandler(message);
        return;
    case WM_ERASEBKGND:
        EraseBackground(message);
        return;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
        // The system's default handling is skipped when a handler has used up the key by setting
        // it to 0.
        if (!DoKeyDown(message))
            DefaultHandler(message);
        return;
    case WM_KEYUP:
    case WM_SYSKEYUP:
        if (!DoKeyUp(message))
            DefaultHandler(message);
        return;
    case CN_KEYDOWN:
    case CN_SYSKEYDOWN:
        CNKeyDown(message);
        return;
    case CM_ENTER:
        DoEnter();
        return;
    case WM_GETOBJECT:
        GetAccessibleDescription(message);
        return;
    case BM_CLICK:
        DoAccessibleDefaultAction();
        return;
    case CM_EXIT:
        DoExit();
        return;
    case CM_VISIBLECHANGED:
        UpdateShowing();
        return;
    case CM_ENABLEDCHANGED:
        // A control without a window needs nothing here; CreateParams adds WS_DISABLED when the
        // window is made.
        if (FHandle)
            EnableWindow(FHandle, Enabled() ? TRUE : FALSE);
        return;
    case CM_COLORCHANGED:
        // The control's own change comes first, so that children which follow the parent's colour
        // find the new one.
        ColorChanged();
        for (TControl* child : FControls)
            child->Perform(CM_PARENTCOLORCHANGED);
        for (TWinControl* child : FWinControls)
            child->Perform(CM_PARENTCOLORCHANGED);
        return;
    case CM_FONTCHANGED:
        FontChanged();
        for (TControl* child : FControls)
            child->Perform(CM_PARENTFONTCHANGED);
        for (TWinControl* child : FWinControls)
            child->Perform(CM_PARENTFONTCHANGED);
        return;
    default:
        TControl::Dispatch(message);
    }
}

void TWinControl::DefaultHandler(TMessage& message)
{
    if (FHandle)
        message.Result = DefWindowProcA(FHandle, message.Msg, message.WParam, message.LParam);
}

void TWinControl::CreateParams(TCreateParams& params)
{
    params.Caption.clear();
    // WS_VISIBLE is left out on purpose: UpdateShowing shows the window, so it starts hidden.
    params.Style = WS_CHILD | WS_CLIPSIBLINGS;
    if (ControlStyle().Contains(TControlStyleFlag::csAcceptsControls))
        params.Style |= WS_CLIPCHILDREN;
    if (FTabStop)
        params.Style |= WS_TABSTOP;
    if (!Enabled())
        params.Style |= WS_DISABLED;
    params.ExStyle = 0;
    params.X = Left();
    params.Y = Top();
    params.Width = Width();
    params.Height = Height();
    params.WndParent = Parent() ? Parent()->FHandle : nullptr;
    params.ClassStyle = CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS;
    // The class has no background brush because EraseBackground fills the client area with the
    // control's own.
    params.ClassBackground = nullptr;
    // Each control class name gets a window class of its own.
    params.WinClassName = ClassName();
}

void TWinControl::CreateWnd()
{
    TCreateParams params;
    CreateParams(params);
    // Only a child window must have a parent; parameters without WS_CHILD may leave it null.
    if (!params.WndParent && (params.Style & WS_CHILD))
        throw EInvalidOperation(Format(message::ParentRequired, { Name() }));
    if (!EnsureWindowClass(params))
        throw EOutOfResources("Cannot register the window class " + params.WinClassName);
    // The last argument reaches VclWindowProc at WM_NCCREATE, which binds this object to the
    // window. Messages sent during creation therefore already find FHandle set.
    HWND window = CreateWindowExA(params.ExStyle, params.WinClassName.c_str(), params.Caption.c_str(), params.Style,
        params.X, params.Y, params.Width, params.Height, params.WndParent, nullptr, nullptr, this);
    if (!window)
        throw EOutOfResources("Error creating window: " + win32::LastErrorText());
    FHandle = window;
}

void TWinControl::CreateHandle()
{
    if (!FHandle)
        CreateWnd();
}

// The system destroys the child windows along with this one, and each child control forgets its
// handle at its own WM_NCDESTROY. The control objects remain and can get new windows later.
void TWinControl::DestroyHandle()
{
    if (!FHandle)
        return;
    HWND window = FHandle;
    DestroyWindow(window);
    // The window procedure forgets the handle at WM_NCDESTROY; a window that
    // was destroyed from outside may not have got that far.
    FHandle = nullptr;
    FShowing = false;
}

void TWinControl::UpdateShowing()
{
    // A control shows only while it is visible itself and its parent is showing, so without a
    // parent it is never shown here.
    const bool show = Visible() && Parent() && Parent()->FShowing;
    if (show) {
        HandleNeeded();
        if (!FShowing) {
            // Set before the loop over the children, since each child reads its parent's FShowing.
            // The loop runs even if this control was showing already, so children added or made
            // visible meanwhile catch up.
            FShowing = true;
            ShowWindow(FHandle, SW_SHOWNOACTIVATE);
        }
        for (TWinControl* child : FWinControls)
            child->UpdateShowing();
    } else if (FShowing) {
        // Cleared first for the same reason: the children then find their parent hidden and hide
        // as well. Their windows are kept for the next showing.
        FShowing = false;
        if (FHandle)
            ShowWindow(FHandle, SW_HIDE);
        for (TWinControl* child : FWinControls)
            child->UpdateShowing();
    }
}

void TWinControl::WndProc(TMessage& message)
{
    switch (message.Msg) {
    case WM_SETFOCUS:
        // The form learns which control has the focus before the control does.
        if (TCustomForm* form = GetParentForm(this); form && form != this) {
            // When the form refuses the focus change, the message ends here and the control never
            // handles it.
            if (!form->SetFocusedControl(this))
                return;
        }
        break;
    case WM_KILLFOCUS:
        break;
    default:
        break;
    }
    TControl::WndProc(message);
}

void TWinControl::KeyDown(WORD& key, TShiftState shift)
{
    if (OnKeyDown)
        OnKeyDown(this, key, shift);
}

void TWinControl::KeyUp(WORD& key, TShiftState shift)
{
    if (OnKeyUp)
        OnKeyUp(this, key, shift);
}

void TWinControl::DoEnter()
{
    if (OnEnter)
        OnEnter(this);
}

void TWinControl::DoExit()
{
    if (OnExit)
        OnExit(this);
}

void TWinControl::ColorChanged()
{
    // The brush is updated before the base class's handling, so anything that runs from there sees
    // the new background.
    FBrush->SetColor(Color());
    TControl::ColorChanged();
}

void TWinControl::BoundsChanged()
{
    TControl::BoundsChanged();
}

void TWinControl::PaintHandler(TMessage&)
{
    PAINTSTRUCT paint {};
    HDC dc = BeginPaint(FHandle, &paint);
    if (!dc)
        return;
    try {
        PaintWindow(dc);
    } catch (...) {
        // EndPaint must match a successful BeginPaint, so it is called on this path too before the
        // exception goes on.
        EndPaint(FHandle, &paint);
        throw;
    }
    EndPaint(FHandle, &paint);
}

void TWinControl::EraseBackground(TMessage& message)
{
    const auto dc = reinterpret_cast<HDC>(message.WParam);
    const RECT client = ClientRect();
    if (HBRUSH brush = FBrush->Handle())
        ::FillRect(dc, &client, brush);
    // A result of 1 tells the system that the background is done, even when there was no brush to
    // fill with.
    message.Result = 1;
}

bool TWinControl::DoKeyDown(TMessage& message)
{
    // The handler gets the key by reference and may set it to 0 to use it up, or to another key,
    // which counts as not handled; the message itself keeps the original key.
    WORD key = WORD(message.WParam);
    KeyDown(key, KeyboardShiftState());
    return key == 0;
}

bool TWinControl::DoKeyUp(TMessage& message)
{
    WORD key = WORD(message.WParam);
    KeyUp(key, KeyboardShiftState());
    return key == 0;
}

void TWinControl::CNKeyDown(TMessage& message)
{
    // Dialog keys move the focus before the control sees them, unless the
    // control asks for them (WM_GETDLGCODE).
    message.Result = 1;
    const WORD key = WORD(message.WParam);
    bool dialogKey = false;
    switch (key) {
    case VK_TAB:
    case VK_LEFT:
    case VK_RIGHT:
    case VK_UP:
    case VK_DOWN:
        dialogKey = true;
        break;
    default:
        break;
    }
    // A nonzero answer to CM_WANTSPECIALKEY keeps the key for the control. Otherwise the form is
    // offered it, and if the form takes it the result stays 1. A key outside the list above, such
    // as a letter, skips both and ends with 0.
    if (dialogKey && Perform(CM_WANTSPECIALKEY, key) == 0) {
        if (TCustomForm* form = GetParentForm(this); form && form->Perform(CM_DIALOGKEY, key, message.LParam) != 0)
            return;
    }
    message.Result = 0;
}

} // namespace vcl
