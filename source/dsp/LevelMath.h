#pragma once

#include "dsp/LogExp.h"

#include <algorithm>

// Decibel conversions for the per-sample paths: the natural logarithm and exponential in
// double precision (LogExp) instead of log10 and pow in single precision, four values at a
// time. They land within a unit in the last place of the exact value rounded to float (closer
// than juce::Decibels). A single value goes through the same lanes, so it gives the same bits
// as it would among others.
namespace LevelMath
{
constexpr double decibelsPerNeper = 8.6858896380650365;  // 20 / ln 10
constexpr double nepersPerDecibel = 0.11512925464970229; // ln 10 / 20

using Floats = SimdLanes::Lanes;

// 20 · log10 (gain), never below floorDb; floorDb for a gain of 0 or less.
[[gnu::always_inline]] inline Floats gainToDb (Floats gain, float floorDb) noexcept
{
    const auto floor = SimdLanes::broadcast (floorDb);
    const auto level = LogExp::logScaled (gain, decibelsPerNeper);
    return SimdLanes::select (gain > SimdLanes::broadcast (0.0f), SimdLanes::select (floor < level, level, floor), floor);
}

// 10 · log10 (ratio) of two powers (ratio > 0).
[[gnu::always_inline]] inline Floats powerRatioToDb (Floats ratio) noexcept
{
    return LogExp::logScaled (ratio, 0.5 * decibelsPerNeper);
}

// 10^(dB / 20).
[[gnu::always_inline]] inline Floats dbToGain (Floats decibels) noexcept
{
    return LogExp::expScaled (decibels, nepersPerDecibel);
}

// The same, 0 for levels at or below silentDb.
[[gnu::always_inline]] inline Floats dbToGain (Floats decibels, float silentDb) noexcept
{
    return SimdLanes::select (decibels > SimdLanes::broadcast (silentDb), dbToGain (decibels), SimdLanes::broadcast (0.0f));
}

inline float gainToDb (float gain, float floorDb) noexcept { return gainToDb (SimdLanes::broadcast (gain), floorDb)[0]; }
inline float powerRatioToDb (float ratio) noexcept { return powerRatioToDb (SimdLanes::broadcast (ratio))[0]; }
inline float dbToGain (float decibels) noexcept { return dbToGain (SimdLanes::broadcast (decibels))[0]; }
inline float dbToGain (float decibels, float silentDb) noexcept { return decibels > silentDb ? dbToGain (decibels) : 0.0f; }

// n values at a time, four by four: out[i] = convert (in[i]). The last few are padded with
// `padding`, which must be a value the conversion takes.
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
    if (i < n)
    {
        auto x = SimdLanes::broadcast (padding);
        for (int k = 0; k < n - i; ++k)
            x[k] = in[i + k];
        const auto y = convert (x);
        for (int k = 0; k < n - i; ++k)
            out[i + k] = y[k];
    }
}
} // namespace LevelMath
