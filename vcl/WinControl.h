// SPDX-License-Identifier: MIT

#pragma once

/// @file
/// Controls with a window of their own.

#include "platform/win32/Types.h"
#include "vcl/Brush.h"
#include "vcl/Control.h"

#include <memory>
#include <string>
#include <vector>

namespace vcl {

class TCustomForm;

/// What CreateWnd hands to the window system: the window's class, styles,
/// place and parent. Subclasses adjust it in CreateParams.
struct TCreateParams {
    /// The window's text.
    std::string Caption;
    /// The window styles (WS_*).
    DWORD Style = 0;
    /// The extended window styles (WS_EX_*).
    DWORD ExStyle = 0;
    /// The window's place and size, in its parent's client area or, for a top-level window, on the
    /// screen.
    ///@{
    int X = 0;
    int Y = 0;
    int Width = 0;
    int Height = 0;
    ///@}
    /// The parent window, or null for a top-level window.
    HWND WndParent = nullptr;
    /// The styles of the window class (CS_*).
    UINT ClassStyle = 0;
    /// The window class's background brush, or null.
    HBRUSH ClassBackground = nullptr;
    /// The name of the window class, registered with VclWindowProc when first used.
    std::string WinClassName;
};

/// A control with a window of its own, made on demand: it can hold child
/// controls, take the keyboard focus and receive keys.
class TWinControl : public TControl {
public:
    /// Makes the control; its window comes when first needed.
    explicit TWinControl(TComponent* owner);
    /// Leaves the parent, destroying the window, and destroys the child controls, whoever owns
    /// them.
    ~TWinControl() override;

    /// The class information of this class, for the registry and the form reader.
    static const TClassInfo& StaticClassInfo();
    const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }

    /// The window, created (with any missing parent window) when first asked
    /// for. A child control without a parent raises EInvalidOperation
    /// "Control '<name>' has no parent window".
    HWND Handle();
    /// The window, or null while it is not made; never makes it.
    HWND WindowHandle() const { return FHandle; }
    /// Whether the window is made.
    bool HandleAllocated() const { return FHandle != nullptr; }
    /// Makes the window, and its parents' first, if it is not made yet.
    void HandleNeeded();
    /// Destroys the window and makes a new one at once if the control is shown.
    void RecreateWnd();

    /// The child controls: those without a window first, then the windowed
    /// ones, each group in the order they were inserted.
    int ControlCount() const { return int(FControls.size() + FWinControls.size()); }
    /// The child control at index; an index out of range raises EComponentError.
    TControl* Controls(int index) const;
    /// Makes control a child of this one; SetParent calls it.
    void InsertControl(TControl* control);
    /// Takes control out of the children, moving the focus off it and destroying its window.
    void RemoveControl(TControl* control);
    /// Whether control is this control or one of its descendants.
    bool ContainsControl(const TControl* control) const;

    /// Whether Tab moves the focus to the control.
    ///@{
    bool TabStop() const { return FTabStop; }
    void SetTabStop(bool value);
    ///@}
    /// The control's place in its parent's tab order, from 0; -1 without a parent.
    ///@{
    int TabOrder() const;
    void SetTabOrder(int value);
    ///@}
    /// Stored for docking, which this library does not implement.
    ///@{
    bool UseDockManager() const { return FUseDockManager; }
    void SetUseDockManager(bool value) { FUseDockManager = value; }
    bool DockSite() const { return FDockSite; }
    void SetDockSite(bool value) { FDockSite = value; }
    ///@}

    /// Whether the control and every parent up to its form are visible and enabled; false off a
    /// form.
    virtual bool CanFocus() const;
    /// Gives the control the keyboard focus through its form; raises EInvalidOperation when it
    /// cannot take it.
    void SetFocus();
    /// Whether the control's window has the keyboard focus.
    bool Focused() const;
    /// The windowed descendants in tab order, depth first.
    void GetTabOrderList(std::vector<TWinControl*>& list) const;
    /// The descendant after (or before) current in tab order that can take the focus, or null.
    TWinControl* FindNextControl(TWinControl* current, bool goForward, bool checkTabStop, bool checkParent) const;
    /// Moves the focus to the descendant after (or before) current in tab order, as Tab and
    /// Shift+Tab do.
    void SelectNext(TWinControl* current, bool goForward, bool checkTabStop);

    /// The brush the window's background is erased with, in the control's colour.
    TBrush* Brush() const { return FBrush.get(); }
    /// Whether the control's window is shown, which needs every parent's to be.
    bool IsShowing() const override;
    /// The window's client rectangle, or the control's size while it has no window.
    RECT ClientRect() const override;
    /// Moves and sizes the control and its window.
    void SetBounds(int left, int top, int width, int height) override;
    /// The control, then its children.
    void ChangeScale(int multiplier, int divisor) override;
    /// Marks the whole window for painting, with its background erased.
    void Invalidate() override;
    /// Paints what is marked for painting now, without waiting for the message loop.
    void Update() override;
    /// Invalidates part of the client area (used by child controls without a window).
    void InvalidateArea(const RECT& area);

    /// Handles painting, keys, focus entering and leaving, accessibility requests and the class
    /// library's notices.
    void Dispatch(TMessage& message) override;
    /// Hands the message to DefWindowProcA when the control has a window.
    void DefaultHandler(TMessage& message) override;

    /// Fired when the focus comes to the control from another control of its form.
    TNotifyEvent OnEnter;
    /// Fired when the focus leaves the control for another control of its form.
    TNotifyEvent OnExit;
    /// Fired when a key goes down while the control has the focus.
    TKeyEvent OnKeyDown;
    /// Fired when a key comes up while the control has the focus.
    TKeyEvent OnKeyUp;
    /// Stored but never fired (docking is not implemented).
    ///@{
    TNotifyEvent OnDockDrop, OnDockOver, OnGetSiteInfo, OnUnDock;
    ///@}

protected:
    /// Fills in what CreateWnd hands to the window system: by default a child window at the
    /// control's bounds, in its parent's window.
    virtual void CreateParams(TCreateParams& params);
    /// Makes the window from CreateParams; raises EInvalidOperation without a parent window and
    /// EOutOfResources when the window system refuses.
    virtual void CreateWnd();
    /// Makes the window if there is none.
    virtual void CreateHandle();
    /// Destroys the window, if there is one.
    virtual void DestroyHandle();
    /// Told when the window goes (WM_NCDESTROY), before the handle is forgotten.
    virtual void WindowDestroyed() { }
    /// Makes or shows the window when the control becomes shown, and its children's.
    virtual void UpdateShowing();
    /// Paints the window on the paint request's device context; the base paints nothing.
    virtual void PaintWindow(HDC) { }

    /// Tells the form of focus changes, takes the capture on a press and reflects keys before
    /// dispatching.
    void WndProc(TMessage& message) override;
    /// Called when a key goes down; fires OnKeyDown.
    virtual void KeyDown(WORD& key, TShiftState shift);
    /// Called when a key comes up; fires OnKeyUp.
    virtual void KeyUp(WORD& key, TShiftState shift);
    /// Called when the focus comes to the control; fires OnEnter.
    virtual void DoEnter();
    /// Called when the focus leaves the control; fires OnExit.
    virtual void DoExit();
    /// Takes the new colour into Brush and repaints.
    void ColorChanged() override;
    /// Called after the control moved or changed size.
    void BoundsChanged() override;

    /// Whether the window is shown now, as UpdateShowing keeps it.
    bool FShowing = false;

private:
    friend LRESULT VclWindowProc(HWND, UINT, WPARAM, LPARAM);
    friend class TCustomForm;

    void PaintHandler(TMessage& message);
    void GetAccessibleDescription(TMessage& message);
    void EraseBackground(TMessage& message);
    bool DoKeyDown(TMessage& message);
    bool DoKeyUp(TMessage& message);
    void CNKeyDown(TMessage& message);
    void UpdateTabOrder(int value);

    HWND FHandle = nullptr;
    std::vector<TControl*> FControls;
    std::vector<TWinControl*> FWinControls;
    std::vector<TWinControl*> FTabList;
    bool FTabStop = false;
    bool FUseDockManager = false;
    bool FDockSite = false;
    std::unique_ptr<TBrush> FBrush;
};

/// The window procedure of every window the class library makes: hands each
/// message to the control the window belongs to.
LRESULT VclWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
/// The control a window belongs to, or null.
TWinControl* FindControl(HWND window);
/// The form a control sits on, or null.
TCustomForm* GetParentForm(const TControl* control);

} // namespace vcl
