// SPDX-License-Identifier: MIT

#include "vcl/Brush.h"

#include "platform/win32/Gdi.h"

namespace vcl {

// Holds a fill colour and style and builds the matching GDI brush only when it is asked for.
// Changes of colour or style end in Changed, which drops the cached brush, so the next Handle call
// makes a fresh one.
TBrush::~TBrush()
{
    if (FHandle)
        DeleteObject(reinterpret_cast<HGDIOBJ>(FHandle));
}

void TBrush::SetColor(TColor color)
{
    // A clear brush given the colour it already has must still go on, because setting a colour
    // also makes it solid.
    if (FColor == color && FStyle == TBrushStyle::bsSolid)
        return;
    FColor = color;
    FStyle = TBrushStyle::bsSolid;
    Changed();
}

void TBrush::SetStyle(TBrushStyle style)
{
    if (FStyle == style)
        return;
    FStyle = style;
    Changed();
}

HBRUSH TBrush::Handle()
{
    if (!FHandle && FStyle == TBrushStyle::bsSolid)
        FHandle = CreateSolidBrush(ColorToRGB(FColor));
    return FHandle;
}

void TBrush::Assign(const TPersistent* source)
{
    if (const auto* brush = dynamic_cast<const TBrush*>(source)) {
        FColor = brush->FColor;
        FStyle = brush->FStyle;
        Changed();
        return;
    }
    TPersistent::Assign(source);
}

void TBrush::Changed()
{
    // As with fonts: listeners let go of the old GDI brush before it is deleted.
    HBRUSH old = FHandle;
    // Cleared before the event, so a listener that calls Handle gets a new brush and not the one
    // about to be deleted.
    FHandle = nullptr;
    if (OnChange)
        OnChange(this);
    if (old)
        DeleteObject(reinterpret_cast<HGDIOBJ>(old));
}

} // namespace vcl
