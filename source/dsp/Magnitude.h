#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>

// The largest magnitude in a buffer's samples, over every channel: what
// juce::AudioBuffer::getMagnitude gives (0 for no samples, +0 for silence of either sign),
// without its search for each channel's lowest and highest sample, which is most of what a
// call of a sample or two would pay for it.
inline float magnitudeOf (const juce::AudioBuffer<float>& buffer) noexcept
{
    float peak = 0.0f;
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
    {
        const auto* samples = buffer.getReadPointer (ch);
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            peak = juce::jmax (peak, std::abs (samples[i]));
    }
    return peak;
}
