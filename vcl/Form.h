// SPDX-License-Identifier: MIT

#pragma once

/// @file
/// Forms: the top-level windows that hold controls.

#include "vcl/Set.h"
#include "vcl/WinControl.h"

#include <functional>
#include <optional>
#include <string>

namespace vcl {

/// A button of a form's frame.
enum class TBorderIcon { biSystemMenu, biMinimize, biMaximize, biHelp };
/// The buttons a form's frame offers.
using TBorderIcons = TSet<TBorderIcon>;
/// The kind of frame a form has, which says whether the user can resize it.
enum class TFormBorderStyle { bsNone, bsSingle, bsSizeable, bsDialog, bsToolWindow, bsSizeToolWin };
/// Where a form is placed when it is first shown; poScreenCenter and poDesktopCenter centre it, the
/// others keep its bounds.
enum class TPosition {
    poDesigned,
    poDefault,
    poDefaultPosOnly,
    poDefaultSizeOnly,
    poScreenCenter,
    poDesktopCenter,
    poMainFormCenter,
    poOwnerFormCenter
};
/// What closing a form does: nothing, hide it, hide it (caFree too: the owner frees it), or
/// minimise it.
enum class TCloseAction { caNone, caHide, caFree, caMinimize };
/// A handler told that the form closes, which may change what closing does.
using TCloseEvent = std::function<void(TObject* sender, TCloseAction& action)>;
/// A handler asked whether the form may close, which sets canClose to false to refuse.
using TCloseQueryEvent = std::function<void(TObject* sender, bool& canClose)>;

/// A top-level window that holds controls: its caption and frame, the
/// control with the focus, the dialog keys that move the focus, and scaling by
/// text height after it has been read from a stored description.
class TCustomForm : public TWinControl {
public:
    /// A hidden, sizeable form of 320 x 240 pixels in clBtnFace, with its own font.
    explicit TCustomForm(TComponent* owner);
    /// Fires OnDestroy (unless OldCreateOrder), then destroys the form and what it owns.
    ~TCustomForm() override;

    /// The class information of this class, for the registry and the form reader.
    static const TClassInfo& StaticClassInfo();
    const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }

    /// The window's title.
    ///@{
    const std::string& Caption() const { return FCaption; }
    void SetCaption(const std::string& value);
    ///@}
    /// The caption, to assistive technology.
    std::string AccessibleName() const override;
    /// True: a title has no access key.
    bool AccessibleNameIsLiteral() const override;
    /// The frame's buttons; a change after reading makes the window anew.
    ///@{
    TBorderIcons BorderIcons() const { return FBorderIcons; }
    void SetBorderIcons(TBorderIcons value);
    ///@}
    /// The kind of frame; a change after reading makes the window anew.
    ///@{
    TFormBorderStyle BorderStyle() const { return FBorderStyle; }
    void SetBorderStyle(TFormBorderStyle value);
    ///@}
    /// Where the form is placed when it is first shown.
    ///@{
    TPosition Position() const { return FPosition; }
    void SetPosition(TPosition value) { FPosition = value; }
    ///@}
    /// The density the form was designed at, which scaling starts from.
    ///@{
    int PixelsPerInch() const { return FPixelsPerInch; }
    void SetPixelsPerInch(int value) { FPixelsPerInch = value; }
    ///@}
    /// The text height of the form's font where it was designed, which scaling compares with
    /// ActualTextHeight.
    ///@{
    int TextHeight() const { return FTextHeight; }
    void SetTextHeight(int value) { FTextHeight = value; }
    ///@}
    /// Stored; when set, the destructor does not fire OnDestroy.
    ///@{
    bool OldCreateOrder() const { return FOldCreateOrder; }
    void SetOldCreateOrder(bool value) { FOldCreateOrder = value; }
    ///@}
    /// Whether reading the form scales it to this system's text height and density.
    ///@{
    bool Scaled() const { return FScaled; }
    void SetScaled(bool value) { FScaled = value; }
    ///@}
    /// While the form is read these are kept and applied after scaling.
    void SetClientWidthProperty(int value);
    /// Sets the client height, or keeps it until Loaded while the form is read.
    void SetClientHeightProperty(int value);

    /// The control that has, or will get, the focus when the form is active.
    TWinControl* ActiveControl() const { return FActiveControl; }
    /// Raises EInvalidOperation for a control that cannot take the focus.
    void SetActiveControl(TWinControl* control);
    /// Whether the form's window is the active window.
    bool Active() const { return FActive; }

    /// Shows the form and brings it to the front.
    void Show();
    /// Hides the form.
    void Hide() { SetVisible(false); }
    /// Asks OnCloseQuery, tells OnClose, then hides or minimises the form; closing the main form
    /// ends the application.
    void Close();

    /// Focus bookkeeping, called by the form's controls.
    bool SetFocusedControl(TWinControl* control);
    /// Makes control the active control and brings the form to the front if it was not active.
    void FocusControl(TWinControl* control);
    /// Moves the focus off control and its descendants, as when it is hidden or, with removing,
    /// taken away.
    void DefocusControl(TWinControl* control, bool removing);

    /// Scales the positions and sizes of the controls (and the client size) by
    /// multiplier / divisor, as done when the font's text height on this system
    /// differs from the one the form was designed with.
    void ScaleBy(int multiplier, int divisor);
    /// The text height of the form's font as this system draws it.
    int ActualTextHeight();
    /// For a form made at another density than the screen's: its font's
    /// height scaled by the ratio of the two, and the screen's density taken
    /// as its own. Reading does this before it scales by text height.
    void AdoptScreenDensity();

    /// Whether the form's window is shown.
    bool IsShowing() const override;
    /// Handles activation, closing, dialog keys and density changes besides what every windowed
    /// control handles.
    void Dispatch(TMessage& message) override;

    /// The form's notifications: OnDestroy fires as the form is destroyed (unless OldCreateOrder),
    /// OnShow and OnHide when its window is shown and hidden, OnActivate and OnDeactivate when it
    /// becomes and stops being the active window; OnCreate once the application has made the form.
    ///@{
    TNotifyEvent OnCreate, OnDestroy, OnShow, OnHide, OnActivate, OnDeactivate;
    ///@}
    /// Fired by Close once OnCloseQuery allowed it, with the action closing will take.
    TCloseEvent OnClose;
    /// Asked by Close whether the form may close.
    TCloseQueryEvent OnCloseQuery;

    /// Fires OnCreate; an error in it is shown by the application, and the form is still made.
    void DoCreate();

protected:
    /// A top-level window with the frame, buttons and placement the form's properties ask for.
    void CreateParams(TCreateParams& params) override;
    /// Makes the window, takes the bounds the window system gave it and sets the application's icon
    /// on it.
    void CreateWnd() override;
    /// Shows or hides the window with the form, firing OnShow and OnHide.
    void UpdateShowing() override;
    /// Applies the client size kept while the form was read.
    void Loaded() override;
    /// Paints nothing: the background is erased in the form's colour.
    void PaintWindow(HDC dc) override;

private:
    void DpiChanged(TMessage& message);
    // The doubled centre a density change keeps, given the system's
    // suggestion for the window (none: keep where it is).
    std::optional<POINT> DensityCentre(const RECT* suggested);
    void SetWindowFocus();
    void Activated(bool active);
    bool DialogKey(WORD key);

    std::string FCaption;
    TBorderIcons FBorderIcons { TBorderIcon::biSystemMenu, TBorderIcon::biMinimize, TBorderIcon::biMaximize };
    TFormBorderStyle FBorderStyle = TFormBorderStyle::bsSizeable;
    TPosition FPosition = TPosition::poDesigned;
    int FPixelsPerInch = 96;
    int FTextHeight = 13;
    bool FOldCreateOrder = false;
    bool FScaled = true;
    int FPendingClientWidth = -1;
    int FPendingClientHeight = -1;
    TScaledLength FScaledClientWidth, FScaledClientHeight;
    // The centre the window keeps while the density changes, doubled so that
    // a centre between two pixels is exact, and the window's rectangle as the
    // last change left it: while the window is still there, the next change
    // keeps the same centre, and nothing is rounded away on the way.
    std::optional<POINT> FDensityCentre;
    RECT FDensityPlaced {};
    TWinControl* FActiveControl = nullptr;
    TWinControl* FFocusedControl = nullptr;
    bool FActive = false;
    bool FShownOnce = false;
};

/// The form class of applications: publishes what a stored description sets.
class TForm : public TCustomForm {
public:
    /// A form that reads its stored description once it is fully constructed
    /// (by the application's CreateForm): a base class cannot read on behalf
    /// of a class whose members do not exist yet.
    explicit TForm(TComponent* owner);
    /// A form made without any stored description.
    TForm(TComponent* owner, int dummy);

    /// Whether the application's CreateForm reads the form's stored description.
    bool ReadsDescription() const { return FReadsDescription; }

    /// The class information of this class, for the registry and the form reader.
    static const TClassInfo& StaticClassInfo();
    const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }

    /// Reads the stored description of the form's run-time class from the
    /// resource named after it in capitals (type RCDATA). Raises EResNotFound
    /// when there is none and EReadError when it is damaged.
    void ReadFromResource();

private:
    bool FReadsDescription = true;
};

} // namespace vcl
