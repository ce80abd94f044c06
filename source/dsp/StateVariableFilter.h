#pragma once

#include <juce_core/juce_core.h>

#include <cmath>

// State-variable filter in zero-delay-feedback form (Simper's trapezoidal SVF). The band
// output k · q1 has unity gain at the centre; a bell adds m1 · q1 to the input.
struct StateVariableFilter
{
    float a1 = 1.0f, a2 = 0.0f, a3 = 0.0f;
    float k = 1.0f;
    float m1 = 0.0f;
    float ic1 = 0.0f, ic2 = 0.0f;

    // The bilinear pre-warp of a centre frequency; filters whose centre never moves can keep it.
    static float warp (float centreHz, float sampleRate) noexcept
    {
        const auto f = juce::jlimit (10.0f, 0.45f * sampleRate, centreHz);
        return std::tan (juce::MathConstants<float>::pi * f / sampleRate);
    }

    void setCoefficients (float centreHz, float damping, float sampleRate) noexcept
    {
        setWarpedCoefficients (warp (centreHz, sampleRate), damping);
    }

    void setWarpedCoefficients (float g, float damping) noexcept
    {
        k = damping;
        a1 = 1.0f / (1.0f + g * (g + k));
        a2 = g * a1;
        a3 = g * a2;
    }

    // Bell of gainDb at the centre with Q 3 (k = 1 / (3A)); 0 dB is flat.
    void setBell (float centreHz, float gainDb, float sampleRate) noexcept
    {
        setWarpedBell (warp (centreHz, sampleRate), gainDb);
    }

    void setWarpedBell (float g, float gainDb) noexcept
    {
        const auto A = std::pow (10.0f, gainDb / 40.0f);
        setWarpedCoefficients (g, 1.0f / (3.0f * A));
        m1 = k * (A * A - 1.0f);
    }

    // Takes another filter's response and keeps this one's states, so a coefficient change
    // made once can serve several channels.
    void copyCoefficientsFrom (const StateVariableFilter& other) noexcept
    {
        a1 = other.a1;
        a2 = other.a2;
        a3 = other.a3;
        k = other.k;
        m1 = other.m1;
    }

    void reset() noexcept { ic1 = ic2 = 0.0f; }

    // One step; returns q1, the band-pass state that both outputs are made from.
    float tick (float u) noexcept { return step (u, a1, a2, a3, ic1, ic2); }

    // The same step on bare coefficients and states, for banks of filters kept as arrays
    // that the compiler can run several at a time.
    static float step (float u, float a1, float a2, float a3, float& ic1, float& ic2) noexcept
    {
        const auto q3 = u - ic2;
        const auto q1 = a1 * ic1 + a2 * q3;
        const auto q2 = ic2 + a2 * ic1 + a3 * q3;
        ic1 = 2.0f * q1 - ic1;
        ic2 = 2.0f * q2 - ic2;
        return q1;
    }

    float bandpass (float u) noexcept { return k * tick (u); }
    float bell (float u) noexcept { return u + m1 * tick (u); }
};
