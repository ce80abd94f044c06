#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

// The whole-processor benchmarks run at 48 kHz in 256-sample host blocks over four seconds of
// material, looped.
namespace BenchSession
{
constexpr double rate = 48000.0;
constexpr int block = 256;
constexpr int materialBlocks = 4 * 48000 / block;
constexpr int blocksPerSecond = 48000 / block;
} // namespace BenchSession

// The material of the whole-processor benchmarks at 48 kHz: a music-like stereo track (two
// tones and some noise) on channels 0 and 1 and, with a sidechain, a voice-like signal on
// channels 2 and 3. Deterministic, so every build and every benchmark sees the same audio.
juce::AudioBuffer<float> benchMaterial (int length, bool withSidechain);
