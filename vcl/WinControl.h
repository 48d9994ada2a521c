// SPDX-License-Identifier: MIT

#pragma once

#include "platform/win32/Types.h"
#include "vcl/Brush.h"
#include "vcl/Control.h"

#include <memory>
#include <string>
#include <vector>

namespace vcl {

class TCustomForm;

// What CreateWnd hands to the window system: the window's class, styles,
// place and parent. Subclasses adjust it in CreateParams.
struct TCreateParams {
    std::string Caption;
    DWORD Style = 0;
    DWORD ExStyle = 0;
    int X = 0;
    int Y = 0;
    int Width = 0;
    int Height = 0;
    HWND WndParent = nullptr;
    UINT ClassStyle = 0;
    HBRUSH ClassBackground = nullptr;
    std::string WinClassName;
};

// A control with a window of its own, made on demand: it can hold child
// controls, take the keyboard focus and receive keys.
class TWinControl : public TControl {
public:
    explicit TWinControl(TComponent* owner);
    ~TWinControl() override;

    static const TClassInfo& StaticClassInfo();
    const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }

    // The window, created (with any missing parent window) when first asked
    // for. A child control without a parent raises EInvalidOperation
    // "Control '<name>' has no parent window".
    HWND Handle();
    HWND WindowHandle() const { return FHandle; }
    bool HandleAllocated() const { return FHandle != nullptr; }
    void HandleNeeded();
    // Destroys the window and makes a new one at once if the control is shown.
    void RecreateWnd();

    // The child controls: those without a window first, then the windowed
    // ones, each group in the order they were inserted.
    int ControlCount() const { return int(FControls.size() + FWinControls.size()); }
    TControl* Controls(int index) const;
    void InsertControl(TControl* control);
    void RemoveControl(TControl* control);
    bool ContainsControl(const TControl* control) const;

    bool TabStop() const { return FTabStop; }
    void SetTabStop(bool value);
    int TabOrder() const;
    void SetTabOrder(int value);
    bool UseDockManager() const { return FUseDockManager; }
    void SetUseDockManager(bool value) { FUseDockManager = value; }
    bool DockSite() const { return FDockSite; }
    void SetDockSite(bool value) { FDockSite = value; }

    virtual bool CanFocus() const;
    void SetFocus();
    bool Focused() const;
    // The windowed descendants in tab order, depth first.
    void GetTabOrderList(std::vector<TWinControl*>& list) const;
    TWinControl* FindNextControl(TWinControl* current, bool goForward, bool checkTabStop, bool checkParent) const;
    void SelectNext(TWinControl* current, bool goForward, bool checkTabStop);

    TBrush* Brush() const { return FBrush.get(); }
    bool IsShowing() const override;
    RECT ClientRect() const override;
    void SetBounds(int left, int top, int width, int height) override;
    // The control, then its children.
    void ChangeScale(int multiplier, int divisor) override;
    void Invalidate() override;
    void Update() override;
    // Invalidates part of the client area (used by child controls without a window).
    void InvalidateArea(const RECT& area);

    void Dispatch(TMessage& message) override;
    void DefaultHandler(TMessage& message) override;

    TNotifyEvent OnEnter;
    TNotifyEvent OnExit;
    TKeyEvent OnKeyDown;
    TKeyEvent OnKeyUp;
    // Stored but never fired (docking is not implemented).
    TNotifyEvent OnDockDrop, OnDockOver, OnGetSiteInfo, OnUnDock;

protected:
    virtual void CreateParams(TCreateParams& params);
    virtual void CreateWnd();
    virtual void CreateHandle();
    virtual void DestroyHandle();
    // Told when the window goes (WM_NCDESTROY), before the handle is forgotten.
    virtual void WindowDestroyed() { }
    // Makes or shows the window when the control becomes shown, and its children's.
    virtual void UpdateShowing();
    virtual void PaintWindow(HDC) { }

    void WndProc(TMessage& message) override;
    virtual void KeyDown(WORD& key, TShiftState shift);
    virtual void KeyUp(WORD& key, TShiftState shift);
    virtual void DoEnter();
    virtual void DoExit();
    void ColorChanged() override;
    void BoundsChanged() override;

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

// The window procedure of every window the class library makes: hands each
// message to the control the window belongs to.
LRESULT VclWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// The control a window belongs to, or null.
TWinControl* FindControl(HWND window);
// The form a control sits on, or null.
TCustomForm* GetParentForm(const TControl* control);

} // namespace vcl
