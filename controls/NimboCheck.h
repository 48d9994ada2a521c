// SPDX-License-Identifier: MIT

#pragma once

#include "platform/win32/Windows.h"
#include "vcl/Bitmap.h"
#include "vcl/CustomControl.h"
#include "vcl/Font.h"
#include "vcl/Scaling.h"
#include "vcl/Timer.h"

#include <cstdint>
#include <memory>
#include <string>

namespace Nimbocheck {

// The visual state of a check control; the value is also the number of the
// skin-strip frame drawn for it.
enum CheckState : std::uint8_t {
    stNormal = 0,
    stHover = 1,
    stDown = 2,
    stDisabled = 3,
    stFocused = 4,
};

// An owner-drawn check box that also acts as a radio button. It draws itself
// from a skin strip of six equal frames (five states and the check mark),
// fades into its hover frame and sends out a translucent pulse of its glyph
// after every toggle. Several controls can share one strip through Prototype.
class TNimboCheck : public vcl::TCustomControl {
public:
    explicit TNimboCheck(vcl::TComponent* owner);
    ~TNimboCheck() override;

    static const vcl::TClassInfo& StaticClassInfo();
    const vcl::TClassInfo& ClassInfo() const override { return StaticClassInfo(); }

    vcl::TBitmap* Images() const { return FImages.get(); }
    void SetImages(const vcl::TBitmap* value);
    bool Enabled() const { return FEnabled; }
    void SetEnabled(bool value) override;
    bool Checked() const { return FChecked; }
    void SetChecked(bool value);
    bool Radio() const { return FRadio; }
    void SetRadio(bool value);
    bool Visible() const { return FVisible; }
    void SetVisible(bool value);
    const std::string& Caption() const { return FCaption; }
    void SetCaption(std::string value);
    vcl::TFont* Font() const { return FFont.get(); }
    void SetFont(const vcl::TFont* value);
    TNimboCheck* Prototype() const { return FPrototype; }
    void SetPrototype(TNimboCheck* value);

    const vcl::TNotifyEvent& OnClick() const { return FOnClick; }
    void SetOnClick(vcl::TNotifyEvent handler) { FOnClick = std::move(handler); }
    const vcl::TNotifyEvent& OnMouseEnter() const { return FOnMouseEnter; }
    void SetOnMouseEnter(vcl::TNotifyEvent handler) { FOnMouseEnter = std::move(handler); }
    const vcl::TNotifyEvent& OnMouseLeave() const { return FOnMouseLeave; }
    void SetOnMouseLeave(vcl::TNotifyEvent handler) { FOnMouseLeave = std::move(handler); }
    const vcl::TNotifyEvent& OnMouseDown() const { return FOnMouseDown; }
    void SetOnMouseDown(vcl::TNotifyEvent handler) { FOnMouseDown = std::move(handler); }
    const vcl::TNotifyEvent& OnMouseUp() const { return FOnMouseUp; }
    void SetOnMouseUp(vcl::TNotifyEvent handler) { FOnMouseUp = std::move(handler); }
    const vcl::TNotifyEvent& OnKeyDown() const { return FOnKeyDown; }
    void SetOnKeyDown(vcl::TNotifyEvent handler) { FOnKeyDown = std::move(handler); }
    const vcl::TNotifyEvent& OnKeyUp() const { return FOnKeyUp; }
    void SetOnKeyUp(vcl::TNotifyEvent handler) { FOnKeyUp = std::move(handler); }
    const vcl::TNotifyEvent& OnStopShadow() const { return FOnStopShadow; }
    void SetOnStopShadow(vcl::TNotifyEvent handler) { FOnStopShadow = std::move(handler); }
    const vcl::TNotifyEvent& OnChange() const { return FOnChange; }
    void SetOnChange(vcl::TNotifyEvent handler) { FOnChange = std::move(handler); }

    // Read access for tests and tools: the values the control works with.
    CheckState State() const { return FState; }
    int ImageHeight() const { return FImageHeight; }
    int ImageWidth() const { return FImageWidth; }
    int HoverAlpha() const { return FHoverAlpha; }
    int ShadowAlpha() const { return FShadowAlpha; }
    HWND ShadowWnd() const { return FShadowWnd; }
    const vcl::TBitmap* HoverBitmap() const { return FHoverBitmap.get(); }
    const vcl::TBitmap* ShadowBitmap() const { return FShadowBitmap.get(); }
    vcl::TTimer* HoverTimer() const { return FHoverTimer; }
    vcl::TTimer* ShadowTimer() const { return FShadowTimer; }

    // Draws the glyph (the current state's frame, with the check mark over it
    // while checked) into the rectangle at (0, top) of width x height.
    void PaintCanvas(vcl::TCanvas* canvas, int top, int width, int height);

    void Dispatch(vcl::TMessage& message) override;
    // Bounds, the caption font and the glyph, all by multiplier / divisor.
    void ChangeScale(int multiplier, int divisor) override;
    // The glyph as shown: the frame's size times the control's scale.
    int GlyphWidth() const;
    int GlyphHeight() const;

    // What the control is to assistive technology: a check box, or a radio
    // button in radio mode, named by its caption, enabled by its own flag;
    // its one action, "click", toggles it as a press of Space does.
    DWORD AccessibleRole() const override;
    std::string AccessibleName() const override;
    DWORD AccessibleState() const override;
    std::string AccessibleDefaultAction() const override;
    bool DoAccessibleDefaultAction() override;

protected:
    void Paint() override;
    void MouseDown(vcl::TMouseButton button, vcl::TShiftState shift, int x, int y) override;
    void MouseUp(vcl::TMouseButton button, vcl::TShiftState shift, int x, int y) override;
    void KeyDown(WORD& key, vcl::TShiftState shift) override;
    void KeyUp(WORD& key, vcl::TShiftState shift) override;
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

// The pulse windows' class, registered once per process; later calls fail.
ATOM RegisterShadowClass();
LRESULT CALLBACK ShadowWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Creates and shows (without activating) one pulse window.
HWND CreateShadowWnd();

// Places TNimboCheck on the "Samples" page of a designer's palette.
void Register();

} // namespace Nimbocheck
