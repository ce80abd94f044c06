/*
 * Clamps n samples in place to ±ceiling, turns NaN and infinities into 0, and returns the largest
 * resulting magnitude. sanitise uses the eight-lane AVX2 path when WideBuild::enabled() says so,
 * otherwise the four-lane SSE path; on builds that are not x86_64, both are the scalar loop. Each
 * vector path handles whole groups of lanes and then passes the leftover samples, with its running
 * peak, to sanitiseOneByOne.
 */
#include "engine/InputSanitiser.h"

#include "dsp/WideBuild.h"

#include <algorithm>
#include <limits>

#if defined(__x86_64__)
    #include <immintrin.h>
#endif

namespace InputSanitiser
{
namespace
{
// This is the scalar form and the tail of the vector paths. peak carries in the running maximum,
// so an empty tail (n - i == 0) returns it unchanged.
[[gnu::always_inline]] inline float sanitiseOneByOne (float* samples, int n, float peak) noexcept
{
    for (int i = 0; i < n; ++i)
    {
        samples[i] = sanitised (samples[i]);
        peak = std::max (peak, std::abs (samples[i]));
    }
    return peak;
}

#if defined(__x86_64__)
// sanitised, a vector at a time: min and max pick exactly what jlimit picks for every finite
// sample (they differ only for NaN), and a finite float's magnitude is at most the largest
// float (a NaN's or an infinity's is not), so the rest become 0.
float sanitiseBaseline (float* samples, int n) noexcept
{
    const auto low = _mm_set1_ps (-ceiling), high = _mm_set1_ps (ceiling), largest = _mm_set1_ps (std::numeric_limits<float>::max());
    const auto magnitudeBits = _mm_castsi128_ps (_mm_set1_epi32 (0x7fffffff));
    auto peaks = _mm_setzero_ps();
    int i = 0;
    for (; i + 4 <= n; i += 4)
    {
        const auto x = _mm_loadu_ps (samples + i);
        // Lanes that are infinite (magnitude above the largest float) or NaN compare false and
        // give an all-zero mask.
        const auto finite = _mm_cmple_ps (_mm_and_ps (x, magnitudeBits), largest);
        // For example, 1500 clamps to 1000 and is kept; +infinity also clamps to 1000, but the
        // zero mask turns it into 0.
        const auto result = _mm_and_ps (_mm_max_ps (_mm_min_ps (x, high), low), finite);
        _mm_storeu_ps (samples + i, result);
        // Peaks start at 0 and only take non-negative magnitudes, so when n is below 4 the tail
        // starts from 0.
        peaks = _mm_max_ps (peaks, _mm_and_ps (result, magnitudeBits));
    }
    alignas (16) float lanes[4];
    _mm_store_ps (lanes, peaks);
    return sanitiseOneByOne (samples + i, n - i, std::max ({ lanes[0], lanes[1], lanes[2], lanes[3] }));
}

NADREL_WIDE_TARGET float sanitiseWide (float* samples, int n) noexcept
{
    const auto low = _mm256_set1_ps (-ceiling), high = _mm256_set1_ps (ceiling), largest = _mm256_set1_ps (std::numeric_limits<float>::max());
    const auto magnitudeBits = _mm256_castsi256_ps (_mm256_set1_epi32 (0x7fffffff));
    auto peaks = _mm256_setzero_ps();
    int i = 0;
    for (; i + 8 <= n; i += 8)
    {
        const auto x = _mm256_loadu_ps (samples + i);
        const auto finite = _mm256_cmp_ps (_mm256_and_ps (x, magnitudeBits), largest, _CMP_LE_OQ);
        const auto result = _mm256_and_ps (_mm256_max_ps (_mm256_min_ps (x, high), low), finite);
        _mm256_storeu_ps (samples + i, result);
        peaks = _mm256_max_ps (peaks, _mm256_and_ps (result, magnitudeBits));
    }
    alignas (32) float lanes[8];
    _mm256_store_ps (lanes, peaks);
    return sanitiseOneByOne (samples + i, n - i, *std::max_element (lanes, lanes + 8));
}
#else
float sanitiseBaseline (float* samples, int n) noexcept { return sanitiseOneByOne (samples, n, 0.0f); }
float sanitiseWide (float* samples, int n) noexcept { return sanitiseOneByOne (samples, n, 0.0f); }
#endif
} // namespace

float sanitise (float* samples, int n) noexcept
{
    return WideBuild::enabled() ? sanitiseWide (samples, n) : sanitiseBaseline (samples, n);
}
} // namespace InputSanitiser
