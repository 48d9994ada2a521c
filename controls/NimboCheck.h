// SPDX-License-Identifier: MIT

#pragma once

/// @file
/// TNimboCheck, the skinned check box and radio button, with the unit's free functions.

#include "platform/win32/Windows.h"
#include "vcl/Bitmap.h"
#include "vcl/CustomControl.h"
#include "vcl/Font.h"
#include "vcl/Scaling.h"
#include "vcl/Timer.h"

#include <cstdint>
#include <memory>
#include <string>

/// The control and the functions that come with it.
namespace Nimbocheck {

/// The visual state of a check control; the value is also the number of the
/// skin-strip frame drawn for it.
enum CheckState : std::uint8_t {
    stNormal = 0,
    stHover = 1,
    stDown = 2,
    stDisabled = 3,
    stFocused = 4,
};

/// An owner-drawn check box that also acts as a radio button. It draws itself
/// from a skin strip of six equal frames (five states and the check mark),
/// fades into its hover frame and sends out a translucent pulse of its glyph
/// after every toggle. Several controls can share one strip through Prototype.
class TNimboCheck : public vcl::TCustomControl {
public:
    /// Makes an enabled, unchecked check box without a strip, owned by owner, with its two
    /// animation timers.
    explicit TNimboCheck(vcl::TComponent* owner);
    /// Lets go of a running fade and pulse without their closing steps, then destroys the control.
    ~TNimboCheck() override;

    /// The class information of TNimboCheck, with its published properties, for the registry and
    /// the form reader.
    static const vcl::TClassInfo& StaticClassInfo();
    const vcl::TClassInfo& ClassInfo() const override { return StaticClassInfo(); }

    /// The control's own skin strip; setting it copies the strip, takes the frame size from it,
    /// sets the height to one frame's and paints.
    ///@{
    vcl::TBitmap* Images() const { return FImages.get(); }
    void SetImages(const vcl::TBitmap* value);
    ///@}
    /// Whether the control reacts to the user; setting it, on every call, shows the normal or
    /// disabled frame and sets TabStop to match.
    ///@{
    bool Enabled() const { return FEnabled; }
    void SetEnabled(bool value) override;
    ///@}
    /// Whether the check mark shows; checking a radio control unchecks the checked radio controls
    /// beside it, and every call paints and fires OnChange.
    ///@{
    bool Checked() const { return FChecked; }
    void SetChecked(bool value);
    ///@}
    /// Whether the control acts as a radio button, which stays checked when pressed again.
    ///@{
    bool Radio() const { return FRadio; }
    void SetRadio(bool value);
    ///@}
    /// Whether the control is meant to be seen.
    ///@{
    bool Visible() const { return FVisible; }
    void SetVisible(bool value);
    ///@}
    /// The text beside the glyph; every call paints and tells assistive technology of the new name.
    ///@{
    const std::string& Caption() const { return FCaption; }
    void SetCaption(std::string value);
    ///@}
    /// The caption's font, the control's own; setting it copies the font's attributes and paints.
    ///@{
    vcl::TFont* Font() const { return FFont.get(); }
    void SetFont(const vcl::TFont* value);
    ///@}
    /// Another control whose strip this one draws with instead of its own, or null; cleared when
    /// that control goes.
    ///@{
    TNimboCheck* Prototype() const { return FPrototype; }
    void SetPrototype(TNimboCheck* value);
    ///@}

    /// Fired when a press of the mouse or of Space or Enter toggles the control.
    ///@{
    const vcl::TNotifyEvent& OnClick() const { return FOnClick; }
    void SetOnClick(vcl::TNotifyEvent handler) { FOnClick = std::move(handler); }
    ///@}
    /// Fired when the pointer comes over the control.
    ///@{
    const vcl::TNotifyEvent& OnMouseEnter() const { return FOnMouseEnter; }
    void SetOnMouseEnter(vcl::TNotifyEvent handler) { FOnMouseEnter = std::move(handler); }
    ///@}
    /// Fired when the pointer leaves the control.
    ///@{
    const vcl::TNotifyEvent& OnMouseLeave() const { return FOnMouseLeave; }
    void SetOnMouseLeave(vcl::TNotifyEvent handler) { FOnMouseLeave = std::move(handler); }
    ///@}
    /// Fired when a mouse button goes down over the enabled control.
    ///@{
    const vcl::TNotifyEvent& OnMouseDown() const { return FOnMouseDown; }
    void SetOnMouseDown(vcl::TNotifyEvent handler) { FOnMouseDown = std::move(handler); }
    ///@}
    /// Fired when a mouse button comes up, after any toggle it made.
    ///@{
    const vcl::TNotifyEvent& OnMouseUp() const { return FOnMouseUp; }
    void SetOnMouseUp(vcl::TNotifyEvent handler) { FOnMouseUp = std::move(handler); }
    ///@}
    /// Fired when a key goes down while the control has the focus.
    ///@{
    const vcl::TNotifyEvent& OnKeyDown() const { return FOnKeyDown; }
    void SetOnKeyDown(vcl::TNotifyEvent handler) { FOnKeyDown = std::move(handler); }
    ///@}
    /// Fired when a key comes up while the control has the focus, after any toggle it made.
    ///@{
    const vcl::TNotifyEvent& OnKeyUp() const { return FOnKeyUp; }
    void SetOnKeyUp(vcl::TNotifyEvent handler) { FOnKeyUp = std::move(handler); }
    ///@}
    /// Fired when a pulse ends, or at once for a toggle that sends none because the desktop wants
    /// no animations.
    ///@{
    const vcl::TNotifyEvent& OnStopShadow() const { return FOnStopShadow; }
    void SetOnStopShadow(vcl::TNotifyEvent handler) { FOnStopShadow = std::move(handler); }
    ///@}
    /// Fired after Checked was set or a press toggled the control.
    ///@{
    const vcl::TNotifyEvent& OnChange() const { return FOnChange; }
    void SetOnChange(vcl::TNotifyEvent handler) { FOnChange = std::move(handler); }
    ///@}

    /// Read access for tests and tools: the values the control works with.
    CheckState State() const { return FState; }
    /// The height of one frame of the strip in use.
    int ImageHeight() const { return FImageHeight; }
    /// The width of the strip in use, which is one frame's.
    int ImageWidth() const { return FImageWidth; }
    /// How far the fade into the hover frame has come, 0 to 255.
    int HoverAlpha() const { return FHoverAlpha; }
    /// The running pulse's opacity, 0 to 255.
    int ShadowAlpha() const { return FShadowAlpha; }
    /// The running pulse's window, or null.
    HWND ShadowWnd() const { return FShadowWnd; }
    /// The image a running fade blends, or null.
    const vcl::TBitmap* HoverBitmap() const { return FHoverBitmap.get(); }
    /// The image a running pulse shows, or null.
    const vcl::TBitmap* ShadowBitmap() const { return FShadowBitmap.get(); }
    /// The timer that drives the fade.
    vcl::TTimer* HoverTimer() const { return FHoverTimer; }
    /// The timer that drives the pulse.
    vcl::TTimer* ShadowTimer() const { return FShadowTimer; }

    /// Draws the glyph (the current state's frame, with the check mark over it
    /// while checked) into the rectangle at (0, top) of width x height.
    void PaintCanvas(vcl::TCanvas* canvas, int top, int width, int height);

    /// Handles the window's creation, focus, the pointer coming and going, and erases nothing; the
    /// rest goes to the base.
    void Dispatch(vcl::TMessage& message) override;
    /// Bounds, the caption font and the glyph, all by multiplier / divisor.
    void ChangeScale(int multiplier, int divisor) override;
    /// The glyph as shown: the frame's size times the control's scale.
    int GlyphWidth() const;
    /// The glyph's height as shown.
    int GlyphHeight() const;

    /// What the control is to assistive technology: a check box, or a radio
    /// button in radio mode, named by its caption, enabled by its own flag;
    /// its one action, "click", toggles it as a press of Space does.
    DWORD AccessibleRole() const override;
    /// The caption, to assistive technology.
    std::string AccessibleName() const override;
    /// The base's states, unavailable by the control's own Enabled flag, and checked while checked.
    DWORD AccessibleState() const override;
    /// "click", to assistive technology.
    std::string AccessibleDefaultAction() const override;
    /// Moves the focus to the control and toggles it as a press of Space does; false while
    /// disabled.
    bool DoAccessibleDefaultAction() override;

protected:
    /// Draws the glyph, the background around it and the caption.
    void Paint() override;
    /// Takes the focus and shows the pressed frame, then fires OnMouseDown.
    void MouseDown(vcl::TMouseButton button, vcl::TShiftState shift, int x, int y) override;
    /// Toggles the pressed control, fires OnClick and OnChange and sends out a pulse, then fires
    /// OnMouseUp.
    void MouseUp(vcl::TMouseButton button, vcl::TShiftState shift, int x, int y) override;
    /// Shows the pressed frame for Space or Enter, then fires OnKeyDown.
    void KeyDown(WORD& key, vcl::TShiftState shift) override;
    /// Toggles the control pressed with Space or Enter, fires OnChange, sends out a pulse and fires
    /// OnClick, then fires OnKeyUp.
    void KeyUp(WORD& key, vcl::TShiftState shift) override;
    /// Drops the prototype when it goes.
    void Notification(vcl::TComponent* component, vcl::TOperation operation) override;

private:
    void CheckCreate();
    void SetState(CheckState state);
    void MouseEnter();
    void MouseLeave();
    void FocusEnter();
    void FocusLeave();
    void Toggle();
    int GlyphTop() const;
    vcl::TBitmap* EffectiveStrip() const;

    void StartHover();
    void StopHover();
    void HoverTimerTimer(vcl::TObject* sender);
    void StartShadow();
    void StopShadow();
    void UpdateSWnd(int alpha);
    void ShadowTimerTimer(vcl::TObject* sender);
    // Lets go of a running fade's image and a running pulse's window and
    // image without their closing steps (no paint, no OnStopShadow): used
    // when the window is made anew and when the control is destroyed.
    void AbandonAnimations();
    // Whether the desktop lets controls animate; without, a change of state
    // shows at once and a press sends out no pulse.
    static bool AnimationsWanted();

    bool FEnabled = true;
    bool FChecked = false;
    bool FVisible = true;
    bool FRadio = false;
    std::int32_t FImageHeight = 0;
    std::int32_t FImageWidth = 0;
    std::int32_t FHoverAlpha = 0;
    std::int32_t FShadowAlpha = 0;
    HWND FShadowWnd = nullptr;
    std::unique_ptr<vcl::TBitmap> FHoverBitmap;
    std::unique_ptr<vcl::TBitmap> FShadowBitmap;
    std::unique_ptr<vcl::TBitmap> FImages;
    CheckState FState = stNormal;
    std::string FCaption;
    std::unique_ptr<vcl::TFont> FFont;
    vcl::TScaledLength FScaledCaptionHeight; // FFont's height as the density scales it
    vcl::TTimer* FHoverTimer = nullptr; // owned by the control as a component
    vcl::TTimer* FShadowTimer = nullptr; // owned by the control as a component
    vcl::TNotifyEvent FOnClick;
    vcl::TNotifyEvent FOnMouseEnter;
    vcl::TNotifyEvent FOnMouseLeave;
    vcl::TNotifyEvent FOnMouseDown;
    vcl::TNotifyEvent FOnMouseUp;
    vcl::TNotifyEvent FOnKeyDown;
    vcl::TNotifyEvent FOnKeyUp;
    vcl::TNotifyEvent FOnStopShadow;
    vcl::TNotifyEvent FOnChange;
    TNimboCheck* FPrototype = nullptr; // referenced, never owned
    // How much larger than the strip's frames the glyph is shown: 1 until a
    // form scales the control for the screen's density.
    double FGlyphScale = 1.0;
    // The density's share of the glyph's scale over the text height's, by
    // which FGlyphScale is corrected (see ChangeScale).
    double FDensityFactor = 1.0;
    // The height the last scaling gave and the height the control was given
    // so that the glyph fits, when the glyph outgrew the scaled height.
    int FScaledHeight = 0;
    int FFittedHeight = 0;
};

/// The pulse windows' class, registered once per process; later calls fail.
ATOM RegisterShadowClass();
/// The pulse windows' procedure, which leaves every message to DefWindowProcA.
LRESULT CALLBACK ShadowWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
/// Creates and shows (without activating) one pulse window.
HWND CreateShadowWnd();

/// Places TNimboCheck on the "Samples" page of a designer's palette.
void Register();

} // namespace Nimbocheck
