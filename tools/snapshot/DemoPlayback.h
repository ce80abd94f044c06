#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <functional>

class NadrelProcessor;

// Plays the demo material into the processor as a host would, in 512-sample blocks at 48 kHz:
// the bed on the track, the voice-like signal on the sidechain (when the sidechain bus is
// enabled), both looping every ten seconds. An editor frame comes every 16 ms of audio time,
// so what a frame sees depends only on the audio, never on how fast the machine is.
class DemoPlayback
{
public:
    static constexpr double sampleRate = 48000.0;
    static constexpr int blockSize = 512;
    static constexpr double framePeriod = 0.016;

    DemoPlayback(); // makes the material: about a third of a second of work

    // Calls frame (0) first, then plays `seconds` of audio; frame (k × 16 ms) comes after the
    // block during which that time arrives, up to the last frame time within `seconds`.
    // False (and nothing played) when the processor refuses to settle its reverb.
    bool play (NadrelProcessor& processor, double seconds, const std::function<void (double now)>& frame) const;

    const juce::AudioBuffer<float>& bed() const noexcept { return bedLoop; }
    const juce::AudioBuffer<float>& voice() const noexcept { return voiceLoop; }

private:
    juce::AudioBuffer<float> bedLoop;   // stereo
    juce::AudioBuffer<float> voiceLoop; // mono
};
