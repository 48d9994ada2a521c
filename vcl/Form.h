// SPDX-License-Identifier: MIT

#pragma once

#include "vcl/Set.h"
#include "vcl/WinControl.h"

#include <functional>
#include <optional>
#include <string>

namespace vcl {

enum class TBorderIcon { biSystemMenu, biMinimize, biMaximize, biHelp };
using TBorderIcons = TSet<TBorderIcon>;
enum class TFormBorderStyle { bsNone, bsSingle, bsSizeable, bsDialog, bsToolWindow, bsSizeToolWin };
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
enum class TCloseAction { caNone, caHide, caFree, caMinimize };
using TCloseEvent = std::function<void(TObject* sender, TCloseAction& action)>;
using TCloseQueryEvent = std::function<void(TObject* sender, bool& canClose)>;

// A top-level window that holds controls: its caption and frame, the
// control with the focus, the dialog keys that move the focus, and scaling by
// text height after it has been read from a stored description.
class TCustomForm : public TWinControl {
public:
    explicit TCustomForm(TComponent* owner);
    ~TCustomForm() override;

    static const TClassInfo& StaticClassInfo();
    const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }

    const std::string& Caption() const { return FCaption; }
    void SetCaption(const std::string& value);
    std::string AccessibleName() const override;
    bool AccessibleNameIsLiteral() const override;
    TBorderIcons BorderIcons() const { return FBorderIcons; }
    void SetBorderIcons(TBorderIcons value);
    TFormBorderStyle BorderStyle() const { return FBorderStyle; }
    void SetBorderStyle(TFormBorderStyle value);
    TPosition Position() const { return FPosition; }
    void SetPosition(TPosition value) { FPosition = value; }
    int PixelsPerInch() const { return FPixelsPerInch; }
    void SetPixelsPerInch(int value) { FPixelsPerInch = value; }
    int TextHeight() const { return FTextHeight; }
    void SetTextHeight(int value) { FTextHeight = value; }
    bool OldCreateOrder() const { return FOldCreateOrder; }
    void SetOldCreateOrder(bool value) { FOldCreateOrder = value; }
    bool Scaled() const { return FScaled; }
    void SetScaled(bool value) { FScaled = value; }
    // While the form is read these are kept and applied after scaling.
    void SetClientWidthProperty(int value);
    void SetClientHeightProperty(int value);

    TWinControl* ActiveControl() const { return FActiveControl; }
    // Raises EInvalidOperation for a control that cannot take the focus.
    void SetActiveControl(TWinControl* control);
    bool Active() const { return FActive; }

    void Show();
    void Hide() { SetVisible(false); }
    void Close();

    // Focus bookkeeping, called by the form's controls.
    bool SetFocusedControl(TWinControl* control);
    void FocusControl(TWinControl* control);
    void DefocusControl(TWinControl* control, bool removing);

    // Scales the positions and sizes of the controls (and the client size) by
    // multiplier / divisor, as done when the font's text height on this system
    // differs from the one the form was designed with.
    void ScaleBy(int multiplier, int divisor);
    // The text height of the form's font as this system draws it.
    int ActualTextHeight();
    // For a form made at another density than the screen's: its font's
    // height scaled by the ratio of the two, and the screen's density taken
    // as its own. Reading does this before it scales by text height.
    void AdoptScreenDensity();

    bool IsShowing() const override;
    void Dispatch(TMessage& message) override;

    TNotifyEvent OnCreate, OnDestroy, OnShow, OnHide, OnActivate, OnDeactivate;
    TCloseEvent OnClose;
    TCloseQueryEvent OnCloseQuery;

protected:
    void CreateParams(TCreateParams& params) override;
    void CreateWnd() override;
    void UpdateShowing() override;
    void Loaded() override;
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

// The form class of applications: publishes what a stored description sets.
class TForm : public TCustomForm {
public:
    // A form that reads its stored description once it is fully constructed
    // (by the application's CreateForm): a base class cannot read on behalf
    // of a class whose members do not exist yet.
    explicit TForm(TComponent* owner);
    // A form made without any stored description.
    TForm(TComponent* owner, int dummy);

    bool ReadsDescription() const { return FReadsDescription; }

    static const TClassInfo& StaticClassInfo();
    const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }

    // Reads the stored description of the form's run-time class from the
    // resource named after it in capitals (type RCDATA). Raises EResNotFound
    // when there is none and EReadError when it is damaged.
    void ReadFromResource();

private:
    bool FReadsDescription = true;
};

} // namespace vcl
