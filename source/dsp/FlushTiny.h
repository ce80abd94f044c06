#pragma once

#include "dsp/Lanes.h"

#include <algorithm>
#include <cmath>

// A feedback loop running under flush-to-zero can hover for ever around 1e-36: once the
// small terms of an interpolator are flushed, it gains a little at high frequencies. Cutting
// values 600 dB down (far below hearing, far above the denormal range) lets a tail end in
// true silence.
inline bool isTiny (float x) noexcept
{
    return std::abs (x) < 1.0e-30f;
}

inline float flushTiny (float x) noexcept
{
    return isTiny (x) ? 0.0f : x;
}

#if NADREL_HAS_LANES
// The same for four values side by side, with the same bits.
inline SimdLanes::Lanes flushTinyLanes (SimdLanes::Lanes x) noexcept
{
    const auto magnitude = __builtin_bit_cast (SimdLanes::Lanes, __builtin_bit_cast (SimdLanes::LaneInts, x) & 0x7fffffff);
    return SimdLanes::select (magnitude < 1.0e-30f, SimdLanes::broadcast (0.0f), x);
}
#endif

// The same threshold for states that have died away: a filter state or delay line holding
// nothing above it has rung out, and setting it to 0 changes nothing anyone can hear (or any
// sample above the float rounding of a real signal). Once everything in a chain is 0 and its
// input is 0 too, it stays 0 and need not run. settleTiny sets a state that has died away to
// exactly 0 and says whether it is 0 now.
inline bool settleTiny (float& state) noexcept
{
    if (isTiny (state))
        state = 0.0f;
    return state == 0.0f;
}

template <typename Range>
bool settleTiny (Range& states) noexcept
{
    bool settled = true;
    for (auto& s : states)
        settled = settleTiny (s) && settled;
    return settled;
}

// True when every sample is exactly 0 (either sign).
inline bool isSilent (const float* samples, int n) noexcept
{
    return std::all_of (samples, samples + n, [] (float x) { return x == 0.0f; });
}

// The same for a length known when compiled: 1 is one comparison, 0 any length.
template <int fixedLength>
inline bool isSilent (const float* samples, int variableLength) noexcept
{
    if constexpr (fixedLength == 1)
        return samples[0] == 0.0f;
    else
        return isSilent (samples, variableLength);
}
