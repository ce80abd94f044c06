/*
 * Helpers that drive a loaded instance the way a host does, plus test signals and checks on what
 * comes out. A caller runs prepare first: runBlocks takes its block size from the plug-in, and
 * processInBlocks and runBlocks cut one buffer into host-sized views and process them in place.
 * The generators fill raw sample arrays. noiseTrackWithVoice uses them to build a buffer with the
 * track channels first and the sidechain after. inspect, allFinite and rms read a processed buffer
 * back, and SampleFaults::add merges the counts from several inspections.
 */
#include "HostedAudio.h"

#include <cmath>

namespace HostedAudio
{
bool prepare (juce::AudioPluginInstance& plugin, double sampleRate, int blockSize)
{
    // The result is only reported: the plug-in is prepared even when some bus could not be
    // enabled.
    const bool enabled = plugin.enableAllBuses();
    // Not the other way round: JUCE's VST3 host skips the prepare of an active plug-in whose
    // rate and block size it already holds, so setting them first would leave a plug-in
    // prepared again at another rate running at the old one.
    plugin.prepareToPlay (sampleRate, blockSize);
    plugin.setRateAndBufferSizeDetails (sampleRate, blockSize);
    return enabled;
}

void processInBlocks (juce::AudioPluginInstance& plugin, juce::AudioBuffer<float>& buffer, int blockSize)
{
    juce::MidiBuffer midi;
    const auto total = buffer.getNumSamples();

    for (int start = 0; start < total; start += blockSize)
    {
        const auto length = juce::jmin (blockSize, total - start);
        // A view onto the caller's channel pointers from `start`, so processing writes straight
        // into `buffer`; 1000 samples in blocks of 256 go through as 256, 256, 256 and 232.
        juce::AudioBuffer<float> block (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), start, length);
        plugin.processBlock (block, midi);
        // Whatever the plug-in left in the MIDI buffer must not reach the next block.
        midi.clear();
    }
}

void runBlocks (juce::AudioPluginInstance& plugin, int numBlocks)
{
    const auto blockSize = plugin.getBlockSize();
    // One buffer carries inputs and outputs in place, so it needs the larger count: 4 inputs (main
    // and sidechain) and 2 outputs give 4 channels.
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

void setFromText (juce::AudioProcessorParameter& parameter, const juce::String& text)
{
    // getValueForText returns the normalised 0 to 1 value, which is what setValueNotifyingHost
    // takes.
    parameter.setValueNotifyingHost (parameter.getValueForText (text));
}

void fillNoise (float* samples, int length, float amplitude, juce::int64 seed)
{
    juce::Random random (seed);
    for (int i = 0; i < length; ++i)
        samples[i] = amplitude * (2.0f * random.nextFloat() - 1.0f);
}

void fillVoiceLikeNoise (float* samples, int length, double sampleRate, float rmsDb, juce::int64 seed)
{
    if (length <= 0)
        return;

    juce::Random random (seed);
    // One-pole coefficient exp(-2π·f/fs): 3000 Hz at 48 kHz gives about 0.675.
    const auto coefficient = [sampleRate] (double hz) { return std::exp (-juce::MathConstants<double>::twoPi * hz / sampleRate); };
    const auto highPass = coefficient (250.0), lowPass = coefficient (3000.0);
    double highState[2] {}, lowState[2] {};
    double sum = 0.0;

    for (int i = 0; i < length; ++i)
    {
        auto x = 2.0 * random.nextDouble() - 1.0;
        for (int stage = 0; stage < 2; ++stage)
        {
            // The state follows the low part and is subtracted to keep the highs; two cascaded
            // stages of each filter steepen both band edges.
            highState[stage] = x + (highState[stage] - x) * highPass;
            x -= highState[stage];
            lowState[stage] = x + (lowState[stage] - x) * lowPass;
            x = lowState[stage];
        }
        // |sin(4πt)| peaks every 0.25 s, so four syllables a second, with an envelope that runs
        // from 0.5 to 1 and never reaches zero.
        const auto syllable = 0.5 + 0.5 * std::abs (std::sin (juce::MathConstants<double>::pi * 4.0 * i / sampleRate));
        samples[i] = float (x * syllable);
        sum += double (samples[i]) * samples[i];
    }

    // Scales the measured RMS to the target: at -10 dBFS the target is 10^(-0.5) ≈ 0.316, divided
    // by the RMS actually produced.
    const auto gain = std::pow (10.0, rmsDb / 20.0) / std::sqrt (sum / length);
    for (int i = 0; i < length; ++i)
        samples[i] = float (samples[i] * gain);
}

void fillSine (float* samples, int length, double sampleRate, double hz, float amplitude, double startPhase)
{
    for (int i = 0; i < length; ++i)
        samples[i] = amplitude * float (std::sin (startPhase + juce::MathConstants<double>::twoPi * hz * i / sampleRate));
}

juce::AudioBuffer<float> noiseTrackWithVoice (double sampleRate, double seconds, float trackAmplitude, juce::int64 seed,
                                              int trackChannels, int sidechainChannels)
{
    // 48 kHz for 2.0 s gives 96000 samples.
    juce::AudioBuffer<float> buffer (trackChannels + sidechainChannels, juce::roundToInt (sampleRate * seconds));
    const auto n = buffer.getNumSamples();
    for (int ch = 0; ch < trackChannels; ++ch)
        fillNoise (buffer.getWritePointer (ch), n, trackAmplitude, seed + ch);
    for (int ch = trackChannels; ch < buffer.getNumChannels(); ++ch)
    {
        // Only the first sidechain channel is generated; the rest copy it, so every sidechain
        // channel is identical.
        if (ch == trackChannels)
            fillVoiceLikeNoise (buffer.getWritePointer (ch), n, sampleRate, -10.0f, seed + 2);
        else
            buffer.copyFrom (ch, 0, buffer, trackChannels, 0, n);
    }
    return buffer;
}

void SampleFaults::add (const SampleFaults& other)
{
    nonFinite += other.nonFinite;
    subnormal += other.subnormal;
    peak = juce::jmax (peak, other.peak);
}

SampleFaults inspect (const juce::AudioBuffer<float>& buffer, int numChannels, int start, int length)
{
    SampleFaults faults;
    // A negative length means up to the end of the buffer.
    const auto end = length < 0 ? buffer.getNumSamples() : start + length;
    for (int ch = 0; ch < numChannels; ++ch)
    {
        for (int i = start; i < end; ++i)
        {
            const auto x = buffer.getSample (ch, i);
            // Non-finite samples stay out of the peak. A subnormal is finite, so it both counts
            // toward the peak and is counted as subnormal.
            if (! std::isfinite (x))
                ++faults.nonFinite;
            else
                faults.peak = juce::jmax (faults.peak, std::abs (x));
            if (std::fpclassify (x) == FP_SUBNORMAL)
                ++faults.subnormal;
        }
    }
    return faults;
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
    // An empty range gives 0 rather than dividing by zero.
    return length > 0 ? float (std::sqrt (sum / length)) : 0.0f;
}
} // namespace HostedAudio
