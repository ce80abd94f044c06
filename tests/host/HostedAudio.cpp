#include "HostedAudio.h"

#include <cmath>

namespace HostedAudio
{
bool prepare (juce::AudioPluginInstance& plugin, double sampleRate, int blockSize)
{
    const bool enabled = plugin.enableAllBuses();
    plugin.setRateAndBufferSizeDetails (sampleRate, blockSize);
    plugin.prepareToPlay (sampleRate, blockSize);
    return enabled;
}

void processInBlocks (juce::AudioPluginInstance& plugin, juce::AudioBuffer<float>& buffer, int blockSize)
{
    juce::MidiBuffer midi;
    const auto total = buffer.getNumSamples();

    for (int start = 0; start < total; start += blockSize)
    {
        const auto length = juce::jmin (blockSize, total - start);
        juce::AudioBuffer<float> block (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), start, length);
        plugin.processBlock (block, midi);
        midi.clear();
    }
}

void runBlocks (juce::AudioPluginInstance& plugin, int numBlocks, int blockSize)
{
    const auto channels = juce::jmax (plugin.getTotalNumInputChannels(), plugin.getTotalNumOutputChannels());
    juce::AudioBuffer<float> buffer (channels, blockSize * numBlocks);
    buffer.clear();
    processInBlocks (plugin, buffer, blockSize);
}

juce::HostedAudioProcessorParameter* parameterWithHostId (juce::AudioPluginInstance& plugin, const juce::String& hostId)
{
    for (auto* parameter : plugin.getParameters())
        if (auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*> (parameter); hosted != nullptr && hosted->getParameterID() == hostId)
            return hosted;
    return nullptr;
}

void fillNoise (float* samples, int length, float amplitude, juce::int64 seed)
{
    juce::Random random (seed);
    for (int i = 0; i < length; ++i)
        samples[i] = amplitude * (2.0f * random.nextFloat() - 1.0f);
}

bool allFinite (const juce::AudioBuffer<float>& buffer, int numChannels)
{
    for (int ch = 0; ch < numChannels; ++ch)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            if (! std::isfinite (buffer.getSample (ch, i)))
                return false;
    return true;
}

float rms (const float* samples, int length)
{
    double sum = 0.0;
    for (int i = 0; i < length; ++i)
        sum += double (samples[i]) * double (samples[i]);
    return length > 0 ? float (std::sqrt (sum / length)) : 0.0f;
}
} // namespace HostedAudio
