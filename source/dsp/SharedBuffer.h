#pragma once

#include "dsp/SameSamples.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <memory>

// Samples made once and read by many, never written once shared: the room responses and the
// responses made from them, which every instance of the plug-in would otherwise copy.
using SharedBuffer = std::shared_ptr<const juce::AudioBuffer<float>>;

inline SharedBuffer shareCopyOf (const juce::AudioBuffer<float>& buffer) { return std::make_shared<const juce::AudioBuffer<float>> (buffer); }

// Both absent, the same buffer, or the same shape and bits.
inline bool sameSamples (const SharedBuffer& a, const SharedBuffer& b)
{
    if (a == b)
        return true;
    return a != nullptr && b != nullptr && sameSamples (*a, *b);
}
