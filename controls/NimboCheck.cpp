// SPDX-License-Identifier: MIT

#include "controls/NimboCheck.h"

#include "vcl/Exceptions.h"
#include "vcl/Form.h"
#include "vcl/Messages.h"
#include "vcl/Registration.h"
#include "vcl/Screen.h"
#include "vcl/TypeInfo.h"

#include <cmath>

namespace Nimbocheck {

using namespace vcl;

namespace {

#ifdef NIMBO_ANIMATION_INTERVAL_MS // a test build that slows the animations down to watch single steps
constexpr unsigned kAnimationInterval = NIMBO_ANIMATION_INTERVAL_MS;
#else
constexpr unsigned kAnimationInterval = 10; // milliseconds per tick of either animation
#endif
constexpr int kHoverAlphaStep = 5;
constexpr int kHoverAlphaLast = 90;
constexpr int kShadowAlphaStart = 255;
constexpr int kShadowAlphaStep = 10;
constexpr int kShadowAlphaEnd = 55;
constexpr int kMarkFrame = 5;
constexpr int kFrameCount = 6;
constexpr UINT kCaptionFormat = DT_SINGLELINE | DT_VCENTER | DT_CENTER; // 0x25
constexpr DWORD kShadowExStyle = WS_EX_LAYERED | WS_EX_TOOLWINDOW | WS_EX_TRANSPARENT | WS_EX_TOPMOST; // 0x000800A8
constexpr DWORD kShadowStyle = WS_POPUP | WS_CLIPSIBLINGS; // 0x84000000
constexpr const char* kShadowClassName = "ShadowClass";

static_assert(kCaptionFormat == 0x25);
static_assert(kShadowExStyle == 0x000800A8);
static_assert(kShadowStyle == 0x84000000);

// Stored descriptions name the class; the registry must know it before one is read.
const bool kRegistered = [] {
    RegisterClass(TNimboCheck::StaticClassInfo());
    return true;
}();

} // namespace

TNimboCheck::TNimboCheck(TComponent* owner)
    : TCustomControl(owner)
{
    FCaption.clear();
    FFont = std::make_unique<TFont>();
    FHoverTimer = new TTimer(this);
    FShadowTimer = new TTimer(this);
    FImages = std::make_unique<TBitmap>();
    FState = stNormal;
    FVisible = true;
    FEnabled = true;
    FRadio = false;
    FPrototype = nullptr;
}

TNimboCheck::~TNimboCheck()
{
    // A fade's image and a pulse's window outlive nothing: they go now,
    // without the pulse's notification, since the control is half gone.
    // The prototype link is not withdrawn here: the component's destruction
    // tells every linked component, this control's prototype and the
    // controls that name this one as theirs alike.
    AbandonAnimations();
    FCaption.clear();
    FFont.reset();
    FImages.reset();
}

const TClassInfo& TNimboCheck::StaticClassInfo()
{
    static const TClassInfo info = [] {
        using C = TNimboCheck;
        TClassInfo i("TNimboCheck", &TCustomControl::StaticClassInfo(), [](TComponent* owner) { return new C(owner); });
        // Its own properties, in the order they are stored.
        // An object property's generic write goes through the class's setter;
        // what is not of the property's class (nothing, for the font) is
        // refused by the object's assignment with the library's error.
        i.Add(prop::Object<C>(
            "Images", [](C& c) { return c.Images(); },
            [](C& c, const TPersistent* v) {
                if (const auto* bitmap = dynamic_cast<const TBitmap*>(v); bitmap || !v)
                    c.SetImages(bitmap);
                else
                    c.Images()->Assign(v);
            }));
        i.Add(prop::Boolean<C>("Enabled", &C::Enabled, &C::SetEnabled, true));
        i.Add(prop::Boolean<C>("Checked", &C::Checked, &C::SetChecked, false));
        i.Add(prop::Boolean<C>("Radio", &C::Radio, &C::SetRadio, false));
        i.Add(prop::Boolean<C>("Visible", &C::Visible, &C::SetVisible, true));
        i.Add(prop::String<C>("Caption", &C::Caption, &C::SetCaption));
        i.Add(prop::Owned<C, TFont>("Font", &C::Font, &C::SetFont));
        i.Add(prop::Event<C>("OnClick", &C::FOnClick));
        i.Add(prop::Event<C>("OnMouseEnter", &C::FOnMouseEnter));
        i.Add(prop::Event<C>("OnMouseLeave", &C::FOnMouseLeave));
        i.Add(prop::Event<C>("OnMouseDown", &C::FOnMouseDown));
        i.Add(prop::Event<C>("OnMouseUp", &C::FOnMouseUp));
        i.Add(prop::Event<C>("OnKeyDown", &C::FOnKeyDown));
        i.Add(prop::Event<C>("OnKeyUp", &C::FOnKeyUp));
        i.Add(prop::Event<C>("OnStopShadow", &C::FOnStopShadow));
        i.Add(prop::Event<C>("OnChange", &C::FOnChange));
        i.Add(prop::Component<C>("Prototype", &C::Prototype, [](C& c, TComponent* v) {
            auto* prototype = dynamic_cast<TNimboCheck*>(v);
            if (v && !prototype)
                throw EReadError(message::InvalidPropertyValue);
            c.SetPrototype(prototype);
        }));
        // Properties of its bases that it publishes again.
        i.Publish({ "Align", "Anchors", "AutoSize", "BiDiMode", "Color", "Constraints", "UseDockManager", "DockSite",
            "DragCursor", "DragKind", "DragMode", "ParentBiDiMode", "ParentColor", "ParentFont", "ParentShowHint",
            "PopupMenu", "ShowHint", "TabOrder", "TabStop", "OnCanResize", "OnConstrainedResize", "OnContextPopup",
            "OnDockDrop", "OnDockOver", "OnDblClick", "OnDragDrop", "OnDragOver", "OnEndDock", "OnEndDrag", "OnEnter",
            "OnExit", "OnGetSiteInfo", "OnMouseMove", "OnResize", "OnStartDock", "OnStartDrag", "OnUnDock" });
        return i;
    }();
    return info;
}

void TNimboCheck::SetImages(const TBitmap* value)
{
    FImages->Assign(value);
    FImageHeight = FImages->Height() / 6;
    FImageWidth = FImages->Width();
    SetHeight(GlyphHeight());
    Paint();
}

void TNimboCheck::SetPrototype(TNimboCheck* value)
{
    // Told when the prototype goes, the control falls back to its own strip.
    // Each reference makes one request and withdraws exactly that one, so a
    // prototype that names this control in turn stays linked to it.
    if (FPrototype != value) {
        if (FPrototype)
            RemoveFreeNotification(FPrototype);
        if (value)
            FreeNotification(value);
    }
    FPrototype = value;
    if (value) {
        FImageHeight = value->FImages->Height() / 6;
        FImageWidth = value->FImages->Width();
        SetHeight(GlyphHeight());
    }
    Paint();
}

void TNimboCheck::SetCaption(std::string value)
{
    // Assigning the caption it already has paints again: nothing compares.
    FCaption = std::move(value);
    AccessibleChanged(EVENT_OBJECT_NAMECHANGE);
    if (!IsReading())
        Paint();
}

void TNimboCheck::SetFont(const TFont* value)
{
    FFont->Assign(value);
    if (!IsReading())
        Paint();
}

void TNimboCheck::SetVisible(bool value)
{
    FVisible = value;
    TControl::SetVisible(FVisible);
}

void TNimboCheck::CheckCreate()
{
    AbandonAnimations();
    SetTabStop(FEnabled);
    FHoverTimer->SetEnabled(false);
    FHoverTimer->SetInterval(kAnimationInterval);
    FHoverTimer->SetOnTimer([this](TObject* sender) { HoverTimerTimer(sender); });
    FShadowTimer->SetEnabled(false);
    FShadowTimer->SetInterval(kAnimationInterval);
    FShadowTimer->SetOnTimer([this](TObject* sender) { ShadowTimerTimer(sender); });
    const TBitmap* strip = EffectiveStrip();
    FImageHeight = strip->Height() / 6;
    FImageWidth = strip->Width();
    RegisterShadowClass();
}

void TNimboCheck::Dispatch(TMessage& message)
{
    // Routed messages are consumed: they do not reach the inherited handling,
    // and their result stays 0.
    switch (message.Msg) {
    case WM_CREATE:
        CheckCreate();
        return;
    case WM_SETFOCUS:
        FocusEnter();
        return;
    case WM_KILLFOCUS:
        FocusLeave();
        return;
    case WM_ERASEBKGND:
        // Paint covers every pixel, so nothing is erased.
        return;
    case CM_MOUSEENTER:
        MouseEnter();
        return;
    case CM_MOUSELEAVE:
        MouseLeave();
        return;
    default:
        TCustomControl::Dispatch(message);
    }
}

int TNimboCheck::GlyphTop() const
{
    // Signed division truncates toward zero: a 10-pixel control with 13-pixel
    // frames gives -1, not -2.
    return (Height() - GlyphHeight()) / 2;
}

int TNimboCheck::GlyphWidth() const
{
    return int(std::lround(FImageWidth * FGlyphScale * FDensityFactor));
}

int TNimboCheck::GlyphHeight() const
{
    return int(std::lround(FImageHeight * FGlyphScale * FDensityFactor));
}

void TNimboCheck::ChangeScale(int multiplier, int divisor)
{
    if (multiplier == divisor || multiplier <= 0 || divisor <= 0)
        return;
    // A height the control took so that its glyph fit is given back first:
    // the layout's scaling then goes on from where it was, and a form that
    // comes back to its density comes back exactly.
    if (FFittedHeight > 0 && Height() == FFittedHeight)
        SetHeight(FScaledHeight);
    FFittedHeight = 0;
    TCustomControl::ChangeScale(multiplier, divisor);
    // The caption font is the control's own, beside the library's, so it is
    // scaled here; the glyph follows with the strip's picture for its size.
    FFont->SetHeight(FScaledCaptionHeight.Scale(FFont->Height(), multiplier, divisor));
    FGlyphScale = FGlyphScale * multiplier / divisor;
    // The layout grows with the text height of the form's font, which a
    // font rounds its own way (25 pixels at 192 dpi, not 26). The glyph
    // follows the density itself, so that a strip drawn for the density
    // shows exactly as drawn: the text height's share of the scale is taken
    // out again, what the program scaled beyond the density stays.
    FDensityFactor = 1.0;
    TCustomForm* form = GetParentForm(this);
    if (form && form->Scaled() && form->TextHeight() > 0 && form->PixelsPerInch() > 0) {
        const int textHeight = form->ActualTextHeight();
        if (textHeight > 0)
            FDensityFactor = (form->PixelsPerInch() / 96.0) / (double(textHeight) / form->TextHeight());
    }
    // Where the glyph has outgrown the scaled height by a pixel or two, the
    // control grows to hold it rather than cut it off. While a form is read
    // the frame size is not taken yet (the window is made later), so it is
    // read from the strip here.
    const int frameHeight = FImageHeight > 0 ? FImageHeight : EffectiveStrip()->Height() / 6;
    const int glyphHeight = int(std::lround(frameHeight * FGlyphScale * FDensityFactor));
    if (glyphHeight > Height()) {
        FScaledHeight = Height();
        SetHeight(glyphHeight);
        FFittedHeight = Height();
    }
    Invalidate();
}

bool TNimboCheck::AnimationsWanted()
{
    BOOL animate = TRUE;
    return !SystemParametersInfoA(SPI_GETCLIENTAREAANIMATION, 0, &animate, 0) || animate;
}

TBitmap* TNimboCheck::EffectiveStrip() const
{
    return FPrototype ? FPrototype->FImages.get() : FImages.get();
}

void TNimboCheck::PaintCanvas(TCanvas* canvas, int top, int width, int height)
{
    // Everything drawn from the glyph (its frames, the mark, the disabled
    // look, the fade's and the pulse's copies) comes from the strip's
    // picture for the glyph's size: the one drawn for this density when the
    // strip carries it, else one made from the strip's pictures. A strip
    // that cannot be cut into six frames is stretched as it is.
    TBitmap* strip = EffectiveStrip();
    TBitmap* picture = strip->PictureFor(GlyphWidth(), GlyphHeight(), kFrameCount);
    const int frameWidth = picture ? picture->Width() : FImageWidth;
    const int frameHeight = picture ? picture->Height() / kFrameCount : FImageHeight;
    if (!picture)
        picture = strip;
    HDC dc = canvas->Handle();
    HDC source = picture->Canvas()->Handle();
    SetStretchBltMode(dc, HALFTONE);
    StretchBlt(dc, 0, top, width, height, source, 0, int(FState) * frameHeight, frameWidth, frameHeight, SRCCOPY);
    SetBkMode(dc, TRANSPARENT);
    if (!FChecked)
        return;
    const BLENDFUNCTION blend { AC_SRC_OVER, 0, 255, AC_SRC_ALPHA };
    GdiAlphaBlend(dc, 0, top, width, height, source, 0, kMarkFrame * frameHeight, frameWidth, frameHeight, blend);
}

void TNimboCheck::Paint()
{
    const int top = GlyphTop();
    const int glyphWidth = GlyphWidth();
    const int glyphHeight = GlyphHeight();
    TCanvas* canvas = Canvas();
    PaintCanvas(canvas, top, glyphWidth, glyphHeight);
    canvas->Brush()->SetColor(Color());
    if (top > 0)
        canvas->FillRect({ 0, 0, Width(), top });
    canvas->FillRect({ glyphWidth, top, Width(), top + glyphHeight });
    if (top + glyphHeight <= Height())
        canvas->FillRect({ 0, top + glyphHeight, Width(), Height() });
    SetBkMode(canvas->Handle(), TRANSPARENT);
    canvas->SetFont(FFont.get());
    RECT area { glyphWidth, 0, Width(), Height() };
    DrawTextA(canvas->Handle(), FCaption.c_str(), int(FCaption.size()), &area, kCaptionFormat);
}

void TNimboCheck::SetChecked(bool value)
{
    if (FRadio && value && Parent()) {
        // The child count is read anew at every step and the index only
        // grows, so a handler that changes the children cannot derail it.
        // A handler that takes this control out of the parent ends the scan:
        // the peers it was clearing are no longer its peers.
        TWinControl* const parent = Parent();
        for (int i = 0; Parent() == parent && i < parent->ControlCount(); ++i) {
            TControl* child = parent->Controls(i);
            if (child == this)
                continue;
            if (child->ClassName() != "TNimboCheck")
                continue;
            auto* peer = static_cast<TNimboCheck*>(child);
            if (!(peer->FRadio && peer->FChecked))
                continue;
            peer->SetChecked(false);
        }
    }
    FChecked = value;
    AccessibleChanged(EVENT_OBJECT_STATECHANGE);
    if (!IsReading())
        Paint();
    if (FOnChange)
        FOnChange(this);
}

void TNimboCheck::SetRadio(bool value)
{
    FRadio = value;
    SetChecked(FChecked);
    if (!IsReading())
        Paint();
}

void TNimboCheck::SetState(CheckState state)
{
    if (FState == state)
        return;
    FState = state;
    if (FHoverTimer->Enabled())
        StopHover();
    if (state == stHover && AnimationsWanted())
        StartHover();
    else
        Paint();
}

void TNimboCheck::SetEnabled(bool value)
{
    FEnabled = value;
    AccessibleChanged(EVENT_OBJECT_STATECHANGE);
    if (FEnabled)
        SetState(stNormal);
    else
        SetState(stDisabled);
    SetTabStop(value);
}

void TNimboCheck::MouseEnter()
{
    if (FEnabled)
        SetState(stHover);
    TRACKMOUSEEVENT request {};
    request.cbSize = kTrackMouseEventSize32;
    request.dwFlags = TME_LEAVE;
    request.hwndTrack = Handle();
    _TrackMouseEvent(&request);
    if (FOnMouseEnter)
        FOnMouseEnter(this);
}

void TNimboCheck::MouseLeave()
{
    if (FEnabled) {
        if (Focused())
            SetState(stFocused);
        else
            SetState(stNormal);
    }
    if (FOnMouseLeave)
        FOnMouseLeave(this);
}

void TNimboCheck::MouseDown(TMouseButton, TShiftState, int, int)
{
    if (!FEnabled)
        return;
    if (!Focused())
        SetFocus();
    SetState(stDown);
    if (FOnMouseDown)
        FOnMouseDown(this);
}

void TNimboCheck::Toggle()
{
    // A checked radio control stays checked when pressed again.
    if (FRadio && FChecked)
        return;
    SetChecked(!FChecked);
}

void TNimboCheck::MouseUp(TMouseButton, TShiftState, int, int)
{
    if (FEnabled && FState == stDown) {
        Toggle();
        SetState(stHover);
        if (FOnClick)
            FOnClick(this);
        if (FOnChange)
            FOnChange(this);
        if (FShadowTimer->Enabled())
            StopShadow();
        StartShadow();
    }
    if (FOnMouseUp)
        FOnMouseUp(this);
}

void TNimboCheck::KeyDown(WORD& key, TShiftState)
{
    if (FEnabled && (key == VK_SPACE || key == VK_RETURN))
        SetState(stDown);
    if (FOnKeyDown)
        FOnKeyDown(this);
}

void TNimboCheck::KeyUp(WORD& key, TShiftState)
{
    if (FEnabled && FState == stDown && (key == VK_SPACE || key == VK_RETURN)) {
        Toggle();
        SetState(stFocused);
        if (FOnChange)
            FOnChange(this);
        if (FShadowTimer->Enabled())
            StopShadow();
        StartShadow();
        if (FOnClick)
            FOnClick(this);
    }
    if (FOnKeyUp)
        FOnKeyUp(this);
}

void TNimboCheck::FocusEnter()
{
    if (FEnabled && FState == stNormal)
        SetState(stFocused);
}

void TNimboCheck::FocusLeave()
{
    if (FEnabled && (FState == stFocused || FState == stDown))
        SetState(stNormal);
}

void TNimboCheck::Notification(TComponent* component, TOperation operation)
{
    TCustomControl::Notification(component, operation);
    if (operation == TOperation::opRemove && component == FPrototype)
        FPrototype = nullptr;
}

void TNimboCheck::StartHover()
{
    FHoverBitmap = std::make_unique<TBitmap>();
    FHoverBitmap->SetWidth(GlyphWidth());
    FHoverBitmap->SetHeight(GlyphHeight());
    PaintCanvas(FHoverBitmap->Canvas(), 0, FHoverBitmap->Width(), FHoverBitmap->Height());
    FHoverAlpha = 0;
    FHoverTimer->SetEnabled(true);
}

void TNimboCheck::StopHover()
{
    FHoverTimer->SetEnabled(false);
    FHoverBitmap.reset();
}

void TNimboCheck::HoverTimerTimer(TObject*)
{
    // Animations turned off in mid-fade end it: the new glyph shows at once.
    if (FHoverAlpha >= kHoverAlphaLast || !AnimationsWanted()) {
        StopHover();
        Paint();
        return;
    }
    FHoverAlpha += kHoverAlphaStep;
    const BLENDFUNCTION blend { AC_SRC_OVER, 0, BYTE(FHoverAlpha), 0 };
    GdiAlphaBlend(Canvas()->Handle(), 0, GlyphTop(), GlyphWidth(), GlyphHeight(), FHoverBitmap->Canvas()->Handle(), 0,
        0, FHoverBitmap->Width(), FHoverBitmap->Height(), blend);
}

ATOM RegisterShadowClass()
{
    WNDCLASSEXA windowClass {};
    windowClass.cbSize = kWndClassExASize32;
    windowClass.style = CS_HREDRAW | CS_VREDRAW;
    windowClass.lpfnWndProc = ShadowWndProc;
    windowClass.cbClsExtra = 0;
    windowClass.cbWndExtra = 0;
    windowClass.hInstance = nullptr;
    windowClass.hIcon = nullptr;
    windowClass.hCursor = nullptr;
    windowClass.hbrBackground = nullptr;
    windowClass.lpszMenuName = "";
    windowClass.lpszClassName = kShadowClassName;
    windowClass.hIconSm = nullptr;
    return RegisterClassExA(&windowClass);
}

LRESULT CALLBACK ShadowWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcA(window, message, wParam, lParam);
}

HWND CreateShadowWnd()
{
    HWND window = CreateWindowExA(
        kShadowExStyle, kShadowClassName, "Shadow", kShadowStyle, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    ShowWindow(window, SW_SHOWNOACTIVATE);
    return window;
}

void TNimboCheck::StartShadow()
{
    // Without animations no pulse is sent out, but a program that waits for
    // its end hears of it at once, once per press as always.
    if (!AnimationsWanted()) {
        if (FOnStopShadow)
            FOnStopShadow(this);
        return;
    }
    FShadowWnd = CreateShadowWnd();
    FShadowBitmap = std::make_unique<TBitmap>();
    FShadowAlpha = kShadowAlphaStart;
    FShadowTimer->SetEnabled(true);
}

void TNimboCheck::StopShadow()
{
    FShadowTimer->SetEnabled(false);
    DestroyWindow(FShadowWnd);
    FShadowBitmap.reset();
    FShadowWnd = nullptr;
    if (FOnStopShadow)
        FOnStopShadow(this);
}

void TNimboCheck::UpdateSWnd(int alpha)
{
    const int glyphWidth = GlyphWidth();
    const int glyphHeight = GlyphHeight();
    const int marginX = (glyphWidth * 70) / (2 * alpha);
    const int marginY = (glyphHeight * 70) / (2 * alpha);
    const POINT origin = ClientToScreen({ 0, 0 });
    POINT position { origin.x - marginX, origin.y + GlyphTop() - marginY };
    SIZE size { glyphWidth + 2 * marginX, glyphHeight + 2 * marginY };
    FShadowBitmap->SetWidth(size.cx);
    FShadowBitmap->SetHeight(size.cy);
    PaintCanvas(FShadowBitmap->Canvas(), 0, FShadowBitmap->Width(), FShadowBitmap->Height());
    POINT sourcePoint { 0, 0 };
    BLENDFUNCTION blend { AC_SRC_OVER, 0, BYTE(alpha - kShadowAlphaEnd), 0 };
    UpdateLayeredWindow(
        FShadowWnd, nullptr, &position, &size, FShadowBitmap->Canvas()->Handle(), &sourcePoint, 0, &blend, ULW_ALPHA);
}

void TNimboCheck::ShadowTimerTimer(TObject*)
{
    // Animations turned off in mid-pulse end it as its last tick would.
    if (FShadowAlpha <= kShadowAlphaEnd || !AnimationsWanted()) {
        StopShadow();
        return;
    }
    FShadowAlpha -= kShadowAlphaStep;
    UpdateSWnd(FShadowAlpha);
}

void TNimboCheck::AbandonAnimations()
{
    if (FHoverTimer)
        FHoverTimer->SetEnabled(false);
    FHoverBitmap.reset();
    if (FShadowWnd) {
        if (FShadowTimer)
            FShadowTimer->SetEnabled(false);
        DestroyWindow(FShadowWnd);
        FShadowWnd = nullptr;
    }
    FShadowBitmap.reset();
}

void Register()
{
    RegisterComponents("Samples", { &TNimboCheck::StaticClassInfo() });
}

} // namespace Nimbocheck
