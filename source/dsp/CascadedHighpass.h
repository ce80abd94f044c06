#pragma once

#include "dsp/FlushTiny.h"
#include "dsp/Lanes.h"
#include "dsp/OnePole.h"

#include <array>

// Both channels of a stereo signal through two one-pole high-passes in series (filters: left
// first, left second, right first, right second), with flushTiny on the result when asked.
// Where vector registers are offered the two channels run side by side in one (lanes 0 and 1),
// each step OnePole's arithmetic, so the bits are those of one channel after the other.
template <bool flushOutput>
void cascadedHighpass (std::array<OnePole, 4>& filters, const float* left, const float* right, float* outLeft, float* outRight,
                       int n) noexcept
{
#if NADREL_HAS_LANES
    using SimdLanes::Lanes;
    const Lanes g1 { filters[0].g, filters[2].g, 0.0f, 0.0f }, g2 { filters[1].g, filters[3].g, 0.0f, 0.0f };
    Lanes s1 { filters[0].s, filters[2].s, 0.0f, 0.0f }, s2 { filters[1].s, filters[3].s, 0.0f, 0.0f };
    const auto highpass = [] (Lanes x, Lanes g, Lanes& state) {
        const auto v = (x - state) * g;
        const auto y = state + v;
        state = flushTinyLanes (y + v);
        return x - y;
    };
    for (int i = 0; i < n; ++i)
    {
        auto y = highpass (highpass (Lanes { left[i], right[i], 0.0f, 0.0f }, g1, s1), g2, s2);
        if constexpr (flushOutput)
            y = flushTinyLanes (y);
        outLeft[i] = y[0];
        outRight[i] = y[1];
    }
    filters[0].s = s1[0];
    filters[2].s = s1[1];
    filters[1].s = s2[0];
    filters[3].s = s2[1];
#else
    for (int i = 0; i < n; ++i)
    {
        auto l = filters[1].highpass (filters[0].highpass (left[i]));
        auto r = filters[3].highpass (filters[2].highpass (right[i]));
        if constexpr (flushOutput)
        {
            l = flushTiny (l);
            r = flushTiny (r);
        }
        outLeft[i] = l;
        outRight[i] = r;
    }
#endif
}
