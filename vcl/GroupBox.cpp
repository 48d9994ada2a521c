// SPDX-License-Identifier: MIT

#include "vcl/GroupBox.h"

#include "platform/win32/Gdi.h"
#include "platform/win32/OleAcc.h"
#include "platform/win32/Text.h"
#include "platform/win32/User.h"
#include "vcl/TypeInfo.h"

namespace vcl {

namespace {

// Draws a one-pixel outline just inside r, whose right and bottom are exclusive, by filling four
// thin rectangles. Fills overlap at the corners, which does no harm in a single solid colour.
void FrameRect(HDC dc, RECT r, COLORREF color)
{
    HBRUSH brush = CreateSolidBrush(color);
    const RECT edges[] = {
        { r.left, r.top, r.right, r.top + 1 },
        { r.left, r.bottom - 1, r.right, r.bottom },
        { r.left, r.top, r.left + 1, r.bottom },
        { r.right - 1, r.top, r.right, r.bottom },
    };
    for (const RECT& edge : edges)
        ::FillRect(dc, &edge, brush);
    DeleteObject(brush);
}

} // namespace

TGroupBox::TGroupBox(TComponent* owner)
    : TCustomControl(owner)
{
    // Adds the flag to the style the base class set up, so its other flags stay.
    SetControlStyle(ControlStyle().Include(TControlStyleFlag::csAcceptsControls));
    SetBounds(Left(), Top(), 185, 105);
}

const TClassInfo& TGroupBox::StaticClassInfo()
{
    // The lambda runs once, on the first call; later calls return the same object, whose address
    // InheritsFrom compares.
    static const TClassInfo info = [] {
        using C = TGroupBox;
        TClassInfo i("TGroupBox", &TCustomControl::StaticClassInfo(), [](TComponent* o) { return new TGroupBox(o); });
        i.Publish({ "Align", "Anchors", "BiDiMode" });
        i.Add(prop::String<C>("Caption", &C::Caption, &C::SetCaption));
        i.Publish({ "Color", "Constraints", "DockSite", "DragCursor", "DragKind", "DragMode", "Enabled", "Font",
            "ParentBiDiMode", "ParentColor", "ParentFont", "ParentShowHint", "PopupMenu", "ShowHint", "TabOrder",
            "TabStop", "Visible" });
        i.Add(prop::Event<C>("OnClick", &C::OnClick));
        i.Add(prop::Event<C>("OnDblClick", &C::OnDblClick));
        i.Add(prop::Event<C>("OnEnter", &C::OnEnter));
        i.Add(prop::Event<C>("OnExit", &C::OnExit));
        return i;
    }();
    return info;
}

void TGroupBox::SetCaption(const std::string& value)
{
    // An equal caption returns early, so neither a repaint nor a name-change event follows.
    if (FCaption == value)
        return;
    FCaption = value;
    Invalidate();
    AccessibleChanged(EVENT_OBJECT_NAMECHANGE);
}

void TGroupBox::Paint()
{
    TCanvas* canvas = Canvas();
    canvas->SetFont(Font());
    canvas->Brush()->SetColor(Color());
    HDC dc = canvas->Handle();
    SIZE text {};
    // Measuring "0" instead of the caption gives a text height even when the caption is empty, so
    // the frame keeps its place.
    GetTextExtentPoint32A(dc, "0", 1, &text);
    const int textHeight = text.cy;

    // The etched frame: a light line one pixel right of and below a dark one.
    RECT frame { 0, textHeight / 2 - 1, Width(), Height() };
    // With a 185 x 105 box and a text height of 13, the frame's top is 13 / 2 - 1 = 5: light
    // covers (1, 6) to (185, 105), dark (0, 5) to (184, 104). Dark is drawn second and wins where
    // the two lines cross.
    RECT light { frame.left + 1, frame.top + 1, frame.right, frame.bottom };
    FrameRect(dc, light, GetSysColor(COLOR_BTNHIGHLIGHT));
    RECT dark { frame.left, frame.top, frame.right - 1, frame.bottom - 1 };
    FrameRect(dc, dark, GetSysColor(COLOR_BTNSHADOW));

    if (!FCaption.empty()) {
        SIZE caption {};
        GetTextExtentPoint32A(dc, FCaption.c_str(), int(FCaption.size()), &caption);
        RECT area { 8, 0, 8 + caption.cx, textHeight };
        // The opaque background in the box's own colour wipes out the frame behind the caption,
        // leaving the gap in its top edge; this is why the caption is drawn after both lines.
        SetBkMode(dc, OPAQUE);
        SetBkColor(dc, ColorToRGB(Color()));
        DrawTextA(dc, FCaption.c_str(), int(FCaption.size()), &area, DT_LEFT | DT_SINGLELINE | DT_NOPREFIX);
    }
}

} // namespace vcl
