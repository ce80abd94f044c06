#pragma once

#include "dsp/SamplePeak.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>

// The largest magnitude in a buffer's samples, over every channel: what
// juce::AudioBuffer::getMagnitude gives (0 for no samples, +0 for silence of either sign).
// A call of a few samples takes them one by one: a vector search's set-up is most of what such
// a call would pay for it.
inline float magnitudeOf (const juce::AudioBuffer<float>& buffer) noexcept
{
    const auto n = buffer.getNumSamples();
    float peak = 0.0f;
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
    {
        const auto* samples = buffer.getReadPointer (ch);
        if (n > 8)
        {
            peak = juce::jmax (peak, SamplePeak::of (samples, n));
            continue;
        }
        for (int i = 0; i < n; ++i)
            peak = juce::jmax (peak, std::abs (samples[i]));
    }
    return peak;
}
