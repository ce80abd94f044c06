#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

// Several hosts feed a copy of the track into the sidechain when the user has routed none.
// Ducking the track against itself would only pump it, so once per block this decides
// whether the sidechain carries a signal of its own.
class SidechainCheck
{
public:
    struct Decision
    {
        bool used = false;   // false: the detector and the carve hear silence this block
        bool active = false; // the new value of the sidechainActive reading
    };

    // Both views are already free of non-finite samples. wasActive is the reading as it
    // stands; one case (a silent sidechain with no copy seen) leaves it as it is.
    Decision check (const juce::AudioBuffer<float>& main, const juce::AudioBuffer<float>& sidechain, bool wasActive) noexcept;
    // The same with the sidechain's peak (its largest magnitude) already known.
    Decision check (const juce::AudioBuffer<float>& main, const juce::AudioBuffer<float>& sidechain, float sidechainPeak, bool wasActive) noexcept;

    int copyCount() const noexcept { return sidechainCopyCount; }

private:
    // fixedLength: 1 for a one-sample call, 0 for any.
    template <int fixedLength>
    Decision checkSamples (const juce::AudioBuffer<float>& main, const juce::AudioBuffer<float>& sidechain, float peak, bool wasActive) noexcept;
    template <int fixedLength>
    bool isCopyOfMain (const juce::AudioBuffer<float>& main, const float* sidechain, int channel, int variableLength,
                       float tolerance) const noexcept;

    // Consecutive blocks in which the sidechain was a copy of the track; survives reset.
    int sidechainCopyCount = 0;
};
