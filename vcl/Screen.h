// SPDX-License-Identifier: MIT

#pragma once

namespace vcl {

// The screen the program's forms show on, as the class library sees it.
class TScreen {
public:
    // The screen's density, read from the system each time: a desktop can
    // change it while the program runs.
    int PixelsPerInch() const;
    int Width() const;
    int Height() const;
};

extern TScreen* Screen;

// value * multiplier / divisor, rounded to the nearest integer (halves away
// from zero), without overflow on the way: how every length is scaled.
int MulDiv(int value, int multiplier, int divisor);

} // namespace vcl
