#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <array>
#include <vector>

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

    // n samples: distance[i] is sample i's distance amount, track and send hold one pointer per
    // channel (at most two). Each sample goes into the pre-delay line scaled by the level and
    // its distance, and the line's output at the pre-delay (read between two samples) comes out.
    void process (const float* const* track, float* const* send, const float* distance, int channels, int n) noexcept;

    // Silence: true when the send has been closed for the pre-delay's whole length, so the line
    // holds only zeros, and a track at no distance sends exactly nothing and leaves the send as
    // it is (the line's positions move, but over zeros only).
    bool isAtRest() const noexcept { return closedSamples > maximumDelay + 2 && ! levelSmoother.isSmoothing(); }

    // n samples at no distance on a send at rest.
    void rest (int n) noexcept { closedSamples = std::min (closedSamples + n, closedForEver); }

    float preDelaySamples() const noexcept { return delay; }

private:
    void setDelaySamples (float samples) noexcept;
    template <int fixedLength>
    void processPieces (const float* const* track, float* const* send, const float* distance, int channels, int variableLength) noexcept;

    static constexpr int piece = 256; // samples written into the line before they are read

    double sampleRate = 44100.0;
    int maximumDelay = 0;
    std::array<std::vector<float>, 2> lines; // a power of two long, holding the longest delay and a piece more
    int mask = 0;
    int writeIndex = 0;

    // The delay, split into whole samples and the fraction towards the next older one.
    float delay = 0.0f;
    int delayWhole = 0;
    float delayFraction = 0.0f;

    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> levelSmoother;
    static constexpr int closedForEver = 1 << 30;
    int closedSamples = 0; // samples since something other than 0 went into the pre-delay
};
