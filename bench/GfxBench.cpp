// SPDX-License-Identifier: MIT

// The pixel kernels at the sizes the control works with, each measured beside
// a plain memset or memcpy of the same number of bytes in the same run. The
// counter "base_ns" is the baseline's time per call and "vs_base" the
// kernel's time over it, both taken as the best of batches run one after the
// other after the benchmark's own loop, in thread CPU time, so that one run
// gives comparable figures even on a busy machine. The 13 x 13 cases show the
// cost of one call at the control's size, where fixed costs weigh; the
// 305 x 161 cases show the cost per pixel.
//
// The blends are held to targets, printed beside the figures: "max_vs_base"
// bounds vs_base, and "max_ns" bounds "kernel_ns", the kernel's own time per
// call (read it with base_ns, which shows how loaded the machine was). The
// label names the instruction set the blends ran on.

#include "platform/gfx/Bitmap.h"
#include "platform/gfx/BlendKernels.h"
#include "platform/gfx/Kernels.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <ctime>
#include <vector>

namespace {

constexpr gfx::Color kWindowColour = 0xFFF0F0F0;
constexpr int kFrame = 13; // frame side of the demo's strips
constexpr int kPulseSide = 29; // the largest pulse image

double ThreadNanoseconds()
{
    timespec now {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e9 + double(now.tv_nsec);
}

// Best time of several batches of calls, in nanoseconds per call.
template <typename Work> double NanosecondsPerCall(Work& work, std::int64_t rounds)
{
    double best = 1e300;
    for (int batch = 0; batch < 5; ++batch) {
        const double start = ThreadNanoseconds();
        for (std::int64_t i = 0; i < rounds; ++i) {
            work();
            benchmark::ClobberMemory();
        }
        best = std::min(best, (ThreadNanoseconds() - start) / double(rounds));
    }
    return best;
}

// What a kernel is held to; a zero bound is no bound.
struct Target {
    double MaxVsBase = 0;
    double MaxNanoseconds = 0;
};

Target VsBaseAtMost(double ratio)
{
    return { ratio, 0 };
}

Target NanosecondsAtMost(double nanoseconds)
{
    return { 0, nanoseconds };
}

template <typename Kernel, typename Baseline>
void MeasureBeside(benchmark::State& state, Kernel kernel, Baseline baseline, std::size_t bytes, Target target = {})
{
    for (auto _ : state) {
        kernel();
        benchmark::ClobberMemory();
    }
    const std::int64_t rounds = std::max<std::int64_t>(state.iterations() / 10, 1000);
    const double kernelTime = NanosecondsPerCall(kernel, rounds);
    const double baselineTime = NanosecondsPerCall(baseline, rounds);
    state.counters["base_ns"] = baselineTime;
    state.counters["vs_base"] = kernelTime / baselineTime;
    if (target.MaxVsBase > 0)
        state.counters["max_vs_base"] = target.MaxVsBase;
    if (target.MaxNanoseconds > 0) {
        state.counters["kernel_ns"] = kernelTime;
        state.counters["max_ns"] = target.MaxNanoseconds;
    }
    state.SetBytesProcessed(state.iterations() * std::int64_t(bytes));
}

// A plain copy of bytes, the baseline of copies and blends.
struct Memcpy {
    explicit Memcpy(std::size_t bytes)
        : From(bytes, 0x5A)
        , To(bytes)
    {
        benchmark::DoNotOptimize(From.data());
        benchmark::DoNotOptimize(To.data());
    }
    void operator()() { std::memcpy(To.data(), From.data(), To.size()); }
    std::vector<unsigned char> From;
    std::vector<unsigned char> To;
};

// A plain fill of bytes, the baseline of fills.
struct Memset {
    explicit Memset(std::size_t bytes)
        : To(bytes)
    {
        benchmark::DoNotOptimize(To.data());
    }
    void operator()() { std::memset(To.data(), 0x5A, To.size()); }
    std::vector<unsigned char> To;
};

// A six-frame strip: opaque frames and, in frame 5, a check mark with soft
// edges in premultiplied alpha, mostly transparent as real marks are.
gfx::Bitmap MakeStrip()
{
    gfx::Bitmap strip(kFrame, 6 * kFrame, 0xFFD4D0C8);
    for (int y = 0; y < kFrame; ++y) {
        for (int x = 0; x < kFrame; ++x) {
            const double stroke = x < 5 ? 6.0 + (x - 2) : 9.0 - (x - 5) * 0.9;
            const double coverage = std::clamp(1.5 - std::abs(y - stroke), 0.0, 1.0);
            const auto alpha = std::uint8_t(std::lround(coverage * 255));
            strip.SetPixel(x, 5 * kFrame + y, gfx::MakeColor(alpha / 8, alpha / 8, alpha / 8, alpha));
        }
    }
    return strip;
}

constexpr gfx::Rect FrameRect(int frame)
{
    return { 0, frame * kFrame, kFrame, kFrame };
}

void BM_FillRect_305x161(benchmark::State& state)
{
    gfx::Bitmap target(305, 161);
    MeasureBeside(
        state, [&] { gfx::FillRect(target, target.Bounds(), kWindowColour); }, Memset(target.ByteSize()),
        target.ByteSize());
}
BENCHMARK(BM_FillRect_305x161);

// A state frame from the strip onto a window's back buffer, as Paint does.
void BM_CopyFrame_13x13(benchmark::State& state)
{
    const gfx::Bitmap strip = MakeStrip();
    gfx::Bitmap backBuffer(305, 161, kWindowColour);
    const gfx::Rect to { 24, 40, kFrame, kFrame };
    MeasureBeside(
        state, [&] { gfx::StretchHalftone(backBuffer, to, strip, FrameRect(1), backBuffer.Bounds()); },
        Memcpy(kFrame * kFrame * 4), kFrame * kFrame * 4);
}
BENCHMARK(BM_CopyFrame_13x13);

// A whole back buffer copied at 1:1.
void BM_Copy_305x161(benchmark::State& state)
{
    const gfx::Bitmap source(305, 161, 0xFF8090A0);
    gfx::Bitmap target(305, 161);
    MeasureBeside(
        state, [&] { gfx::StretchHalftone(target, target.Bounds(), source, source.Bounds(), target.Bounds()); },
        Memcpy(target.ByteSize()), target.ByteSize());
}
BENCHMARK(BM_Copy_305x161);

// The largest pulse image: a frame enlarged to 29 x 29 with the halftone filter.
void BM_StretchHalftone_13to29(benchmark::State& state)
{
    const gfx::Bitmap strip = MakeStrip();
    gfx::Bitmap image(kPulseSide, kPulseSide);
    MeasureBeside(
        state, [&] { gfx::StretchHalftone(image, image.Bounds(), strip, FrameRect(0), image.Bounds()); },
        Memcpy(image.ByteSize()), image.ByteSize());
}
BENCHMARK(BM_StretchHalftone_13to29);

// A whole 13-pixel strip shown at 1.5 times (144 dots per inch). Before
// strips carried pictures for other densities, the control stretched its
// frames with the halftone filter, one frame a paint (first line: all six
// that way). A strip with only its 96-dpi picture is now enlarged by sharp
// bilinear, the whole strip at once when it is first painted (second line),
// which should cost no more than the first; the third line is sharp
// bilinear frame by frame, for comparison.
constexpr int kFrameAt144 = 20;

template <gfx::StretchFilter Filter> void StretchEachFrameTo144(benchmark::State& state)
{
    const gfx::Bitmap strip = MakeStrip();
    gfx::Bitmap image(kFrameAt144, kFrameAt144 * 6);
    const auto work = [&] {
        for (int frame = 0; frame < 6; ++frame)
            gfx::Stretch(image, { 0, frame * kFrameAt144, kFrameAt144, kFrameAt144 }, strip, FrameRect(frame),
                image.Bounds(), Filter);
    };
    MeasureBeside(state, work, Memcpy(image.ByteSize()), image.ByteSize());
}

void BM_StripHalftone_13to20(benchmark::State& state)
{
    StretchEachFrameTo144<gfx::StretchFilter::Halftone>(state);
}
BENCHMARK(BM_StripHalftone_13to20);

void BM_StripSharpBilinear_13to20(benchmark::State& state)
{
    const gfx::Bitmap strip = MakeStrip();
    gfx::Bitmap image(kFrameAt144, kFrameAt144 * 6);
    MeasureBeside(
        state, [&] { gfx::StretchFrames(image, strip, 6, gfx::StretchFilter::SharpBilinear); },
        Memcpy(image.ByteSize()), image.ByteSize());
}
BENCHMARK(BM_StripSharpBilinear_13to20);

void BM_StripSharpBilinearEachFrame_13to20(benchmark::State& state)
{
    StretchEachFrameTo144<gfx::StretchFilter::SharpBilinear>(state);
}
BENCHMARK(BM_StripSharpBilinearEachFrame_13to20);

// The check mark over a frame with per-pixel alpha, as every checked paint does.
void BM_AlphaBlendPerPixel_13x13(benchmark::State& state)
{
    const gfx::Bitmap strip = MakeStrip();
    gfx::Bitmap backBuffer(305, 161, kWindowColour);
    const gfx::Rect to { 24, 40, kFrame, kFrame };
    MeasureBeside(
        state, [&] { gfx::AlphaBlend(backBuffer, to, strip, FrameRect(5), 255, gfx::SourceAlpha::Premultiplied); },
        Memcpy(kFrame * kFrame * 4), kFrame * kFrame * 4, NanosecondsAtMost(80));
    state.SetLabel(gfx::blend::FastestKernelSet().Name);
}
BENCHMARK(BM_AlphaBlendPerPixel_13x13);

// The same with every pixel half transparent, so none can be skipped.
void BM_AlphaBlendPerPixelAllSoft_13x13(benchmark::State& state)
{
    const gfx::Bitmap mark(kFrame, kFrame, 0x80402010);
    gfx::Bitmap backBuffer(305, 161, kWindowColour);
    const gfx::Rect to { 24, 40, kFrame, kFrame };
    MeasureBeside(
        state, [&] { gfx::AlphaBlend(backBuffer, to, mark, mark.Bounds(), 255, gfx::SourceAlpha::Premultiplied); },
        Memcpy(kFrame * kFrame * 4), kFrame * kFrame * 4);
}
BENCHMARK(BM_AlphaBlendPerPixelAllSoft_13x13);

// Per-pixel alpha over a whole back buffer, every pixel half transparent.
void BM_AlphaBlendPerPixel_305x161(benchmark::State& state)
{
    const gfx::Bitmap layer(305, 161, 0x80402010);
    gfx::Bitmap target(305, 161, kWindowColour);
    MeasureBeside(
        state,
        [&] { gfx::AlphaBlend(target, target.Bounds(), layer, layer.Bounds(), 255, gfx::SourceAlpha::Premultiplied); },
        Memcpy(target.ByteSize()), target.ByteSize(), VsBaseAtMost(3));
    state.SetLabel(gfx::blend::FastestKernelSet().Name);
}
BENCHMARK(BM_AlphaBlendPerPixel_305x161);

// One step of the hover cross-fade: the new glyph over the old one with a
// constant alpha.
void BM_AlphaBlendConstant_13x13(benchmark::State& state)
{
    const gfx::Bitmap glyph(kFrame, kFrame, 0xFF8090A0);
    gfx::Bitmap backBuffer(305, 161, kWindowColour);
    const gfx::Rect to { 24, 40, kFrame, kFrame };
    MeasureBeside(
        state, [&] { gfx::AlphaBlend(backBuffer, to, glyph, glyph.Bounds(), 90); }, Memcpy(kFrame * kFrame * 4),
        kFrame * kFrame * 4, NanosecondsAtMost(60));
    state.SetLabel(gfx::blend::FastestKernelSet().Name);
}
BENCHMARK(BM_AlphaBlendConstant_13x13);

} // namespace
