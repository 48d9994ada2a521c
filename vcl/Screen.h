// SPDX-License-Identifier: MIT

#pragma once

/// @file
/// The screen the forms show on.

namespace vcl {

/// The screen the program's forms show on, as the class library sees it.
class TScreen {
public:
    /// The screen's density, read from the system each time: a desktop can
    /// change it while the program runs.
    int PixelsPerInch() const;
    /// The screen's width in pixels.
    int Width() const;
    /// The screen's height in pixels.
    int Height() const;
};

/// The one screen object, which lives as long as the program.
extern TScreen* Screen;

/// value * multiplier / divisor, rounded to the nearest integer (halves away
/// from zero), without overflow on the way: how every length is scaled.
int MulDiv(int value, int multiplier, int divisor);

} // namespace vcl
