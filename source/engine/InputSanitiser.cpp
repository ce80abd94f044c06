#include "engine/InputSanitiser.h"

#include "dsp/WideBuild.h"

#include <limits>

namespace InputSanitiser
{
namespace
{
// sanitised, a vector of V at a time: the comparisons pick exactly what jlimit picks, and a
// finite float's magnitude is at most the largest float (a NaN's or an infinity's is not).
template <typename V, typename Ints>
[[gnu::always_inline]] inline void sanitiseSpan (float* samples, int n) noexcept
{
    constexpr int width = static_cast<int> (sizeof (V) / sizeof (float));
    const auto low = V {} - ceiling, high = V {} + ceiling, largest = V {} + std::numeric_limits<float>::max();
    int i = 0;
    for (; i + width <= n; i += width)
    {
        V x;
        __builtin_memcpy (&x, samples + i, sizeof (x));
        const auto bits = __builtin_bit_cast (Ints, x);
        const auto magnitude = __builtin_bit_cast (V, bits & 0x7fffffff);
        const auto below = x < low, above = high < x;
        const auto limited = (below & __builtin_bit_cast (Ints, low)) | (above & __builtin_bit_cast (Ints, high)) | (~(below | above) & bits);
        const auto result = limited & (magnitude <= largest);
        __builtin_memcpy (samples + i, &result, sizeof (result));
    }
    for (; i < n; ++i)
        samples[i] = sanitised (samples[i]);
}

using FourFloats = float __attribute__ ((vector_size (16)));
using FourInts = int __attribute__ ((vector_size (16)));
using EightFloats = float __attribute__ ((vector_size (32)));
using EightInts = int __attribute__ ((vector_size (32)));

void sanitiseBaseline (float* samples, int n) noexcept { sanitiseSpan<FourFloats, FourInts> (samples, n); }
NADREL_WIDE_TARGET void sanitiseWide (float* samples, int n) noexcept { sanitiseSpan<EightFloats, EightInts> (samples, n); }
} // namespace

void sanitise (float* samples, int n) noexcept
{
    WideBuild::enabled() ? sanitiseWide (samples, n) : sanitiseBaseline (samples, n);
}
} // namespace InputSanitiser
