// SPDX-License-Identifier: MIT

#include "platform/gfx/BlendKernels.h"

#include "platform/gfx/Kernels.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

using gfx::Bitmap;
using gfx::Color;
namespace blend = gfx::blend;

namespace {

// Every kernel set is checked, not only the one AlphaBlend picks, so a
// machine with AVX2 tests the SSE2 and portable sets too.
std::span<const blend::KernelSet> Sets()
{
    return blend::SupportedKernelSets();
}

blend::Area WholeOf(Bitmap& target, const Bitmap& source)
{
    return { target.Data(), target.Stride(), source.Data(), source.Stride(), target.Width(), target.Height() };
}

std::string Hex(Color pixel)
{
    char text[16];
    std::snprintf(text, sizeof text, "%08X", pixel);
    return text;
}

// The first pixel where two bitmaps of one size differ, for a readable failure.
std::string FirstDifference(const Bitmap& actual, const Bitmap& expected, const Bitmap& source)
{
    for (int y = 0; y < actual.Height(); ++y) {
        for (int x = 0; x < actual.Width(); ++x) {
            if (actual.Pixel(x, y) != expected.Pixel(x, y)) {
                return std::to_string(x) + "," + std::to_string(y) + ": source " + Hex(source.Pixel(x, y)) + " gave "
                    + Hex(actual.Pixel(x, y)) + ", formula " + Hex(expected.Pixel(x, y));
            }
        }
    }
    return "none";
}

// 61 pixels a row: not a multiple of four or eight, so every row ends with an
// overlapping last step.
constexpr int kWidth = 61;

TEST(BlendKernels, ConstantAlphaMatchesTheFormulaForEveryByteTriple)
{
    // For each alpha, every (source, target) byte pair appears in some
    // channel of some pixel: channel c of pixel p holds pair 4p + c.
    constexpr int kPixels = 256 * 256 / 4;
    constexpr int kHeight = (kPixels + kWidth - 1) / kWidth;
    Bitmap source(kWidth, kHeight);
    Bitmap original(kWidth, kHeight);
    for (int p = 0; p < kWidth * kHeight; ++p) {
        Color s = 0;
        Color d = 0;
        for (int c = 0; c < 4; ++c) {
            const int pair = (4 * p + c) % (256 * 256);
            s |= Color(pair >> 8) << (8 * c);
            d |= Color(pair & 0xFF) << (8 * c);
        }
        source.SetPixel(p % kWidth, p / kWidth, s);
        original.SetPixel(p % kWidth, p / kWidth, d);
    }
    for (int alpha = 0; alpha < 256; ++alpha) {
        Bitmap expected = original;
        for (int y = 0; y < kHeight; ++y) {
            for (int x = 0; x < kWidth; ++x)
                expected.SetPixel(
                    x, y, gfx::BlendConstant(original.Pixel(x, y), source.Pixel(x, y), std::uint8_t(alpha)));
        }
        for (const blend::KernelSet& set : Sets()) {
            Bitmap target = original;
            set.Constant(WholeOf(target, source), std::uint8_t(alpha));
            ASSERT_EQ(target, expected) << set.Name << ", alpha " << alpha << ", first difference at "
                                        << FirstDifference(target, expected, source);
        }
    }
}

TEST(BlendKernels, PremultipliedMatchesTheFormulaForEveryByteTriple)
{
    // For each source alpha, every (source, target) byte pair appears in a
    // colour channel: the pairs run through the three colour channels of
    // consecutive pixels, the source channel changing slowest, so the first
    // pixels of alpha 0 are wholly transparent and every pixel of alpha 255
    // is opaque (the shortcuts of the vector sets). Source channels above
    // their alpha are included: those saturate.
    constexpr int kPixels = (256 * 256 + 2) / 3;
    constexpr int kHeight = (kPixels + kWidth - 1) / kWidth;
    for (int alpha = 0; alpha < 256; ++alpha) {
        Bitmap source(kWidth, kHeight);
        Bitmap original(kWidth, kHeight);
        Bitmap expected(kWidth, kHeight);
        for (int p = 0; p < kWidth * kHeight; ++p) {
            Color s = Color(alpha) << 24;
            Color d = Color(p & 0xFF) << 24; // the target's alpha channel runs through every value too
            for (int c = 0; c < 3; ++c) {
                const int pair = (3 * p + c) % (256 * 256);
                s |= Color(pair >> 8) << (8 * c);
                d |= Color(pair & 0xFF) << (8 * c);
            }
            source.SetPixel(p % kWidth, p / kWidth, s);
            original.SetPixel(p % kWidth, p / kWidth, d);
            expected.SetPixel(p % kWidth, p / kWidth, gfx::BlendPremultiplied(d, s, 255));
        }
        for (const blend::KernelSet& set : Sets()) {
            Bitmap target = original;
            set.PremultipliedOpaque(WholeOf(target, source));
            ASSERT_EQ(target, expected) << set.Name << ", source alpha " << alpha << ", first difference at "
                                        << FirstDifference(target, expected, source);
        }
    }
}

TEST(BlendKernels, EveryRowLengthWritesExactlyItsArea)
{
    // Every width up to 40 covers each set's short rows, overlapping last
    // steps and whole steps. The area sits inside larger bitmaps, so rows lie
    // a stride apart and any write beside the area shows; the source holds
    // runs of transparent, opaque and soft pixels, lined up with groups of
    // four and eight in some rows and straddling them in others.
    std::uint32_t seed = 2024;
    const auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return Color(seed ^ (seed >> 15));
    };
    constexpr int kBorder = 3;
    constexpr int kRows = 6;
    for (int width = 1; width <= 40; ++width) {
        Bitmap source(width + 2 * kBorder, kRows + 2 * kBorder);
        Bitmap original(source.Width(), source.Height());
        for (int y = 0; y < source.Height(); ++y) {
            for (int x = 0; x < source.Width(); ++x) {
                const int run = (x + 3 * y) / (y % 2 == 0 ? 4 : 8) % 3;
                const Color noise = next();
                source.SetPixel(x, y, run == 0 ? 0 : run == 1 ? (noise | 0xFF000000) : noise);
                original.SetPixel(x, y, next());
            }
        }
        const auto areaOf = [&](Bitmap& target) {
            return blend::Area { target.Data() + kBorder * target.Stride() + kBorder, target.Stride(),
                source.Data() + kBorder * source.Stride() + kBorder, source.Stride(), width, kRows };
        };
        for (const int value : { 1, 90, 254, 255 }) {
            const auto alpha = std::uint8_t(value);
            Bitmap constant = original;
            Bitmap premultiplied = original;
            for (int y = kBorder; y < kBorder + kRows; ++y) {
                for (int x = kBorder; x < kBorder + width; ++x) {
                    const Color t = original.Pixel(x, y);
                    const Color s = source.Pixel(x, y);
                    constant.SetPixel(x, y, gfx::BlendConstant(t, s, alpha));
                    premultiplied.SetPixel(x, y, gfx::BlendPremultiplied(t, s, 255));
                }
            }
            for (const blend::KernelSet& set : Sets()) {
                SCOPED_TRACE(testing::Message() << set.Name << ", width " << width << ", alpha " << int(alpha));
                Bitmap target = original;
                set.Constant(areaOf(target), alpha);
                EXPECT_EQ(target, constant) << FirstDifference(target, constant, source);
                if (alpha == 255) {
                    target = original;
                    set.PremultipliedOpaque(areaOf(target));
                    EXPECT_EQ(target, premultiplied) << FirstDifference(target, premultiplied, source);
                }
            }
        }
    }
}

TEST(BlendKernels, EveryInstructionSetTheProcessorRunsIsUsed)
{
    std::vector<std::string> names;
    for (const blend::KernelSet& set : Sets())
        names.emplace_back(set.Name);
    std::vector<std::string> expected { "portable" };
#if defined(__x86_64__) || defined(__i386__)
    __builtin_cpu_init();
    if (__builtin_cpu_supports("sse2"))
        expected.emplace_back("sse2");
    if (__builtin_cpu_supports("avx2"))
        expected.emplace_back("avx2");
#endif
    EXPECT_EQ(names, expected);
    EXPECT_EQ(std::string(blend::FastestKernelSet().Name), expected.back());
}

} // namespace
