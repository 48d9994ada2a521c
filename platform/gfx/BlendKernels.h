// SPDX-License-Identifier: MIT

#pragma once

// The inner loops of the alpha blends, one set per instruction set. Every set
// gives exactly the values of BlendConstant and BlendPremultiplied
// (Kernels.h) for every input; the sets differ only in speed. AlphaBlend
// uses the fastest set the processor runs, chosen once; the tests run every
// set the processor runs against the one-pixel formulas.

#include "platform/gfx/Color.h"

#include <cstddef>
#include <cstdint>
#include <span>

namespace gfx::blend {

// Two areas of the same size, one in the target and one in the source, rows
// Stride pixels apart. The areas must not overlap.
struct Area {
    Color* Target = nullptr;
    std::ptrdiff_t TargetStride = 0;
    const Color* Source = nullptr;
    std::ptrdiff_t SourceStride = 0;
    int Width = 0;
    int Height = 0;
};

// The blends of one instruction set.
struct KernelSet {
    const char* Name;
    // Every channel, alpha included, moves toward the source by alpha / 255:
    // BlendConstant, for any alpha.
    void (*Constant)(const Area& area, std::uint8_t alpha);
    // A premultiplied source laid over the target at constant alpha 255:
    // BlendPremultiplied(target, source, 255), saturation included.
    void (*PremultipliedOpaque)(const Area& area);
};

// Every set this build holds and this processor runs, slowest first; the
// portable set is always the first.
[[nodiscard]] std::span<const KernelSet> SupportedKernelSets();

// The last of SupportedKernelSets, looked up once.
[[nodiscard]] const KernelSet& FastestKernelSet();

} // namespace gfx::blend
