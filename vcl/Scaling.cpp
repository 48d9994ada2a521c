// SPDX-License-Identifier: MIT

#include "vcl/Scaling.h"
#include "platform/win32/User.h"
#include "vcl/Control.h"
#include "vcl/Font.h"
#include "vcl/Form.h"
#include "vcl/Messages.h"
#include "vcl/Screen.h"
#include "vcl/WinControl.h"

#include <climits>
#include <cstdlib>
#include <numeric>

// Scaling a control for another screen density: its bounds, its own font,
// and for a windowed control its children; a form's reaction to a changed
// density, which keeps its window's centre.

namespace vcl {

namespace {

// Half of a doubled coordinate, rounded down also below zero, so that a
// window is placed alike wherever it is.
int HalfDown(int doubled)
{
    return doubled >= 0 ? doubled / 2 : -((1 - doubled) / 2);
}

bool SameRect(const RECT& a, const RECT& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

} // namespace

int TScaledLength::Scale(int current, int multiplier, int divisor)
{
    if (multiplier <= 0 || divisor <= 0)
        return current;
    if (!FRunning || current != FLast) {
        FOrigin = current;
        FMultiplier = 1;
        FDivisor = 1;
        FRunning = true;
    }
    FMultiplier *= multiplier;
    FDivisor *= divisor;
    const std::int64_t common = std::gcd(FMultiplier, FDivisor);
    FMultiplier /= common;
    FDivisor /= common;
    // Densities that come back cancel out; a run that never comes back could
    // outgrow the ratio's range, and then starts afresh from where it is.
    if (FMultiplier > INT_MAX || FDivisor > INT_MAX) {
        FOrigin = current;
        FMultiplier = multiplier;
        FDivisor = divisor;
    }
    FLast = MulDiv(FOrigin, int(FMultiplier), int(FDivisor));
    return FLast;
}

void TControl::ChangeScale(int multiplier, int divisor)
{
    if (multiplier == divisor || divisor == 0)
        return;
    SetBounds(FScaledLeft.Scale(Left(), multiplier, divisor), FScaledTop.Scale(Top(), multiplier, divisor),
        FScaledWidth.Scale(Width(), multiplier, divisor), FScaledHeight.Scale(Height(), multiplier, divisor));
    // A font taken from the parent follows the parent's, which is scaled there.
    if (!ParentFont())
        Font()->SetHeight(FScaledFontHeight.Scale(Font()->Height(), multiplier, divisor));
}

void TWinControl::ChangeScale(int multiplier, int divisor)
{
    TControl::ChangeScale(multiplier, divisor);
    for (int i = 0; i < ControlCount(); ++i)
        Controls(i)->ChangeScale(multiplier, divisor);
}

void TCustomForm::AdoptScreenDensity()
{
    const int screen = Screen->PixelsPerInch();
    if (FPixelsPerInch > 0 && screen != FPixelsPerInch)
        Font()->SetHeight(FScaledFontHeight.Scale(Font()->Height(), screen, FPixelsPerInch));
    FPixelsPerInch = screen;
}

void TCustomForm::DpiChanged(TMessage& message)
{
    const int density = LOWORD(message.WParam);
    if (!FScaled || density <= 0 || FPixelsPerInch <= 0 || density == FPixelsPerInch)
        return;
    const int previous = FPixelsPerInch;
    FPixelsPerInch = density;
    const std::optional<POINT> centre = DensityCentre(reinterpret_cast<const RECT*>(message.LParam));
    // The form's font grows with the density, and the rest with the text
    // height that font gets, as when a form is read: a form moved to another
    // density ends up as it would have started there, and back again as it
    // was.
    const int oldTextHeight = ActualTextHeight();
    Font()->SetHeight(FScaledFontHeight.Scale(Font()->Height(), density, previous));
    const int newTextHeight = ActualTextHeight();
    if (oldTextHeight > 0 && newTextHeight > 0)
        ScaleBy(newTextHeight, oldTextHeight);
    else
        ScaleBy(density, previous);
    if (centre) {
        SetBounds(HalfDown(centre->x - Width()), HalfDown(centre->y - Height()), Width(), Height());
        GetWindowRect(WindowHandle(), &FDensityPlaced);
    }
    message.Result = 0;
}

std::optional<POINT> TCustomForm::DensityCentre(const RECT* suggested)
{
    RECT now {};
    if (!WindowHandle() || !GetWindowRect(WindowHandle(), &now))
        return std::nullopt;
    // The form's own bounds lag behind a window that the window manager
    // moved; the window system's are where the window is.
    const POINT present { now.left + now.right, now.top + now.bottom };
    if (!FDensityCentre || !SameRect(now, FDensityPlaced))
        FDensityCentre = present;
    // The suggestion is the window scaled around its present centre, rounded
    // to whole pixels. One whose centre lies more than a pixel away moves the
    // window elsewhere (to another screen), and the form goes there.
    if (suggested) {
        const POINT proposed { suggested->left + suggested->right, suggested->top + suggested->bottom };
        if (std::abs(proposed.x - present.x) > 2 || std::abs(proposed.y - present.y) > 2)
            FDensityCentre = proposed;
    }
    return FDensityCentre;
}

} // namespace vcl
