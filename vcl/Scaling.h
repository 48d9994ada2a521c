// SPDX-License-Identifier: MIT

#pragma once

/// @file
/// Lengths that follow the screen's density without rounding drift.

#include <cstdint>

namespace vcl {

/// One length that follows the screen's density: an edge of a control, the
/// height of a font, the width of a client area. Every scaling works from the
/// value the length had before the first one, by the product of all ratios
/// since, so rounding never builds up: a form taken to another density and
/// back ends exactly as it was, and at any density exactly as it would have
/// started there. A value that something else has set since the last scaling
/// is where the next scaling starts from.
class TScaledLength {
public:
    /// The length scaled by multiplier / divisor, rounded as MulDiv rounds,
    /// given its value now. A ratio that is not positive leaves it as it is.
    [[nodiscard]] int Scale(int current, int multiplier, int divisor);

private:
    int FOrigin = 0; // the value before the first scaling of the run
    int FLast = 0; // what the last scaling gave
    std::int64_t FMultiplier = 1; // the run's ratio so far, in lowest terms
    std::int64_t FDivisor = 1;
    bool FRunning = false;
};

} // namespace vcl
