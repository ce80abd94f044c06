#include "engine/SidechainCheck.h"

#include "dsp/Magnitude.h"

#include <cmath>

namespace
{
// Below this peak the sidechain counts as silent: nothing to compare, nothing to hear.
constexpr float silentPeak = 0.00001f;

// A copy may have passed through the host's own gain or summing, so it is compared with
// a tolerance relative to its level (plus a tiny absolute part for very quiet blocks).
constexpr float relativeTolerance = 0.0001f;
constexpr float absoluteTolerance = 0.000000001f;

constexpr int maximumCopyCount = 1000;
} // namespace

SidechainCheck::Decision SidechainCheck::check (const juce::AudioBuffer<float>& main, const juce::AudioBuffer<float>& sidechain,
                                                bool wasActive) noexcept
{
    return check (main, sidechain, magnitudeOf (sidechain), wasActive);
}

SidechainCheck::Decision SidechainCheck::check (const juce::AudioBuffer<float>& main, const juce::AudioBuffer<float>& sidechain,
                                                float sidechainPeak, bool wasActive) noexcept
{
    if (sidechain.getNumChannels() == 0)
    {
        sidechainCopyCount = 0;
        return { false, false };
    }
    return juce::jmin (main.getNumSamples(), sidechain.getNumSamples()) == 1 ? checkSamples<1> (main, sidechain, sidechainPeak, wasActive)
                                                                              : checkSamples<0> (main, sidechain, sidechainPeak, wasActive);
}

// fixedLength: 1 for a one-sample call (its loops then fold into straight code), 0 for any.
template <int fixedLength>
SidechainCheck::Decision SidechainCheck::checkSamples (const juce::AudioBuffer<float>& main, const juce::AudioBuffer<float>& sidechain,
                                                       float peak, bool wasActive) noexcept
{
    if (peak <= silentPeak)
    {
        // Silence right after a copy is the copy going quiet, not a voice pausing.
        if (sidechainCopyCount > 0)
            return { false, false };
        return { true, wasActive };
    }

    const auto tolerance = peak * relativeTolerance + absoluteTolerance;
    const auto length = fixedLength > 0 ? fixedLength : juce::jmin (main.getNumSamples(), sidechain.getNumSamples());

    bool everyChannelIsACopy = main.getNumChannels() > 0;
    for (int k = 0; k < sidechain.getNumChannels() && everyChannelIsACopy; ++k)
        everyChannelIsACopy = isCopyOfMain<fixedLength> (main, sidechain.getReadPointer (k), k, length, tolerance);

    if (! everyChannelIsACopy)
    {
        sidechainCopyCount = 0;
        return { true, true };
    }

    sidechainCopyCount = juce::jmin (sidechainCopyCount, maximumCopyCount - 1) + 1;
    return { false, false };
}

template <int fixedLength>
bool SidechainCheck::isCopyOfMain (const juce::AudioBuffer<float>& main, const float* sidechain, int channel, int variableLength,
                                   float tolerance) const noexcept
{
    const auto length = fixedLength > 0 ? fixedLength : variableLength;
    const auto lastMain = main.getNumChannels() - 1;
    const auto* first = main.getReadPointer (0);
    const auto* second = main.getReadPointer (juce::jmin (1, lastMain)); // a mono track stands for both
    const auto* matching = main.getReadPointer (juce::jmin (channel, lastMain));

    auto matchesEverywhere = [&] (auto reference) {
        for (int i = 0; i < length; ++i)
            if (std::abs (sidechain[i] - reference (i)) > tolerance)
                return false;
        return true;
    };

    // The host may copy the corresponding channel, always the first one, or the mono sum.
    return matchesEverywhere ([matching] (int i) { return matching[i]; })
           || matchesEverywhere ([first] (int i) { return first[i]; })
           || matchesEverywhere ([first, second] (int i) { return 0.5f * (first[i] + second[i]); });
}
