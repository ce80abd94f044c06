#pragma once

#include "dsp/LogExp.h"

#include <algorithm>

// Decibel conversions for the per-sample paths: the natural logarithm and exponential in
// double precision (LogExp) instead of log10 and pow in single precision, four values at a
// time or one. They land within a unit in the last place of the exact value rounded to float
// (closer than juce::Decibels). A value gives the same bits alone as among others.
namespace LevelMath
{
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi" // eight lanes in the AVX2 builds: see dsp/Octets.h

constexpr double decibelsPerNeper = 8.6858896380650365;  // 20 / ln 10
constexpr double nepersPerDecibel = 0.11512925464970229; // ln 10 / 20

using Floats = SimdLanes::Lanes;
using SimdLanes::select;
using SimdLanes::splat;

// 20 · log10 (gain), never below floorDb; floorDb for a gain of 0 or less.
template <typename F>
[[gnu::always_inline]] inline F gainToDb (F gain, float floorDb) noexcept
{
    const auto floor = splat<F> (floorDb);
    const auto level = LogExp::logScaled (gain, decibelsPerNeper);
    return select (gain > splat<F> (0.0f), select (floor < level, level, floor), floor);
}

// 10 · log10 (ratio) of two powers (ratio > 0).
template <typename F>
[[gnu::always_inline]] inline F powerRatioToDb (F ratio) noexcept
{
    return LogExp::logScaled (ratio, 0.5 * decibelsPerNeper);
}

// 10^(dB / 20).
template <typename F>
[[gnu::always_inline]] inline F dbToGain (F decibels) noexcept
{
    return LogExp::expScaled (decibels, nepersPerDecibel);
}

// The same, 0 for levels at or below silentDb.
template <typename F>
[[gnu::always_inline]] inline F dbToGain (F decibels, float silentDb) noexcept
{
    if constexpr (LogExp::isLanes<F>)
        return select (decibels > splat<F> (silentDb), dbToGain (decibels), splat<F> (0.0f));
    else
        return decibels > silentDb ? dbToGain (decibels) : 0.0f;
}

// n values at a time, four by four: out[i] = convert (in[i]), `convert` taking Floats and
// float alike. The last few are padded with `padding`, which must be a value the conversion
// takes; a last one alone is converted on its own.
template <typename Convert>
[[gnu::always_inline]] inline void convertAll (const float* in, float* out, int n, float padding, Convert&& convert) noexcept
{
    constexpr int width = SimdLanes::count;
    int i = 0;
    for (; i + width <= n; i += width)
    {
        Floats x;
        __builtin_memcpy (&x, in + i, sizeof (x));
        const auto y = convert (x);
        __builtin_memcpy (out + i, &y, sizeof (y));
    }
    if (i == n - 1)
    {
        out[i] = convert (in[i]);
    }
    else if (i < n)
    {
        auto x = SimdLanes::broadcast (padding);
        for (int k = 0; k < n - i; ++k)
            x[k] = in[i + k];
        const auto y = convert (x);
        for (int k = 0; k < n - i; ++k)
            out[i + k] = y[k];
    }
}
#pragma GCC diagnostic pop
} // namespace LevelMath
