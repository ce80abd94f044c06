#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <vector>

// Signals and measurements shared by the reverb tests.
namespace ReverbMeasure
{
constexpr double rate = 48000.0;
constexpr int block = 512;

// A stand-in room response for a size class at 48 kHz: a decaying stereo noise burst
// starting 1.3 ms in, partly correlated channels, total energy 3 (like the real ones).
juce::AudioBuffer<float> syntheticRoomResponse (int sizeClass);

// Full-scale-ish white noise on both channels (independent), or silence after `noiseSamples`.
juce::AudioBuffer<float> noiseBurst (int totalSamples, int noiseSamples, float amplitude, std::uint32_t seed);

using BlockProcess = std::function<void (float* left, float* right, int n)>;

// Runs the buffer through `process` in blocks of `blockSize`, in place.
void processInBlocks (juce::AudioBuffer<float>& buffer, const BlockProcess& process, int blockSize = block);

// Stereo response to a unit impulse on both channels.
juce::AudioBuffer<float> impulseResponse (int lengthSamples, const BlockProcess& process);

// Decay time from the Schroeder backward integral of both channels' energy below 1.5 kHz
// (under the damping filters), fitted between −5 and −35 dB, extrapolated to −60 dB.
double decayTimeSeconds (const juce::AudioBuffer<float>& response, double sampleRate = rate);

double rms (const juce::AudioBuffer<float>& buffer, int start = 0, int end = -1);

// Same shape and the same bits in every sample.
bool identical (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b);

// FNV-1a of every sample's bits, channel after channel: pins a response to the bit.
std::uint64_t bitsHash (const juce::AudioBuffer<float>& b);

// A prepared engine (48 kHz, 512-sample blocks) with synthetic responses for the listed
// size classes.
template <typename Engine>
std::unique_ptr<Engine> makeEngine (int sizeClass, float size, float dampingHz, std::initializer_list<int> responseClasses = {})
{
    auto engine = std::make_unique<Engine>();
    for (auto c : responseClasses)
        engine->setRoomResponse (c, syntheticRoomResponse (c), rate);
    engine->setParameters (sizeClass, size, dampingHz);
    engine->prepare (rate, block);
    return engine;
}

template <typename Engine>
BlockProcess processWith (Engine& engine)
{
    return [&engine] (float* left, float* right, int n) { engine.process (left, right, n); };
}
// Two engines that should sound the same (two ways of running one network) through the same
// noise burst, in calls of every length from 1 to 700 samples, some of them mono (unless the
// engine is stereo only), the size gliding to 1 from the 20th call on: how many output samples
// differ. `a` keeps the output.
template <typename Engine>
int mismatchesThroughGlide (Engine& a, Engine& b, int sizeClass, double sampleRate, juce::AudioBuffer<float>& outputA,
                            bool monoCalls = true)
{
    outputA = noiseBurst (static_cast<int> (sampleRate), static_cast<int> (0.3 * sampleRate), 0.5f, 8);
    auto outputB = outputA;
    int mismatches = 0;
    for (int start = 0, call = 0; start < outputA.getNumSamples(); ++call)
    {
        const auto n = std::min (1 + (call * 97) % 700, outputA.getNumSamples() - start);
        if (call == 20)
        {
            a.setParameters (sizeClass, 1.0f, 5000.0f);
            b.setParameters (sizeClass, 1.0f, 5000.0f);
        }
        const auto mono = monoCalls && call % 7 == 3;
        a.process (outputA.getWritePointer (0, start), mono ? nullptr : outputA.getWritePointer (1, start), n);
        b.process (outputB.getWritePointer (0, start), mono ? nullptr : outputB.getWritePointer (1, start), n);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = start; i < start + n; ++i)
                mismatches += outputA.getSample (ch, i) != outputB.getSample (ch, i) ? 1 : 0;
        start += n;
    }
    return mismatches;
}
} // namespace ReverbMeasure
