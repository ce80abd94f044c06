// The lean reverb characters on their own: Cumulus, Cirrus and Stratus in each size class at
// size 100 %, 48 kHz stereo, 512-sample blocks of noise, denormals flushed as in the processor.
// Reported as times real time (the "x_real_time" counter).

#include "reverb/CombCharacter.h"
#include "reverb/PlateCharacter.h"

#include <benchmark/benchmark.h>
#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <random>
#include <vector>

namespace
{
constexpr double rate = 48000.0;
constexpr int block = 512;

template <typename Engine>
void runCharacter (benchmark::State& state, Engine engine)
{
    juce::ScopedNoDenormals noDenormals;
    engine.prepare (rate);
    engine.setParameters (static_cast<int> (state.range (0)), 1.0f, 6500.0f);
    engine.reset();

    // A fresh block of noise every call (copied in, not paused around: the copy is tiny).
    std::mt19937 gen (5);
    std::uniform_real_distribution<float> dist (-0.5f, 0.5f);
    std::vector<float> source (2 * block);
    for (auto& v : source)
        v = dist (gen);
    std::vector<float> left (block), right (block);

    for (auto _ : state)
    {
        std::copy_n (source.begin(), block, left.begin());
        std::copy_n (source.begin() + block, block, right.begin());
        engine.process (left.data(), right.data(), block);
        benchmark::DoNotOptimize (left.data());
        benchmark::DoNotOptimize (right.data());
    }

    const auto samples = static_cast<double> (state.iterations()) * block;
    state.counters["x_real_time"] = benchmark::Counter (samples / rate, benchmark::Counter::kIsRate);
}

void BM_Cumulus (benchmark::State& state) { runCharacter (state, CombCharacter {}); }
void BM_Cirrus (benchmark::State& state) { runCharacter (state, PlateCharacter { 1 }); }
void BM_Stratus (benchmark::State& state) { runCharacter (state, PlateCharacter { 2 }); }

BENCHMARK (BM_Cumulus)->DenseRange (0, 2)->ArgName ("sizeClass");
BENCHMARK (BM_Cirrus)->DenseRange (0, 2)->ArgName ("sizeClass");
BENCHMARK (BM_Stratus)->DenseRange (0, 2)->ArgName ("sizeClass");
} // namespace
