// SPDX-License-Identifier: MIT

#pragma once

#include "platform/win32/Types.h"
#include "vcl/Colors.h"
#include "vcl/Component.h"
#include "vcl/Events.h"
#include "vcl/Font.h"
#include "vcl/Scaling.h"
#include "vcl/Set.h"
#include "vcl/SizeConstraints.h"

#include <functional>
#include <memory>
#include <string>

namespace vcl {

class TWinControl;

enum class TAlign { alNone, alTop, alBottom, alLeft, alRight, alClient, alCustom };
enum class TAnchorKind { akLeft, akTop, akRight, akBottom };
using TAnchors = TSet<TAnchorKind>;
enum class TBiDiMode { bdLeftToRight, bdRightToLeft, bdRightToLeftNoAlign, bdRightToLeftReadingOnly };
enum class TDragKind { dkDrag, dkDock };
enum class TDragMode { dmManual, dmAutomatic };
enum class THelpType { htKeyword, htContext };
using TCursor = int;
inline constexpr TCursor crDefault = 0;
inline constexpr TCursor crDrag = -12;

enum class TControlStyleFlag {
    csAcceptsControls,
    csCaptureMouse,
    csClickEvents,
    csOpaque,
    csSetCaption,
    csDoubleClicks
};
using TControlStyle = TSet<TControlStyleFlag>;

// A visual element inside a parent: position and size in the parent's client
// area, visibility, colour, font, and the mouse handling every control shares.
class TControl : public TComponent {
public:
    explicit TControl(TComponent* owner);
    ~TControl() override;

    static const TClassInfo& StaticClassInfo();
    const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }

    TWinControl* Parent() const { return FParent; }
    virtual void SetParent(TWinControl* parent);

    int Left() const { return FLeft; }
    int Top() const { return FTop; }
    int Width() const { return FWidth; }
    int Height() const { return FHeight; }
    void SetLeft(int value) { SetBounds(value, FTop, FWidth, FHeight); }
    void SetTop(int value) { SetBounds(FLeft, value, FWidth, FHeight); }
    void SetWidth(int value) { SetBounds(FLeft, FTop, value, FHeight); }
    void SetHeight(int value) { SetBounds(FLeft, FTop, FWidth, value); }
    virtual void SetBounds(int left, int top, int width, int height);
    // Scales position, size and the control's own font by multiplier /
    // divisor, as its form does for a screen of another density than the one
    // it was made at (vcl/Scaling.cpp). A control with more to scale adds it.
    virtual void ChangeScale(int multiplier, int divisor);
    RECT BoundsRect() const { return { FLeft, FTop, FLeft + FWidth, FTop + FHeight }; }
    virtual RECT ClientRect() const { return { 0, 0, FWidth, FHeight }; }
    int ClientWidth() const;
    int ClientHeight() const;
    void SetClientWidth(int value);
    void SetClientHeight(int value);

    bool Visible() const { return FVisible; }
    void SetVisible(bool value);
    void Show() { SetVisible(true); }
    void Hide() { SetVisible(false); }
    bool Enabled() const { return FEnabled; }
    virtual void SetEnabled(bool value);

    TColor Color() const { return FColor; }
    void SetColor(TColor value);
    bool ParentColor() const { return FParentColor; }
    void SetParentColor(bool value);
    TFont* Font() const { return FFont.get(); }
    void SetFont(const TFont* value) { FFont->Assign(value); }
    bool ParentFont() const { return FParentFont; }
    void SetParentFont(bool value);

    TAlign Align() const { return FAlign; }
    void SetAlign(TAlign value) { FAlign = value; }
    TAnchors Anchors() const { return FAnchors; }
    void SetAnchors(TAnchors value) { FAnchors = value; }
    bool AutoSize() const { return FAutoSize; }
    void SetAutoSize(bool value) { FAutoSize = value; }
    TBiDiMode BiDiMode() const { return FBiDiMode; }
    void SetBiDiMode(TBiDiMode value) { FBiDiMode = value; }
    bool ParentBiDiMode() const { return FParentBiDiMode; }
    void SetParentBiDiMode(bool value) { FParentBiDiMode = value; }
    TSizeConstraints* Constraints() const { return FConstraints.get(); }
    void SetConstraints(const TSizeConstraints* value) { FConstraints->Assign(value); }
    TCursor Cursor() const { return FCursor; }
    void SetCursor(TCursor value) { FCursor = value; }
    TCursor DragCursor() const { return FDragCursor; }
    void SetDragCursor(TCursor value) { FDragCursor = value; }
    TDragKind DragKind() const { return FDragKind; }
    void SetDragKind(TDragKind value) { FDragKind = value; }
    TDragMode DragMode() const { return FDragMode; }
    void SetDragMode(TDragMode value) { FDragMode = value; }
    const std::string& Hint() const { return FHint; }
    void SetHint(const std::string& value) { FHint = value; }
    bool ShowHint() const { return FShowHint; }
    void SetShowHint(bool value);
    bool ParentShowHint() const { return FParentShowHint; }
    void SetParentShowHint(bool value);
    THelpType HelpType() const { return FHelpType; }
    void SetHelpType(THelpType value) { FHelpType = value; }
    const std::string& HelpKeyword() const { return FHelpKeyword; }
    void SetHelpKeyword(const std::string& value) { FHelpKeyword = value; }
    int HelpContext() const { return FHelpContext; }
    void SetHelpContext(int value) { FHelpContext = value; }
    TComponent* PopupMenu() const { return FPopupMenu; }
    void SetPopupMenu(TComponent* value);

    TControlStyle ControlStyle() const { return FControlStyle; }
    void SetControlStyle(TControlStyle value) { FControlStyle = value; }

    // Whether the control's window holds the pointer capture; a control
    // without a window never does.
    bool MouseCapture() const;
    void SetMouseCapture(bool value);

    POINT ClientToScreen(POINT point) const;
    POINT ScreenToClient(POINT point) const;
    // Is the control shown, with every parent up to its form?
    virtual bool IsShowing() const;

    // Sends a message straight to the control's WndProc and gives the result.
    LRESULT Perform(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
    // The message entry point; WndProc and then Dispatch by default.
    std::function<void(TMessage&)> WindowProc;

    virtual void Invalidate();
    virtual void Update();
    void Repaint();

    // What the control is to assistive technology (screen readers), in the
    // terms of the accessibility API: its role (ROLE_SYSTEM_*), its name
    // (in the notation of captions, '&' marking the access key, unless
    // AccessibleNameIsLiteral says it is shown as it stands), its state
    // (STATE_SYSTEM_*), what its default action is called (empty: none) and
    // the action itself. A control whose answers change calls
    // AccessibleChanged with EVENT_OBJECT_STATECHANGE or _NAMECHANGE.
    virtual DWORD AccessibleRole() const;
    virtual std::string AccessibleName() const;
    virtual bool AccessibleNameIsLiteral() const;
    virtual DWORD AccessibleState() const;
    virtual std::string AccessibleDefaultAction() const;
    virtual bool DoAccessibleDefaultAction();
    void AccessibleChanged(DWORD event) const;

    TNotifyEvent OnClick;
    TNotifyEvent OnDblClick;
    TNotifyEvent OnResize;
    TMouseEvent OnMouseDown;
    TMouseEvent OnMouseUp;
    TMouseMoveEvent OnMouseMove;
    // Stored but never fired: this library does not implement drag and drop,
    // docking, pop-up menus or resize negotiation.
    TNotifyEvent OnCanResize, OnConstrainedResize, OnContextPopup, OnDragDrop, OnDragOver, OnEndDock, OnEndDrag,
        OnStartDock, OnStartDrag;

    void Dispatch(TMessage& message) override;

protected:
    virtual void WndProc(TMessage& message);
    virtual void MouseDown(TMouseButton button, TShiftState shift, int x, int y);
    virtual void MouseUp(TMouseButton button, TShiftState shift, int x, int y);
    virtual void MouseMove(TShiftState shift, int x, int y);
    virtual void Click();
    virtual void DblClick();
    virtual void VisibleChanging() { }
    virtual void ColorChanged() { Invalidate(); }
    virtual void FontChanged() { Invalidate(); }
    virtual void BoundsChanged() { }
    void Notification(TComponent* component, TOperation operation) override;
    // Takes the bounds the window system gave a window, without moving it.
    void TakeWindowBounds(int left, int top, int width, int height);

    // The height of the control's own font as the density scales it: by the
    // text height in ChangeScale, and a form's by the density itself.
    TScaledLength FScaledFontHeight;

private:
    void HandleMouseButton(TMessage& message, TMouseButton button, bool down);
    void HandleDoubleClick(TMessage& message, TMouseButton button);
    void ParentColorChanged();
    void ParentFontChanged();
    void FontChangedInternal();

    TWinControl* FParent = nullptr;
    int FLeft = 0;
    int FTop = 0;
    int FWidth = 0;
    int FHeight = 0;
    // Where ChangeScale takes the bounds from, so that they come back whole
    // when the density does.
    TScaledLength FScaledLeft, FScaledTop, FScaledWidth, FScaledHeight;
    bool FVisible = true;
    bool FEnabled = true;
    TColor FColor = clWindow;
    bool FParentColor = true;
    std::unique_ptr<TFont> FFont;
    bool FParentFont = true;
    bool FUpdatingFont = false;
    TAlign FAlign = TAlign::alNone;
    TAnchors FAnchors { TAnchorKind::akLeft, TAnchorKind::akTop };
    bool FAutoSize = false;
    TBiDiMode FBiDiMode = TBiDiMode::bdLeftToRight;
    bool FParentBiDiMode = true;
    std::unique_ptr<TSizeConstraints> FConstraints;
    TCursor FCursor = crDefault;
    TCursor FDragCursor = crDrag;
    TDragKind FDragKind = TDragKind::dkDrag;
    TDragMode FDragMode = TDragMode::dmManual;
    std::string FHint;
    bool FShowHint = false;
    bool FParentShowHint = true;
    THelpType FHelpType = THelpType::htContext;
    std::string FHelpKeyword;
    int FHelpContext = 0;
    TComponent* FPopupMenu = nullptr;
    TControlStyle FControlStyle { TControlStyleFlag::csCaptureMouse, TControlStyleFlag::csClickEvents,
        TControlStyleFlag::csSetCaption, TControlStyleFlag::csDoubleClicks };
    bool FClicked = false;

    friend class TWinControl;
};

TShiftState KeysToShiftState(WPARAM keys);
TShiftState KeyboardShiftState();

} // namespace vcl
