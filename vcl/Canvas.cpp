// SPDX-License-Identifier: MIT

#include "vcl/Canvas.h"

#include "platform/win32/Gdi.h"
#include "platform/win32/Text.h"

namespace vcl {

// Draws through a device context, selecting its font and brush into it lazily. Two flags record
// whether the current font and brush are in the context; a change event clears its flag, and the
// next Handle call selects again. Drawing code must therefore take the context from Handle each
// time, not keep an earlier one.
TCanvas::TCanvas()
    : FFont(std::make_unique<TFont>())
    , FBrush(std::make_unique<TBrush>())
{
    FFont->OnChange = [this](TObject*) { FontChanged(); };
    FBrush->OnChange = [this](TObject*) { BrushChanged(); };
}

TCanvas::~TCanvas()
{
    // Runs before the members are destroyed, so the font and brush are out of the context by the
    // time their owners go.
    DeselectObjects();
}

HDC TCanvas::Handle()
{
    if (!FHandle)
        CreateHandle();
    // The base CreateHandle makes nothing, so the context can still be null here and callers must
    // check for it.
    if (FHandle) {
        RequireFont();
        RequireBrush();
    }
    return FHandle;
}

void TCanvas::SetHandle(HDC dc)
{
    if (FHandle == dc)
        return;
    // Must come before the new context is stored, since it works on FHandle. It also clears both
    // flags, so the new context gets its own selection.
    DeselectObjects();
    FHandle = dc;
}

void TCanvas::FillRect(const RECT& rect)
{
    HDC dc = Handle();
    if (!dc)
        return;
    if (HBRUSH brush = FBrush->Handle())
        ::FillRect(dc, &rect, brush);
}

void TCanvas::RequireFont()
{
    if (FFontValid)
        return;
    if (HFONT font = FFont->Handle())
        SelectObject(FHandle, reinterpret_cast<HGDIOBJ>(font));
    SetTextColor(FHandle, ColorToRGB(FFont->Color()));
    FFontValid = true;
}

void TCanvas::RequireBrush()
{
    if (FBrushValid)
        return;
    if (FBrush->Style() == TBrushStyle::bsSolid) {
        if (HBRUSH brush = FBrush->Handle())
            SelectObject(FHandle, reinterpret_cast<HGDIOBJ>(brush));
        SetBkColor(FHandle, ColorToRGB(FBrush->Color()));
        SetBkMode(FHandle, OPAQUE);
    } else {
        SetBkMode(FHandle, TRANSPARENT);
    }
    FBrushValid = true;
}

void TCanvas::FontChanged()
{
    // A stock font takes the old one's place, because GDI should not delete an object while it is
    // selected. The valid flag tells whether ours is in there at all.
    if (FHandle && FFontValid)
        SelectObject(FHandle, GetStockObject(DEFAULT_GUI_FONT));
    FFontValid = false;
}

void TCanvas::BrushChanged()
{
    if (FHandle && FBrushValid)
        SelectObject(FHandle, GetStockObject(WHITE_BRUSH));
    FBrushValid = false;
}

void TCanvas::DeselectObjects()
{
    if (FHandle) {
        if (FFontValid)
            SelectObject(FHandle, GetStockObject(DEFAULT_GUI_FONT));
        if (FBrushValid)
            SelectObject(FHandle, GetStockObject(WHITE_BRUSH));
    }
    FFontValid = false;
    FBrushValid = false;
}

} // namespace vcl
