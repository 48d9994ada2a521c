// SPDX-License-Identifier: MIT

#include "platform/gfx/BlendKernels.h"

#include "platform/gfx/Kernels.h"

#include <array>

#if defined(__x86_64__) || defined(__i386__)
#define NIMBO_BLEND_X86 1
#include <immintrin.h>
// Clang refuses the header of glibc 2.36 in C++ (it uses C's _Bool), so
// Clang builds keep the compiler's own check.
#if __has_include(<sys/platform/x86.h>) && !defined(__clang__)
#include <sys/platform/x86.h>
#define NIMBO_GLIBC_CPU_FEATURES 1
#endif
#endif

namespace gfx::blend {

namespace {

// Every kernel reads what its row loop needs into locals first: for all the
// compiler knows, the pixels it stores could change the fields of the area,
// which it would then read again for every row.

// --- Portable ---------------------------------------------------------------

void ConstantScalar(const Area& area, std::uint8_t alpha)
{
    const int width = area.Width;
    const int height = area.Height;
    const std::ptrdiff_t targetStride = area.TargetStride;
    const std::ptrdiff_t sourceStride = area.SourceStride;
    Color* target = area.Target;
    const Color* source = area.Source;
    for (int y = 0; y < height; ++y, target += targetStride, source += sourceStride) {
        for (int x = 0; x < width; ++x)
            target[x] = BlendConstant(target[x], source[x], alpha);
    }
}

void PremultipliedOpaqueScalar(const Area& area)
{
    const int width = area.Width;
    const int height = area.Height;
    const std::ptrdiff_t targetStride = area.TargetStride;
    const std::ptrdiff_t sourceStride = area.SourceStride;
    Color* target = area.Target;
    const Color* source = area.Source;
    for (int y = 0; y < height; ++y, target += targetStride, source += sourceStride) {
        for (int x = 0; x < width; ++x)
            target[x] = BlendPremultiplied(target[x], source[x], 255);
    }
}

constexpr KernelSet kPortable { "portable", ConstantScalar, PremultipliedOpaqueScalar };

#if defined(NIMBO_BLEND_X86)

// The vector blends mostly work on the channels of each pixel split in two:
// the even bytes (blue, red) and the odd bytes (green, alpha), each widened
// to 16 bits in place, so one multiply serves two channels of every pixel in
// the register and no unpacking or packing is needed. Every product is at
// most 255 * 255 and fits 16 bits unsigned.
//
// Dividing by 255 with rounding to nearest: for 0 <= v <= 255 * 255,
// (v + 128) * 257 / 65536, rounded down, is v / 255 rounded to nearest,
// which is what the one-pixel formulas give (ties cannot occur).

#define NIMBO_SSE2 __attribute__((target("sse2")))
#define NIMBO_AVX2 __attribute__((target("avx2")))

// --- SSE2: four pixels a step ------------------------------------------------

NIMBO_SSE2 inline __m128i Load4(const Color* p)
{
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

NIMBO_SSE2 inline void Store4(Color* p, __m128i v)
{
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v);
}

NIMBO_SSE2 inline __m128i DivideBy255(__m128i v)
{
    return _mm_mulhi_epu16(_mm_add_epi16(v, _mm_set1_epi16(128)), _mm_set1_epi16(257));
}

// Two halves of 16-bit channels, each at most 255, joined into bytes again.
NIMBO_SSE2 inline __m128i JoinHalves(__m128i even, __m128i odd)
{
    return _mm_or_si128(even, _mm_slli_epi16(odd, 8));
}

NIMBO_SSE2 inline __m128i EvenBytes(__m128i v)
{
    return _mm_and_si128(v, _mm_set1_epi16(0xFF));
}

NIMBO_SSE2 inline __m128i OddBytes(__m128i v)
{
    return _mm_srli_epi16(v, 8);
}

NIMBO_SSE2 inline __m128i Constant4(__m128i s, __m128i d, __m128i take, __m128i keep)
{
    const __m128i even = _mm_add_epi16(_mm_mullo_epi16(EvenBytes(s), take), _mm_mullo_epi16(EvenBytes(d), keep));
    const __m128i odd = _mm_add_epi16(_mm_mullo_epi16(OddBytes(s), take), _mm_mullo_epi16(OddBytes(d), keep));
    return JoinHalves(DivideBy255(even), DivideBy255(odd));
}

// src + dst * (255 - srcAlpha) / 255 with a saturating add: the
// premultiplied formula at constant alpha 255, its clamp included.
NIMBO_SSE2 inline __m128i PremultipliedOpaque4(__m128i s, __m128i d)
{
    const __m128i alpha = _mm_srli_epi32(s, 24);
    const __m128i keep = _mm_sub_epi16(_mm_set1_epi16(255), _mm_or_si128(alpha, _mm_slli_epi32(alpha, 16)));
    const __m128i even = DivideBy255(_mm_mullo_epi16(EvenBytes(d), keep));
    const __m128i odd = DivideBy255(_mm_mullo_epi16(OddBytes(d), keep));
    return _mm_adds_epu8(s, JoinHalves(even, odd));
}

NIMBO_SSE2 inline bool AllZero4(__m128i v)
{
    return _mm_movemask_epi8(_mm_cmpeq_epi32(v, _mm_setzero_si128())) == 0xFFFF;
}

NIMBO_SSE2 inline bool AllOpaque4(__m128i v)
{
    constexpr int kAlphaBytes = 0x8888;
    return (_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi32(-1))) & kAlphaBytes) == kAlphaBytes;
}

// A row of at least four pixels, four a step: `steps` steps from the row's
// start, then one last step on the row's last four pixels. The last step is
// blended from the original pixels before the others and stored after them,
// so that no scalar tail is needed; where it overlaps the step before, both
// give the same values.
NIMBO_SSE2 inline void ConstantRow4(Color* target, const Color* source, int steps, int last, __m128i take, __m128i keep)
{
    const __m128i lastPixels = Constant4(Load4(source + last), Load4(target + last), take, keep);
    for (int i = 0; i < steps; ++i) {
        Color* out = target + 4 * i;
        Store4(out, Constant4(Load4(source + 4 * i), Load4(out), take, keep));
    }
    Store4(target + last, lastPixels);
}

// Four pixels of a premultiplied blend; groups of four source pixels that are
// all transparent leave the target alone and groups that are all opaque
// replace it, without arithmetic: most of a check mark is one or the other.
NIMBO_SSE2 inline void PremultipliedOpaqueStep4(Color* target, __m128i s)
{
    if (AllZero4(s))
        return;
    Store4(target, AllOpaque4(s) ? s : PremultipliedOpaque4(s, Load4(target)));
}

// As ConstantRow4, with the shortcuts of PremultipliedOpaqueStep4; a last
// step whose source is all transparent is not stored at all.
NIMBO_SSE2 inline void PremultipliedOpaqueRow4(Color* target, const Color* source, int steps, int last)
{
    const __m128i lastSource = Load4(source + last);
    const __m128i lastPixels = PremultipliedOpaque4(lastSource, Load4(target + last));
    for (int i = 0; i < steps; ++i)
        PremultipliedOpaqueStep4(target + 4 * i, Load4(source + 4 * i));
    if (!AllZero4(lastSource))
        Store4(target + last, lastPixels);
}

// Areas narrower than four pixels use the formula.
NIMBO_SSE2 void ConstantSse2(const Area& area, std::uint8_t alpha)
{
    if (area.Width < 4) {
        ConstantScalar(area, alpha);
        return;
    }
    const __m128i take = _mm_set1_epi16(alpha);
    const __m128i keep = _mm_set1_epi16(std::int16_t(255 - alpha));
    const int steps = (area.Width - 1) / 4;
    const int last = area.Width - 4;
    const int height = area.Height;
    const std::ptrdiff_t targetStride = area.TargetStride;
    const std::ptrdiff_t sourceStride = area.SourceStride;
    Color* target = area.Target;
    const Color* source = area.Source;
    for (int y = 0; y < height; ++y, target += targetStride, source += sourceStride)
        ConstantRow4(target, source, steps, last, take, keep);
}

NIMBO_SSE2 void PremultipliedOpaqueSse2(const Area& area)
{
    if (area.Width < 4) {
        PremultipliedOpaqueScalar(area);
        return;
    }
    const int steps = (area.Width - 1) / 4;
    const int last = area.Width - 4;
    const int height = area.Height;
    const std::ptrdiff_t targetStride = area.TargetStride;
    const std::ptrdiff_t sourceStride = area.SourceStride;
    Color* target = area.Target;
    const Color* source = area.Source;
    for (int y = 0; y < height; ++y, target += targetStride, source += sourceStride)
        PremultipliedOpaqueRow4(target, source, steps, last);
}

constexpr KernelSet kSse2 { "sse2", ConstantSse2, PremultipliedOpaqueSse2 };

// --- AVX2: eight pixels a step ------------------------------------------------

NIMBO_AVX2 inline __m256i Load8(const Color* p)
{
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}

NIMBO_AVX2 inline void Store8(Color* p, __m256i v)
{
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v);
}

NIMBO_AVX2 inline __m256i DivideBy255(__m256i v)
{
    return _mm256_mulhi_epu16(_mm256_add_epi16(v, _mm256_set1_epi16(128)), _mm256_set1_epi16(257));
}

NIMBO_AVX2 inline __m256i JoinHalves(__m256i even, __m256i odd)
{
    return _mm256_or_si256(even, _mm256_slli_epi16(odd, 8));
}

NIMBO_AVX2 inline __m256i EvenBytes(__m256i v)
{
    return _mm256_and_si256(v, _mm256_set1_epi16(0xFF));
}

NIMBO_AVX2 inline __m256i OddBytes(__m256i v)
{
    return _mm256_srli_epi16(v, 8);
}

// The constant-alpha blend on AVX2 needs fewer operations than the split
// into even and odd bytes. The bytes of the two images are interleaved into
// 16-bit pairs (low | high << 8) and one multiply-add weighs both, with a
// weight for low of 0 to 127 and one for high of -128 to -1: for alpha up to
// 127, low is the source weighed by alpha and high the target weighed by
// -(alpha + 1); otherwise low is the target weighed by 255 - alpha and high
// the source weighed by alpha - 256. Either way high lacks 256 times itself,
// which comes with the 128 of rounding as one more interleave, of 128 with
// high. The sum, taken modulo 2^16, is the formula's numerator plus 128:
// at most 255 * 255 + 128.
NIMBO_AVX2 inline __m256i ConstantPairs(__m256i pairs, __m256i highAndRounding, __m256i weights)
{
    const __m256i weighed = _mm256_maddubs_epi16(pairs, weights);
    return _mm256_mulhi_epu16(_mm256_add_epi16(weighed, highAndRounding), _mm256_set1_epi16(257));
}

NIMBO_AVX2 inline __m256i Constant8(__m256i low, __m256i high, __m256i weights)
{
    const __m256i rounding = _mm256_set1_epi8(std::int8_t(0x80));
    return _mm256_packus_epi16(
        ConstantPairs(_mm256_unpacklo_epi8(low, high), _mm256_unpacklo_epi8(rounding, high), weights),
        ConstantPairs(_mm256_unpackhi_epi8(low, high), _mm256_unpackhi_epi8(rounding, high), weights));
}

// 255 minus the alpha of each pixel, in both 16-bit halves of the pixel: one
// byte shuffle of the inverted source.
NIMBO_AVX2 inline __m256i KeepOf(__m256i s)
{
    const __m256i spread = _mm256_setr_epi8(3, -1, 3, -1, 7, -1, 7, -1, 11, -1, 11, -1, 15, -1, 15, -1, //
        3, -1, 3, -1, 7, -1, 7, -1, 11, -1, 11, -1, 15, -1, 15, -1);
    return _mm256_shuffle_epi8(_mm256_xor_si256(s, _mm256_set1_epi32(-1)), spread);
}

NIMBO_AVX2 inline __m256i PremultipliedOpaque8(__m256i s, __m256i d)
{
    const __m256i keep = KeepOf(s);
    const __m256i even = DivideBy255(_mm256_mullo_epi16(EvenBytes(d), keep));
    const __m256i odd = DivideBy255(_mm256_mullo_epi16(OddBytes(d), keep));
    return _mm256_adds_epu8(s, JoinHalves(even, odd));
}

// Rows of eight pixels or more, eight a step, with the same overlapping last
// step as the rows of four. `low` and `high` are the target and source rows
// in the order ConstantPairs wants.
NIMBO_AVX2 inline void ConstantRow8(
    Color* target, const Color* low, const Color* high, int steps, int last, __m256i weights)
{
    const __m256i lastPixels = Constant8(Load8(low + last), Load8(high + last), weights);
    for (int i = 0; i < steps; ++i)
        Store8(target + 8 * i, Constant8(Load8(low + 8 * i), Load8(high + 8 * i), weights));
    Store8(target + last, lastPixels);
}

// Groups of eight source pixels that are all transparent leave the target
// alone. Unlike groups of four, groups of eight are seldom all opaque in a
// mark, and testing for it costs more than it saves.
NIMBO_AVX2 inline void PremultipliedOpaqueStep8(Color* target, __m256i s)
{
    if (_mm256_testz_si256(s, s))
        return;
    Store8(target, PremultipliedOpaque8(s, Load8(target)));
}

NIMBO_AVX2 inline void PremultipliedOpaqueRow8(Color* target, const Color* source, int steps, int last)
{
    const __m256i lastSource = Load8(source + last);
    const __m256i lastPixels = PremultipliedOpaque8(lastSource, Load8(target + last));
    for (int i = 0; i < steps; ++i)
        PremultipliedOpaqueStep8(target + 8 * i, Load8(source + 8 * i));
    if (!_mm256_testz_si256(lastSource, lastSource))
        Store8(target + last, lastPixels);
}

// Areas narrower than eight pixels go four a step.
NIMBO_AVX2 void ConstantAvx2(const Area& area, std::uint8_t alpha)
{
    if (area.Width < 8) {
        ConstantSse2(area, alpha);
        return;
    }
    const bool sourceLow = alpha < 128;
    const int lowWeight = sourceLow ? alpha : 255 - alpha;
    const int highWeight = sourceLow ? -(alpha + 1) : alpha - 256;
    const __m256i weights = _mm256_set1_epi16(std::int16_t(lowWeight | (highWeight & 0xFF) << 8));
    const int steps = (area.Width - 1) / 8;
    const int last = area.Width - 8;
    const int height = area.Height;
    const std::ptrdiff_t targetStride = area.TargetStride;
    const std::ptrdiff_t lowStride = sourceLow ? area.SourceStride : area.TargetStride;
    const std::ptrdiff_t highStride = sourceLow ? area.TargetStride : area.SourceStride;
    Color* target = area.Target;
    const Color* low = sourceLow ? area.Source : area.Target;
    const Color* high = sourceLow ? area.Target : area.Source;
    for (int y = 0; y < height; ++y, target += targetStride, low += lowStride, high += highStride)
        ConstantRow8(target, low, high, steps, last, weights);
}

NIMBO_AVX2 void PremultipliedOpaqueAvx2(const Area& area)
{
    if (area.Width < 8) {
        PremultipliedOpaqueSse2(area);
        return;
    }
    const int steps = (area.Width - 1) / 8;
    const int last = area.Width - 8;
    const int height = area.Height;
    const std::ptrdiff_t targetStride = area.TargetStride;
    const std::ptrdiff_t sourceStride = area.SourceStride;
    Color* target = area.Target;
    const Color* source = area.Source;
    for (int y = 0; y < height; ++y, target += targetStride, source += sourceStride)
        PremultipliedOpaqueRow8(target, source, steps, last);
}

constexpr KernelSet kAvx2 { "avx2", ConstantAvx2, PremultipliedOpaqueAvx2 };

#undef NIMBO_SSE2
#undef NIMBO_AVX2

#endif

struct Supported {
    std::array<KernelSet, 3> Sets {};
    std::size_t Count = 0;
};

Supported Detect()
{
    Supported supported;
    supported.Sets[supported.Count++] = kPortable;
#if defined(NIMBO_BLEND_X86) && defined(NIMBO_GLIBC_CPU_FEATURES)
    // The C library has asked the processor already, at start-up; asking it
    // again costs several microseconds a question inside a virtual machine,
    // and the compiler's own check asks a dozen questions in a constructor
    // that runs before main.
    if (CPU_FEATURE_ACTIVE(SSE2))
        supported.Sets[supported.Count++] = kSse2;
    if (CPU_FEATURE_ACTIVE(AVX2))
        supported.Sets[supported.Count++] = kAvx2;
#elif defined(NIMBO_BLEND_X86)
    __builtin_cpu_init();
    if (__builtin_cpu_supports("sse2"))
        supported.Sets[supported.Count++] = kSse2;
    if (__builtin_cpu_supports("avx2"))
        supported.Sets[supported.Count++] = kAvx2;
#endif
    return supported;
}

} // namespace

std::span<const KernelSet> SupportedKernelSets()
{
    static const Supported supported = Detect();
    return { supported.Sets.data(), supported.Count };
}

const KernelSet& FastestKernelSet()
{
    static const KernelSet& fastest = SupportedKernelSets().back();
    return fastest;
}

} // namespace gfx::blend
