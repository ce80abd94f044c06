#pragma once

#include "dsp/FlushTiny.h"

#include <juce_core/juce_core.h>

#include <cmath>

// First-order filter in zero-delay-feedback (trapezoidal) form. One coefficient, one state;
// the low-pass and high-pass outputs come from the same step. Used by the detector, the
// auto gain and every reverb engine.
struct OnePole
{
    float g = 0.0f;
    float s = 0.0f;

    // Cutoffs are kept inside [10 Hz, 0.45 · fs] so the bilinear warp stays well behaved.
    static float coefficient (float cutoffHz, float sampleRate) noexcept
    {
        const auto f = juce::jlimit (10.0f, 0.45f * sampleRate, cutoffHz);
        const auto t = std::tan (juce::MathConstants<float>::pi * f / sampleRate);
        return t / (1.0f + t);
    }

    void setCutoff (float cutoffHz, float sampleRate) noexcept { g = coefficient (cutoffHz, sampleRate); }
    void reset() noexcept { s = 0.0f; }

    // A state that has died away becomes exactly 0; true when the filter is at rest.
    bool settle() noexcept { return settleTiny (s); }

    float lowpass (float x) noexcept
    {
        const auto v = (x - s) * g;
        const auto y = s + v;
        // Under flush-to-zero a state near 1e-36 stops decaying (its step underflows to 0)
        // and would hold that as a DC for ever; cut, a reverb's tail ends in true silence.
        s = flushTiny (y + v);
        return y;
    }

    float highpass (float x) noexcept { return x - lowpass (x); }
};
