#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include <algorithm>

// What goes into the reverb: the distanced track, scaled by the reverb level and by how
// far the track has moved back, behind the pre-delay. Nothing is sent while the track
// stands in front; the reverb's own tail is not gated.
class ReverbSend
{
public:
    static constexpr float silentLevelDb = -48.0f; // the bottom of the range switches the send off

    // The level smoother's target for a reverbLevel setting.
    static float levelGain (float reverbLevelDb) noexcept;

    void prepare (double sampleRate, int blockSize);
    void reset() noexcept;

    // Once per block.
    void setPreDelay (float milliseconds) noexcept;
    void setLevelTarget (float gain) noexcept { levelSmoother.setTargetValue (gain); }
    void snapLevel (float gain) noexcept { levelSmoother.setCurrentAndTargetValue (gain); }

    // Once per sample, before the channels: advances the level with this sample's distance amount.
    void beginSample (float distance) noexcept
    {
        level = levelSmoother.getNextValue();
        distanceAmount = distance;
        // At no distance only zeros go in (the track is finite): count how long.
        closedSamples = distance == 0.0f ? std::min (closedSamples + 1, closedForEver) : 0;
    }

    // One channel's distanced sample in; the delayed send out.
    float process (int channel, float y) noexcept
    {
        preDelayLine.pushSample (channel, y * level * distanceAmount);
        return preDelayLine.popSample (channel);
    }

    // n samples at once: distance[i] is sample i's distance amount, track and send hold one
    // pointer per channel. The same steps as beginSample and process, sample by sample.
    void process (const float* const* track, float* const* send, const float* distance, int channels, int n) noexcept
    {
        for (int i = 0; i < n; ++i)
        {
            beginSample (distance[i]);
            for (int ch = 0; ch < channels; ++ch)
                send[ch][i] = process (ch, track[ch][i]);
        }
    }

    // Silence: true when the send has been closed for the pre-delay's whole length, so the line
    // holds only zeros, and a track at no distance sends exactly nothing and leaves the send as
    // it is (the line's positions move, but over zeros only).
    bool isAtRest() const noexcept
    {
        return closedSamples > preDelayLine.getMaximumDelayInSamples() + 2 && ! levelSmoother.isSmoothing();
    }

    // n samples at no distance on a send at rest.
    void rest (int n) noexcept
    {
        distanceAmount = 0.0f;
        closedSamples = std::min (closedSamples + n, closedForEver);
    }

    float preDelaySamples() const noexcept { return preDelayLine.getDelay(); }

private:
    double sampleRate = 44100.0;
    juce::dsp::DelayLine<float, juce::dsp::DelayLineInterpolationTypes::Linear> preDelayLine { 65536 };
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> levelSmoother;
    float level = 0.0f;
    float distanceAmount = 0.0f;
    static constexpr int closedForEver = 1 << 30;
    int closedSamples = 0; // samples since something other than 0 went into the pre-delay
};
