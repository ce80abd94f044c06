#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

// The demo's music-like bed: soft sawtooth pads playing Am - F - C - G one bar each at 96 bpm
// (ten seconds, so the bed loops seamlessly every ten seconds), with kick, snare and hats.
// Everything is deterministic.
namespace DemoBed
{
inline constexpr double bpm = 96.0;
inline constexpr double loopSeconds = 4.0 * 4.0 * 60.0 / bpm; // four bars

// A stereo bed of the given length, peak-normalised to 0.7.
juce::AudioBuffer<float> make (int length, double sampleRate);
} // namespace DemoBed
