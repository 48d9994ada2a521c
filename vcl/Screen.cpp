// SPDX-License-Identifier: MIT

#include "vcl/Screen.h"

#include "platform/win32/Gdi.h"
#include "platform/win32/User.h"

namespace vcl {

namespace {

// Asks the system for the screen's measures on each call and keeps none of them, and holds the
// rounding arithmetic for scaled lengths.
TScreen gScreen;

} // namespace

TScreen* Screen = &gScreen;

int TScreen::PixelsPerInch() const
{
    HDC dc = GetDC(nullptr);
    const int density = dc ? GetDeviceCaps(dc, LOGPIXELSY) : 0;
    if (dc)
        ReleaseDC(nullptr, dc);
    return density > 0 ? density : int(USER_DEFAULT_SCREEN_DPI);
}

int TScreen::Width() const
{
    return GetSystemMetrics(SM_CXSCREEN);
}

int TScreen::Height() const
{
    return GetSystemMetrics(SM_CYSCREEN);
}

int MulDiv(int value, int multiplier, int divisor)
{
    if (divisor == 0)
        return value;
    long long product = static_cast<long long>(value) * multiplier;
    long long d = divisor;
    if (d < 0) {
        d = -d;
        product = -product;
    }
    // Half the divisor is added to the magnitude before dividing, so both signs round alike: 5 * 1
    // / 2 gives (5 + 1) / 2 = 3, and -5 * 1 / 2 gives -3.
    const long long half = d / 2;
    return int(product >= 0 ? (product + half) / d : -((-product + half) / d));
}

} // namespace vcl
