#pragma once

#include <cmath>

// Slow sine/cosine pair for delay modulation, advanced by a complex rotation per sample.
// The magnitude is pulled back towards 1 with one Newton step each sample, so float
// rounding never lets the modulation depth drift over hours of playback.
struct QuadraturePhasor
{
    float cosine = 1.0f;
    float sine = 0.0f;
    float stepCosine = 1.0f;
    float stepSine = 0.0f;

    void setRate (double hertz, double sampleRate) noexcept
    {
        const auto angle = 2.0 * 3.14159265358979323846 * hertz / sampleRate;
        stepCosine = static_cast<float> (std::cos (angle));
        stepSine = static_cast<float> (std::sin (angle));
    }

    void setPhase (double radians) noexcept
    {
        cosine = static_cast<float> (std::cos (radians));
        sine = static_cast<float> (std::sin (radians));
    }

    void advance() noexcept
    {
        const auto c = cosine * stepCosine - sine * stepSine;
        const auto s = cosine * stepSine + sine * stepCosine;
        const auto renormalise = 1.5f - 0.5f * (c * c + s * s);
        cosine = c * renormalise;
        sine = s * renormalise;
    }
};
