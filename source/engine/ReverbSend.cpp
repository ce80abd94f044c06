#include "engine/ReverbSend.h"

#include <cmath>

namespace
{
constexpr double longestPreDelaySeconds = 0.1;
constexpr int preDelayHeadroom = 4;
constexpr double levelRampSeconds = 0.030;
} // namespace

float ReverbSend::levelGain (float reverbLevelDb) noexcept
{
    return reverbLevelDb > silentLevelDb ? std::pow (10.0f, reverbLevelDb / 20.0f) : 0.0f;
}

void ReverbSend::prepare (double newSampleRate, int blockSize)
{
    sampleRate = newSampleRate;
    preDelayLine.prepare ({ sampleRate, static_cast<juce::uint32> (juce::jmax (1, blockSize)), 2 });
    preDelayLine.setMaximumDelayInSamples (static_cast<int> (std::ceil (longestPreDelaySeconds * sampleRate)) + preDelayHeadroom);
    levelSmoother.reset (sampleRate, levelRampSeconds);
}

void ReverbSend::reset() noexcept
{
    preDelayLine.reset();
    level = distanceAmount = 0.0f;
    closedSamples = closedForEver; // cleared: it holds nothing
}

void ReverbSend::setPreDelay (float milliseconds) noexcept
{
    const auto samples = static_cast<float> (static_cast<double> (milliseconds) * 0.001 * sampleRate);
    preDelayLine.setDelay (juce::jlimit (0.0f, static_cast<float> (preDelayLine.getMaximumDelayInSamples()), samples));
}
