#pragma once

#include "dsp/FlushTiny.h"

#include <cmath>

// Peak envelope with separate rise and fall time constants.
struct EnvelopeFollower
{
    float rise = 0.0f;
    float fall = 0.0f;
    float envelope = 0.0f;

    // Coefficient of a one-pole smoother with time constant tau seconds.
    static float timeCoefficient (float tauSeconds, float sampleRate) noexcept
    {
        return std::exp (-1.0f / (tauSeconds * sampleRate));
    }

    void setTimes (float riseSeconds, float fallSeconds, float sampleRate) noexcept
    {
        rise = timeCoefficient (riseSeconds, sampleRate);
        fall = timeCoefficient (fallSeconds, sampleRate);
    }

    void reset() noexcept { envelope = 0.0f; }

    bool settle() noexcept { return settleTiny (envelope); }

    float process (float r) noexcept
    {
        envelope = follow (r, envelope, rise, fall);
        return envelope;
    }

    // The same step on bare values, for banks of envelopes kept as arrays.
    static float follow (float r, float envelope, float rise, float fall) noexcept
    {
        const auto c = r <= envelope ? fall : rise;
        return r + (envelope - r) * c;
    }
};
