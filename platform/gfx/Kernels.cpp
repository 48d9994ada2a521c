// SPDX-License-Identifier: MIT

#include "platform/gfx/Kernels.h"

#include "platform/gfx/BlendKernels.h"

#include <cstdint>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace gfx {

namespace {

// Filter weights are fixed-point numbers whose sum for one target pixel on
// one axis is exactly kWeightOne, so a uniform source stays exactly uniform.
constexpr int kWeightBits = 12;
constexpr std::uint32_t kWeightOne = 1u << kWeightBits;

using Int64 = std::int64_t;

// std::max and std::min return references, which GCC keeps in memory when
// several are nested; these stay in registers.
constexpr Int64 Larger(Int64 a, Int64 b)
{
    return a > b ? a : b;
}

constexpr Int64 Smaller(Int64 a, Int64 b)
{
    return a < b ? a : b;
}

bool IsSane(Rect r)
{
    const auto inRange = [](int v) { return v >= -kCoordinateLimit && v <= kCoordinateLimit; };
    return inRange(r.X) && inRange(r.Y) && inRange(r.Width) && inRange(r.Height);
}

// The part of rect that lies inside both clip and the bitmap bounds. Works
// in 64 bits, so no edge arithmetic can overflow whatever the caller passes.
Rect VisiblePart(const Bitmap& target, Rect rect, Rect clip)
{
    if (rect.Width <= 0 || rect.Height <= 0 || clip.Width <= 0 || clip.Height <= 0)
        return {};
    const Int64 left = std::max<Int64>({ 0, rect.X, clip.X });
    const Int64 top = std::max<Int64>({ 0, rect.Y, clip.Y });
    const Int64 right
        = std::min<Int64>({ Int64(target.Width()), Int64(rect.X) + rect.Width, Int64(clip.X) + clip.Width });
    const Int64 bottom
        = std::min<Int64>({ Int64(target.Height()), Int64(rect.Y) + rect.Height, Int64(clip.Y) + clip.Height });
    if (right <= left || bottom <= top)
        return {};
    return Rect::FromEdges(int(left), int(top), int(right), int(bottom));
}

// The address of a pixel, for loops that walk rows by the stride; callers
// have clipped, so (x, y) lies inside the bitmap.
Color* PixelAddress(Bitmap& bitmap, int x, int y)
{
    return bitmap.Data() + std::size_t(y) * std::size_t(bitmap.Stride()) + std::size_t(x);
}

const Color* PixelAddress(const Bitmap& bitmap, int x, int y)
{
    return bitmap.Data() + std::size_t(y) * std::size_t(bitmap.Stride()) + std::size_t(x);
}

// For a copy or blend without stretching: the target area whose source
// pixels lie inside the source bitmap, and the offset from source to target.
struct SameSizeArea {
    Rect Area; // target coordinates
    int DeltaX = 0;
    int DeltaY = 0;
};

SameSizeArea MatchSameSize(const Bitmap& target, Rect to, const Bitmap& source, Rect from, Rect clip)
{
    const int dx = to.X - from.X;
    const int dy = to.Y - from.Y;
    const Rect readable = VisiblePart(source, from, source.Bounds());
    return { Intersect(VisiblePart(target, to, clip), readable.Translated(dx, dy)), dx, dy };
}

Int64 FloorDivide(Int64 numerator, Int64 denominator)
{
    const Int64 quotient = numerator / denominator;
    return (numerator % denominator != 0 && (numerator < 0) != (denominator < 0)) ? quotient - 1 : quotient;
}

// numerator / denominator rounded to nearest, ties to even. Ties to even keep
// the weights of mirrored target pixels mirrored.
Int64 RoundHalfEven(Int64 numerator, Int64 denominator)
{
    Int64 quotient = numerator / denominator;
    const Int64 twiceRemainder = 2 * (numerator % denominator);
    if (twiceRemainder > denominator || (twiceRemainder == denominator && (quotient & 1) != 0))
        ++quotient;
    return quotient;
}

// One axis of a stretch: which target positions are written, and for each
// the source positions it reads with their weights.
struct AxisTaps {
    int First = 0; // first target position written
    int Count = 0; // number of target positions written
    bool SingleTap = true;
    std::vector<int> Offsets; // Count + 1 offsets into Indices and Weights
    std::vector<int> Indices; // source positions
    std::vector<std::uint32_t> Weights;
};

struct AxisMapping {
    Int64 ToStart;
    Int64 ToSize;
    Int64 FromStart;
    Int64 FromSize;
    Int64 VisibleLow; // target positions that may be written
    Int64 VisibleHigh;
    Int64 SourceLow; // source positions that may be read
    Int64 SourceHigh;
};

void AddTap(AxisTaps& taps, Int64 index, std::uint32_t weight)
{
    if (weight == 0)
        return;
    taps.Indices.push_back(int(index));
    taps.Weights.push_back(weight);
}

// Area averaging: the target pixel covers source positions [a, b) measured in
// units of 1 / ToSize source pixels, cut to the readable source.
void AddBoxTaps(AxisTaps& taps, const AxisMapping& m, Int64 relative, Int64 low, Int64 high)
{
    const Int64 a = std::max(relative * m.FromSize, low * m.ToSize);
    const Int64 b = std::min((relative + 1) * m.FromSize, high * m.ToSize);
    const Int64 total = b - a;
    Int64 covered = 0;
    Int64 given = 0;
    for (Int64 i = a / m.ToSize; i * m.ToSize < b; ++i) {
        covered += std::min(b, (i + 1) * m.ToSize) - std::max(a, i * m.ToSize);
        const Int64 upTo = RoundHalfEven(covered * kWeightOne, total);
        AddTap(taps, m.FromStart + i, std::uint32_t(upTo - given));
        given = upTo;
    }
}

// Bilinear filtering with pixel centres aligned: the target pixel's centre
// lies at source position u = (relative + 1/2) * FromSize / ToSize - 1/2,
// here counted in units of 1 / (2 * ToSize).
void AddBilinearTaps(AxisTaps& taps, const AxisMapping& m, Int64 relative, Int64 low, Int64 high)
{
    const Int64 unit = 2 * m.ToSize;
    const Int64 u = (2 * relative + 1) * m.FromSize - m.ToSize;
    const Int64 left = FloorDivide(u, unit);
    const Int64 fraction = u - left * unit;
    const auto upper = std::uint32_t(RoundHalfEven(fraction * kWeightOne, unit));
    const Int64 first = std::clamp(left, low, high - 1);
    const Int64 second = std::clamp(left + 1, low, high - 1);
    if (first == second) {
        AddTap(taps, m.FromStart + first, kWeightOne);
        return;
    }
    AddTap(taps, m.FromStart + first, kWeightOne - upper);
    AddTap(taps, m.FromStart + second, upper);
}

AxisTaps BuildTaps(const AxisMapping& m, StretchFilter filter)
{
    AxisTaps taps;
    // Source positions that may be read, relative to FromStart.
    const Int64 low = std::max<Int64>(m.SourceLow - m.FromStart, 0);
    const Int64 high = std::min<Int64>(m.SourceHigh - m.FromStart, m.FromSize);
    if (high <= low)
        return taps;
    const Int64 begin = std::max(m.VisibleLow, m.ToStart);
    const Int64 end = std::min(m.VisibleHigh, m.ToStart + m.ToSize);
    taps.Offsets.push_back(0);
    for (Int64 position = begin; position < end; ++position) {
        const Int64 relative = position - m.ToStart;
        // The target pixel's centre, in units of 1 / (2 * ToSize) source pixels.
        const Int64 centre = (2 * relative + 1) * m.FromSize;
        if (centre < 2 * m.ToSize * low)
            continue;
        if (centre >= 2 * m.ToSize * high)
            break;
        if (taps.Count == 0)
            taps.First = int(position);
        ++taps.Count;
        if (filter == StretchFilter::Nearest || m.FromSize == m.ToSize)
            AddTap(taps, m.FromStart + centre / (2 * m.ToSize), kWeightOne);
        else if (m.FromSize > m.ToSize || filter == StretchFilter::SharpBilinear)
            AddBoxTaps(taps, m, relative, low, high);
        else
            AddBilinearTaps(taps, m, relative, low, high);
        taps.Offsets.push_back(int(taps.Indices.size()));
        if (taps.Offsets.back() - taps.Offsets[taps.Offsets.size() - 2] != 1)
            taps.SingleTap = false;
    }
    return taps;
}

// Writes the area the taps cover. The rows of the source and of the target
// are taken sourceShift and targetShift rows further down: the frames of a
// strip share one set of taps.
void ApplyTaps(Bitmap& target, const Bitmap& source, const AxisTaps& columns, const AxisTaps& rows, bool sameWidth,
    int sourceShift, int targetShift)
{
    const Rect written { columns.First, rows.First, columns.Count, rows.Count };
    if (columns.SingleTap && rows.SingleTap) {
        for (int y = 0; y < rows.Count; ++y) {
            const std::span<const Color> sourceRow = source.Row(rows.Indices[std::size_t(y)] + sourceShift);
            Color* out = target.Row(written.Y + targetShift + y).data() + written.X;
            if (sameWidth) {
                std::memcpy(out, sourceRow.data() + columns.Indices[0], std::size_t(columns.Count) * sizeof(Color));
                continue;
            }
            for (int x = 0; x < columns.Count; ++x)
                out[x] = sourceRow[std::size_t(columns.Indices[std::size_t(x)])];
        }
        return;
    }

    // Separable filtering, one target row at a time: first the source rows
    // under it are weighed into one line of per-channel sums, then each
    // target pixel weighs the columns of that line. With weights summing to
    // 2^12 on each axis every sum stays below 255 * 2^24 and fits 32 bits.
    constexpr std::uint32_t kHalf = std::uint32_t(1) << (2 * kWeightBits - 1);
    const int columnLow = columns.Indices.front();
    const int columnHigh = columns.Indices.back() + 1;
    std::vector<std::uint32_t> line(std::size_t(columnHigh - columnLow) * 4);
    for (int y = 0; y < rows.Count; ++y) {
        std::fill(line.begin(), line.end(), 0u);
        for (int j = rows.Offsets[std::size_t(y)]; j < rows.Offsets[std::size_t(y) + 1]; ++j) {
            const auto* bytes = reinterpret_cast<const std::uint8_t*>(
                PixelAddress(source, columnLow, rows.Indices[std::size_t(j)] + sourceShift));
            const std::uint32_t weight = rows.Weights[std::size_t(j)];
            for (std::size_t b = 0; b < line.size(); ++b)
                line[b] += weight * bytes[b];
        }
        Color* out = PixelAddress(target, written.X, written.Y + targetShift + y);
        for (int x = 0; x < columns.Count; ++x) {
            std::uint32_t sum[4] = { kHalf, kHalf, kHalf, kHalf };
            for (int i = columns.Offsets[std::size_t(x)]; i < columns.Offsets[std::size_t(x) + 1]; ++i) {
                const std::uint32_t* sums = line.data() + std::size_t(columns.Indices[std::size_t(i)] - columnLow) * 4;
                const std::uint32_t weight = columns.Weights[std::size_t(i)];
                for (int c = 0; c < 4; ++c)
                    sum[c] += weight * sums[c];
            }
            constexpr int kShift = 2 * kWeightBits;
            out[x] = (sum[0] >> kShift) | ((sum[1] >> kShift) << 8) | ((sum[2] >> kShift) << 16)
                | ((sum[3] >> kShift) << 24);
        }
    }
}

Rect ResampleInto(Bitmap& target, Rect to, const Bitmap& source, Rect from, Rect clip, StretchFilter filter)
{
    const Rect visible = VisiblePart(target, to, clip);
    if (visible.IsEmpty())
        return {};
    const AxisTaps columns
        = BuildTaps({ to.X, to.Width, from.X, from.Width, visible.Left(), visible.Right(), 0, source.Width() }, filter);
    const AxisTaps rows = BuildTaps(
        { to.Y, to.Height, from.Y, from.Height, visible.Top(), visible.Bottom(), 0, source.Height() }, filter);
    if (columns.Count == 0 || rows.Count == 0)
        return {};
    ApplyTaps(target, source, columns, rows, to.Width == from.Width, 0, 0);
    return { columns.First, rows.First, columns.Count, rows.Count };
}

// Rows this short are copied in place: a library call per row would cost
// more than the copy itself.
constexpr int kShortRow = 32;

void CopyPixels(Color* target, const Color* source, int count)
{
    if (count >= kShortRow) {
        std::memcpy(target, source, std::size_t(count) * sizeof(Color));
        return;
    }
    int x = 0;
#if defined(__SSE2__)
    for (; x + 4 <= count; x += 4) {
        _mm_storeu_si128(
            reinterpret_cast<__m128i*>(target + x), _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + x)));
    }
#endif
    for (; x < count; ++x)
        target[x] = source[x];
}

// Blends two areas of the same size with the fastest kernels the processor
// runs. A constant alpha of 255 without source alpha is a copy.
void BlendArea(const blend::Area& area, std::uint8_t constantAlpha, SourceAlpha format)
{
    static const blend::KernelSet& kernels = blend::FastestKernelSet();
    if (format == SourceAlpha::Ignored) {
        if (constantAlpha != 255) {
            kernels.Constant(area, constantAlpha);
            return;
        }
        for (int y = 0; y < area.Height; ++y)
            CopyPixels(area.Target + y * area.TargetStride, area.Source + y * area.SourceStride, area.Width);
        return;
    }
    if (constantAlpha == 255) {
        kernels.PremultipliedOpaque(area);
        return;
    }
    // Nothing draws a premultiplied source with a constant alpha below 255
    // often enough to need a vector path.
    for (int y = 0; y < area.Height; ++y) {
        Color* target = area.Target + y * area.TargetStride;
        const Color* source = area.Source + y * area.SourceStride;
        for (int x = 0; x < area.Width; ++x)
            target[x] = BlendPremultiplied(target[x], source[x], constantAlpha);
    }
}

// The blends whose sizes differ, or whose source is the target itself: the
// source is brought to the target's size and place first (this also applies
// the source clipping rule and separates a source that is the target
// itself), then blended pixel for pixel. Kept out of AlphaBlend, so that the
// common same-size call does not pay for this part's registers and stack.
Rect BlendResampled(Bitmap& target, Rect to, const Bitmap& source, Rect from, std::uint8_t constantAlpha,
    SourceAlpha format, Rect clip, StretchFilter filter)
{
    const Rect visible = VisiblePart(target, to, clip);
    if (visible.IsEmpty())
        return {};
    Bitmap resampled(visible.Width, visible.Height);
    const Rect local
        = ResampleInto(resampled, to.Translated(-visible.X, -visible.Y), source, from, resampled.Bounds(), filter);
    if (local.IsEmpty())
        return {};
    BlendArea({ PixelAddress(target, visible.X + local.X, visible.Y + local.Y), target.Stride(),
                  PixelAddress(resampled, local.X, local.Y), resampled.Stride(), local.Width, local.Height },
        constantAlpha, format);
    return local.Translated(visible.X, visible.Y);
}

} // namespace

Rect FillRect(Bitmap& target, Rect rect, Color color)
{
    return FillRect(target, rect, color, target.Bounds());
}

Rect FillRect(Bitmap& target, Rect rect, Color color, Rect clip)
{
    const Rect visible = VisiblePart(target, rect, clip);
    if (visible.IsEmpty())
        return {};
    Color* first = PixelAddress(target, visible.X, visible.Y);
    std::fill_n(first, visible.Width, color);
    // Later rows copy the first: the library's copy uses the widest stores
    // the processor has, which a fill loop built for any x86-64 cannot.
    for (int y = 1; y < visible.Height; ++y)
        CopyPixels(first + std::size_t(y) * std::size_t(target.Stride()), first, visible.Width);
    return visible;
}

Rect Stretch(Bitmap& target, Rect to, const Bitmap& source, Rect from, Rect clip, StretchFilter filter)
{
    if (!IsSane(to) || !IsSane(from) || to.IsEmpty() || from.IsEmpty() || source.IsEmpty())
        return {};
    if (&target == &source) {
        const Bitmap copy = source;
        return ResampleInto(target, to, copy, from, clip, filter);
    }
    if (to.Width == from.Width && to.Height == from.Height) {
        // Every filter copies exactly at 1:1; skip building the taps.
        const SameSizeArea match = MatchSameSize(target, to, source, from, clip);
        const Rect area = match.Area;
        if (area.IsEmpty())
            return {};
        Color* out = PixelAddress(target, area.X, area.Y);
        const Color* in = PixelAddress(source, area.X - match.DeltaX, area.Y - match.DeltaY);
        for (int y = 0; y < area.Height; ++y)
            CopyPixels(out + std::size_t(y) * std::size_t(target.Stride()),
                in + std::size_t(y) * std::size_t(source.Stride()), area.Width);
        return area;
    }
    return ResampleInto(target, to, source, from, clip, filter);
}

Rect StretchHalftone(Bitmap& target, Rect to, const Bitmap& source, Rect from, Rect clip)
{
    return Stretch(target, to, source, from, clip, StretchFilter::Halftone);
}

Rect StretchNearest(Bitmap& target, Rect to, const Bitmap& source, Rect from, Rect clip)
{
    return Stretch(target, to, source, from, clip, StretchFilter::Nearest);
}

Rect StretchSharpBilinear(Bitmap& target, Rect to, const Bitmap& source, Rect from, Rect clip)
{
    return Stretch(target, to, source, from, clip, StretchFilter::SharpBilinear);
}

bool StretchFrames(Bitmap& target, const Bitmap& source, int frames, StretchFilter filter)
{
    if (&target == &source || frames <= 0 || target.IsEmpty() || source.IsEmpty() || target.Height() % frames != 0
        || source.Height() % frames != 0)
        return false;
    const int toFrame = target.Height() / frames;
    const int fromFrame = source.Height() / frames;
    // Every frame maps alike: the taps of the first serve them all.
    const AxisTaps columns
        = BuildTaps({ 0, target.Width(), 0, source.Width(), 0, target.Width(), 0, source.Width() }, filter);
    const AxisTaps rows = BuildTaps({ 0, toFrame, 0, fromFrame, 0, toFrame, 0, fromFrame }, filter);
    if (columns.Count == 0 || rows.Count == 0)
        return true;
    for (int frame = 0; frame < frames; ++frame)
        ApplyTaps(target, source, columns, rows, target.Width() == source.Width(), frame * fromFrame, frame * toFrame);
    return true;
}

Rect AlphaBlend(Bitmap& target, Rect to, const Bitmap& source, Rect from, std::uint8_t constantAlpha,
    SourceAlpha format, Rect clip, StretchFilter filter)
{
    if (constantAlpha == 0 || !IsSane(to) || !IsSane(from) || to.IsEmpty() || from.IsEmpty() || source.IsEmpty())
        return {};
    if (to.Width == from.Width && to.Height == from.Height && &target != &source) {
        // The pixels written lie inside the target, `to` and the clip, and
        // their source pixels inside the source, whose edges move by the
        // offset from `from` to `to`. Worked out here in one go, since at the
        // control's size this costs as much as the blend; in 64 bits, as the
        // clip may hold anything.
        const Int64 dx = Int64(to.X) - from.X;
        const Int64 dy = Int64(to.Y) - from.Y;
        const Int64 left = Larger(Larger(0, to.X), Larger(clip.X, dx));
        const Int64 top = Larger(Larger(0, to.Y), Larger(clip.Y, dy));
        const Int64 right = Smaller(
            Smaller(target.Width(), Int64(to.X) + to.Width), Smaller(Int64(clip.X) + clip.Width, source.Width() + dx));
        const Int64 bottom = Smaller(Smaller(target.Height(), Int64(to.Y) + to.Height),
            Smaller(Int64(clip.Y) + clip.Height, source.Height() + dy));
        if (right <= left || bottom <= top)
            return {};
        const Rect area = Rect::FromEdges(int(left), int(top), int(right), int(bottom));
        BlendArea({ PixelAddress(target, area.X, area.Y), target.Stride(),
                      PixelAddress(source, int(left - dx), int(top - dy)), source.Stride(), area.Width, area.Height },
            constantAlpha, format);
        return area;
    }

    return BlendResampled(target, to, source, from, constantAlpha, format, clip, filter);
}

} // namespace gfx
