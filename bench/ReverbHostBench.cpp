// The reverb host alone: Classic and Halo in each size class at size 100 %, 48 kHz stereo,
// 512-sample blocks, with early reflections from room-response-sized noise bursts
// (early:1) or without room responses (early:0, the network alone).

#include "reverb/ReverbCharacters.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <random>

namespace
{
// Gaussian noise with a standard deviation of 0.03 under an exponential decay with a time constant
// of 1500 samples (about 31 ms at 48 kHz); by sample 4500 the envelope is down to e^-3, about
// 0.05. The seed is fixed, so every run gets the same response.
constexpr double rate = 48000.0;
constexpr int block = 512;

juce::AudioBuffer<float> standInResponse (int frames, unsigned seed)
{
    std::mt19937 gen (seed);
    std::normal_distribution<float> noise (0.0f, 0.03f);
    juce::AudioBuffer<float> response (2, frames);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < frames; ++i)
            response.setSample (ch, i, noise (gen) * std::exp (-static_cast<float> (i) / 1500.0f));
    return response;
}

std::unique_ptr<ReverbCharacters> makeHost (int character, int sizeClass, bool withEarly)
{
    auto host = std::make_unique<ReverbCharacters>();
    // At 48 kHz these are 70, 90 and 120 ms. When withEarly is false the loop condition fails at
    // once, so no room response is set.
    const int frames[] = { 3360, 4320, 5760 };
    for (int c = 0; c < 3 && withEarly; ++c)
        host->setRoomResponse (c, standInResponse (frames[c], static_cast<unsigned> (c + 1)), rate);
    host->handOff (character, sizeClass, 1.0f, 6500.0f);
    host->prepare (rate, block);
    return host;
}

// Audio seconds per wall-clock second: 1000 iterations are 512000 samples, or 10.67 s of audio; if
// they took 0.1 s, x_real_time is about 107.
void reportRealTime (benchmark::State& state)
{
    const auto samples = static_cast<double> (state.iterations()) * block;
    state.counters["x_real_time"] = benchmark::Counter (samples / rate, benchmark::Counter::kIsRate);
}

void BM_ReverbHost (benchmark::State& state)
{
    const auto character = static_cast<int> (state.range (0));
    const auto sizeClass = static_cast<int> (state.range (1));
    auto host = makeHost (character, sizeClass, state.range (2) != 0);

    juce::AudioBuffer<float> io (2, block);
    std::mt19937 gen (5);
    std::uniform_real_distribution<float> dist (-0.3f, 0.3f);
    for (auto _ : state)
    {
        // Filling the block with noise is left out of the timing, and each block gets fresh
        // samples.
        state.PauseTiming();
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < block; ++i)
                io.setSample (ch, i, dist (gen));
        state.ResumeTiming();
        // handOff runs on every iteration inside the timed region, so its cost counts toward the
        // measurement.
        host->handOff (character, sizeClass, 1.0f, 6500.0f);
        host->processSubBlock (io.getWritePointer (0), io.getWritePointer (1), block);
        benchmark::DoNotOptimize (io.getReadPointer (0));
    }
    reportRealTime (state);
}
// Twelve cases: two characters, three size classes, with and without early reflections.
BENCHMARK (BM_ReverbHost)
    ->ArgNames ({ "character", "sizeClass", "early" })
    ->ArgsProduct ({ { ReverbCharacters::classic, ReverbCharacters::halo }, { 0, 1, 2 }, { 1, 0 } });

// The sidechain is quiet most of the time: the send is silent while the tail has rung out.
void BM_ReverbHostSilentSend (benchmark::State& state)
{
    const auto character = static_cast<int> (state.range (0));
    auto host = makeHost (character, 2, true);
    juce::AudioBuffer<float> io (2, block);
    // 200 silent blocks are about 2.1 s at 48 kHz before timing starts.
    for (int i = 0; i < 200; ++i) // let the early reflections go idle
    {
        io.clear();
        host->processSubBlock (io.getWritePointer (0), io.getWritePointer (1), block);
    }
    for (auto _ : state)
    {
        io.clear();
        host->handOff (character, 2, 1.0f, 6500.0f);
        host->processSubBlock (io.getWritePointer (0), io.getWritePointer (1), block);
        benchmark::DoNotOptimize (io.getReadPointer (0));
    }
    reportRealTime (state);
}
BENCHMARK (BM_ReverbHostSilentSend)->ArgName ("character")->Arg (ReverbCharacters::classic)->Arg (ReverbCharacters::halo);
} // namespace
