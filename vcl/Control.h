// SPDX-License-Identifier: MIT

#pragma once

/// @file
/// Controls: the visual elements of a form.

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

/// Where a control docks in its parent; stored, but this library lays out no control by it.
enum class TAlign { alNone, alTop, alBottom, alLeft, alRight, alClient, alCustom };
/// An edge of the parent a control keeps its distance to; stored, not applied.
enum class TAnchorKind { akLeft, akTop, akRight, akBottom };
/// The edges a control is anchored to.
using TAnchors = TSet<TAnchorKind>;
/// The reading order of a control's text; stored, and text is always drawn left to right.
enum class TBiDiMode { bdLeftToRight, bdRightToLeft, bdRightToLeftNoAlign, bdRightToLeftReadingOnly };
/// Whether dragging a control drags or docks it; stored for drag and drop, which is not
/// implemented.
enum class TDragKind { dkDrag, dkDock };
/// Whether dragging starts by itself; stored for drag and drop, which is not implemented.
enum class TDragMode { dmManual, dmAutomatic };
/// Whether a control's help is found by keyword or by context number; stored, as there is no help
/// system.
enum class THelpType { htKeyword, htContext };
/// A pointer shape by number; stored, and the pointer keeps the desktop's shape.
using TCursor = int;
/// The window class's pointer shape.
inline constexpr TCursor crDefault = 0;
/// The shape shown while dragging.
inline constexpr TCursor crDrag = -12;

/// A trait of a control's class: it holds controls, captures the mouse on a left press, gets
/// clicks, paints all of itself, keeps its caption as its name, or gets double clicks.
enum class TControlStyleFlag {
    csAcceptsControls,
    csCaptureMouse,
    csClickEvents,
    csOpaque,
    csSetCaption,
    csDoubleClicks
};
/// The traits of a control's class.
using TControlStyle = TSet<TControlStyleFlag>;

/// A visual element inside a parent: position and size in the parent's client
/// area, visibility, colour, font, and the mouse handling every control shares.
class TControl : public TComponent {
public:
    /// Makes a visible, enabled control without a parent, taking colour and font from the parent it
    /// will get.
    explicit TControl(TComponent* owner);
    /// Takes the control out of its parent, then destroys it.
    ~TControl() override;

    /// The class information of this class, for the registry and the form reader.
    static const TClassInfo& StaticClassInfo();
    const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }

    /// The windowed control the control sits in, or null; setting it moves the control there, and
    /// the control itself as its parent raises EInvalidOperation.
    ///@{
    TWinControl* Parent() const { return FParent; }
    virtual void SetParent(TWinControl* parent);
    ///@}

    /// The control's position in its parent's client area, and its size, in pixels.
    ///@{
    int Left() const { return FLeft; }
    int Top() const { return FTop; }
    int Width() const { return FWidth; }
    int Height() const { return FHeight; }
    ///@}
    /// Changes one of the bounds, as SetBounds does.
    ///@{
    void SetLeft(int value) { SetBounds(value, FTop, FWidth, FHeight); }
    void SetTop(int value) { SetBounds(FLeft, value, FWidth, FHeight); }
    void SetWidth(int value) { SetBounds(FLeft, FTop, value, FHeight); }
    void SetHeight(int value) { SetBounds(FLeft, FTop, FWidth, value); }
    ///@}
    /// Moves and sizes the control within its constraints, repaints both places and fires OnResize
    /// when the size changed.
    virtual void SetBounds(int left, int top, int width, int height);
    /// Scales position, size and the control's own font by multiplier /
    /// divisor, as its form does for a screen of another density than the one
    /// it was made at (vcl/Scaling.cpp). A control with more to scale adds it.
    virtual void ChangeScale(int multiplier, int divisor);
    /// The control's rectangle in its parent's client area.
    RECT BoundsRect() const { return { FLeft, FTop, FLeft + FWidth, FTop + FHeight }; }
    /// The client area in the control's own coordinates.
    virtual RECT ClientRect() const { return { 0, 0, FWidth, FHeight }; }
    /// The client area's width and height.
    ///@{
    int ClientWidth() const;
    int ClientHeight() const;
    ///@}
    /// Sizes the control so that its client area gets that width or height.
    ///@{
    void SetClientWidth(int value);
    void SetClientHeight(int value);
    ///@}

    /// Whether the control is meant to be seen; it shows only while its parents are shown too.
    ///@{
    bool Visible() const { return FVisible; }
    void SetVisible(bool value);
    ///@}
    /// Makes the control visible.
    void Show() { SetVisible(true); }
    /// Makes the control invisible.
    void Hide() { SetVisible(false); }
    /// Whether the control reacts to the user; a change is sent as CM_ENABLEDCHANGED.
    ///@{
    bool Enabled() const { return FEnabled; }
    virtual void SetEnabled(bool value);
    ///@}

    /// The background colour; setting another one clears ParentColor.
    ///@{
    TColor Color() const { return FColor; }
    void SetColor(TColor value);
    ///@}
    /// Whether the control takes its parent's colour, now and when the parent's changes.
    ///@{
    bool ParentColor() const { return FParentColor; }
    void SetParentColor(bool value);
    ///@}
    /// The font the control's text is drawn in; setting it copies the font's attributes.
    ///@{
    TFont* Font() const { return FFont.get(); }
    void SetFont(const TFont* value) { FFont->Assign(value); }
    ///@}
    /// Whether the control takes its parent's font, now and when the parent's changes.
    ///@{
    bool ParentFont() const { return FParentFont; }
    void SetParentFont(bool value);
    ///@}

    /// Stored docking in the parent; not applied.
    ///@{
    TAlign Align() const { return FAlign; }
    void SetAlign(TAlign value) { FAlign = value; }
    ///@}
    /// Stored anchors; not applied.
    ///@{
    TAnchors Anchors() const { return FAnchors; }
    void SetAnchors(TAnchors value) { FAnchors = value; }
    ///@}
    /// Stored; no control of this library sizes itself to its content.
    ///@{
    bool AutoSize() const { return FAutoSize; }
    void SetAutoSize(bool value) { FAutoSize = value; }
    ///@}
    /// Stored reading order; not applied.
    ///@{
    TBiDiMode BiDiMode() const { return FBiDiMode; }
    void SetBiDiMode(TBiDiMode value) { FBiDiMode = value; }
    ///@}
    /// Stored; not applied.
    ///@{
    bool ParentBiDiMode() const { return FParentBiDiMode; }
    void SetParentBiDiMode(bool value) { FParentBiDiMode = value; }
    ///@}
    /// The limits SetBounds keeps the control's size within.
    ///@{
    TSizeConstraints* Constraints() const { return FConstraints.get(); }
    void SetConstraints(const TSizeConstraints* value) { FConstraints->Assign(value); }
    ///@}
    /// Stored pointer shape; not applied.
    ///@{
    TCursor Cursor() const { return FCursor; }
    void SetCursor(TCursor value) { FCursor = value; }
    ///@}
    /// Stored for drag and drop, which is not implemented.
    ///@{
    TCursor DragCursor() const { return FDragCursor; }
    void SetDragCursor(TCursor value) { FDragCursor = value; }
    TDragKind DragKind() const { return FDragKind; }
    void SetDragKind(TDragKind value) { FDragKind = value; }
    TDragMode DragMode() const { return FDragMode; }
    void SetDragMode(TDragMode value) { FDragMode = value; }
    ///@}
    /// Stored hint text and whether to show it; this library shows no hints.
    ///@{
    const std::string& Hint() const { return FHint; }
    void SetHint(const std::string& value) { FHint = value; }
    bool ShowHint() const { return FShowHint; }
    void SetShowHint(bool value);
    bool ParentShowHint() const { return FParentShowHint; }
    void SetParentShowHint(bool value);
    ///@}
    /// Stored help references; there is no help system.
    ///@{
    THelpType HelpType() const { return FHelpType; }
    void SetHelpType(THelpType value) { FHelpType = value; }
    const std::string& HelpKeyword() const { return FHelpKeyword; }
    void SetHelpKeyword(const std::string& value) { FHelpKeyword = value; }
    int HelpContext() const { return FHelpContext; }
    void SetHelpContext(int value) { FHelpContext = value; }
    ///@}
    /// A stored reference to a pop-up menu component, dropped when it goes; no menu is shown.
    ///@{
    TComponent* PopupMenu() const { return FPopupMenu; }
    void SetPopupMenu(TComponent* value);
    ///@}

    /// The traits of the control's class, which its constructor sets.
    ///@{
    TControlStyle ControlStyle() const { return FControlStyle; }
    void SetControlStyle(TControlStyle value) { FControlStyle = value; }
    ///@}

    /// Whether the control's window holds the pointer capture; a control
    /// without a window never does.
    bool MouseCapture() const;
    /// Takes or releases the pointer capture for the control's window.
    void SetMouseCapture(bool value);

    /// A point of the client area in screen coordinates.
    POINT ClientToScreen(POINT point) const;
    /// A point of the screen in client coordinates.
    POINT ScreenToClient(POINT point) const;
    /// Is the control shown, with every parent up to its form?
    virtual bool IsShowing() const;

    /// Sends a message straight to the control's WndProc and gives the result.
    LRESULT Perform(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
    /// The message entry point; WndProc and then Dispatch by default.
    std::function<void(TMessage&)> WindowProc;

    /// Marks the control's area of its parent's window for painting.
    virtual void Invalidate();
    /// Paints what is marked for painting in the parent's window now.
    virtual void Update();
    /// Invalidate, then Update.
    void Repaint();

    /// What the control is to assistive technology (screen readers), in the
    /// terms of the accessibility API: its role (ROLE_SYSTEM_*), its name
    /// (in the notation of captions, '&' marking the access key, unless
    /// AccessibleNameIsLiteral says it is shown as it stands), its state
    /// (STATE_SYSTEM_*), what its default action is called (empty: none) and
    /// the action itself. A control whose answers change calls
    /// AccessibleChanged with EVENT_OBJECT_STATECHANGE or _NAMECHANGE.
    virtual DWORD AccessibleRole() const;
    /// The control's name to assistive technology; empty by default.
    virtual std::string AccessibleName() const;
    /// Whether AccessibleName is shown as it stands, with no '&' marking an access key; false by
    /// default.
    virtual bool AccessibleNameIsLiteral() const;
    /// The control's state flags (STATE_SYSTEM_*) to assistive technology.
    virtual DWORD AccessibleState() const;
    /// The name of the control's default action, or empty for none.
    virtual std::string AccessibleDefaultAction() const;
    /// Carries out the default action; false when there is none.
    virtual bool DoAccessibleDefaultAction();
    /// Tells assistive technology that the control's answers changed (an EVENT_OBJECT_* value).
    void AccessibleChanged(DWORD event) const;

    /// Fired when the left button is pressed and released over the control, for a control with
    /// csClickEvents.
    TNotifyEvent OnClick;
    /// Fired at the second press of a left double click, for a control with csClickEvents.
    TNotifyEvent OnDblClick;
    /// Fired after the control's size changed.
    TNotifyEvent OnResize;
    /// Fired when a mouse button goes down over the control.
    TMouseEvent OnMouseDown;
    /// Fired when a mouse button comes up, over the control or while it holds the capture.
    TMouseEvent OnMouseUp;
    /// Fired when the pointer moves over the control or while it holds the capture.
    TMouseMoveEvent OnMouseMove;
    /// Stored but never fired: this library does not implement drag and drop,
    /// docking, pop-up menus or resize negotiation.
    ///@{
    TNotifyEvent OnCanResize, OnConstrainedResize, OnContextPopup, OnDragDrop, OnDragOver, OnEndDock, OnEndDrag,
        OnStartDock, OnStartDrag;
    ///@}

    /// Turns mouse messages into MouseDown, MouseUp, MouseMove, clicks and double clicks, and
    /// handles the parent's colour and font notices.
    void Dispatch(TMessage& message) override;

protected:
    /// The control's own message entry, which WindowProc calls; dispatches the message.
    virtual void WndProc(TMessage& message);
    /// Called when a mouse button goes down over the control; fires OnMouseDown.
    virtual void MouseDown(TMouseButton button, TShiftState shift, int x, int y);
    /// Called when a mouse button comes up; fires OnMouseUp.
    virtual void MouseUp(TMouseButton button, TShiftState shift, int x, int y);
    /// Called when the pointer moves over the control; fires OnMouseMove.
    virtual void MouseMove(TShiftState shift, int x, int y);
    /// Called for a click; fires OnClick.
    virtual void Click();
    /// Called for a double click; fires OnDblClick.
    virtual void DblClick();
    /// Called before Visible changes; does nothing by default.
    virtual void VisibleChanging() { }
    /// Called after the colour changed; repaints.
    virtual void ColorChanged() { Invalidate(); }
    /// Called after the font changed; repaints.
    virtual void FontChanged() { Invalidate(); }
    /// Called after the control moved or changed size; does nothing by default.
    virtual void BoundsChanged() { }
    /// Drops the reference to the pop-up menu when it goes.
    void Notification(TComponent* component, TOperation operation) override;
    /// Takes the bounds the window system gave a window, without moving it.
    void TakeWindowBounds(int left, int top, int width, int height);

    /// The height of the control's own font as the density scales it: by the
    /// text height in ChangeScale, and a form's by the density itself.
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

/// The modifier keys and buttons of a mouse message's MK_* flags.
TShiftState KeysToShiftState(WPARAM keys);
/// The modifier keys (Shift, Ctrl, Alt) held down now.
TShiftState KeyboardShiftState();

} // namespace vcl
