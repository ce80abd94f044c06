#pragma once

#include <cmath>

// A feedback loop running under flush-to-zero can hover for ever around 1e-36: once the
// small terms of an interpolator are flushed, it gains a little at high frequencies. Cutting
// values 600 dB down (far below hearing, far above the denormal range) lets a tail end in
// true silence.
inline float flushTiny (float x) noexcept
{
    return std::abs (x) < 1.0e-30f ? 0.0f : x;
}
