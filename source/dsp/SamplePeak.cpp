/*
 * Finds the largest absolute sample value in a block. A vector loop keeps a running maximum per
 * lane, the lanes are then merged, and a scalar loop covers the leftover samples. ofBaseline uses
 * four lanes and ofWide eight, and `of` picks one of them at run time. With no samples the result
 * is 0.
 */
#include "dsp/SamplePeak.h"

#include "dsp/WideBuild.h"

#include <algorithm>
#include <cmath>

namespace SamplePeak
{
namespace
{
// Magnitudes compared as integers: for floats without their sign bit the order of the bits is
// the order of the values.
template <typename Ints, int width>
[[gnu::always_inline]] inline float peakOf (const float* samples, int n) noexcept
{
    Ints peaks {};
    int i = 0;
    for (; i + width <= n; i += width)
    {
        Ints x;
        __builtin_memcpy (&x, samples + i, sizeof (x));
        // Clearing the sign bit gives the magnitude's bits as a non-negative int, so a plain
        // signed comparison orders them.
        const auto magnitudes = x & 0x7fffffff;
        peaks = magnitudes > peaks ? magnitudes : peaks;
    }
    int peak = 0;
    for (int k = 0; k < width; ++k)
        peak = std::max (peak, static_cast<int> (peaks[k]));
    // The best lane's bits turned back into a float. For example, with n = 10 and width 4, the
    // vector loop covers 8 samples and the loop below takes the last 2.
    auto result = __builtin_bit_cast (float, peak);
    for (; i < n; ++i)
        result = std::max (result, std::abs (samples[i]));
    return result;
}

using FourInts = int __attribute__ ((vector_size (16)));
using EightInts = int __attribute__ ((vector_size (32)));

float ofBaseline (const float* samples, int n) noexcept { return peakOf<FourInts, 4> (samples, n); }
NADREL_WIDE_TARGET float ofWide (const float* samples, int n) noexcept { return peakOf<EightInts, 8> (samples, n); }
} // namespace

float of (const float* samples, int n) noexcept
{
    // The choice is made per call, so switching WideBuild on or off takes effect on the next
    // block.
    return WideBuild::enabled() ? ofWide (samples, n) : ofBaseline (samples, n);
}
} // namespace SamplePeak
