#pragma once

#include <benchmark/benchmark.h>

// Reports a benchmark's speed as audio people read it: nanoseconds per sample and how many
// times faster than real time.
inline void reportAudioSpeed (benchmark::State& state, int samplesPerIteration, double sampleRate)
{
    const auto samples = static_cast<double> (state.iterations()) * samplesPerIteration;
    state.counters["ns_per_sample"] = benchmark::Counter (samples, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["x_real_time"] = benchmark::Counter (samples / sampleRate, benchmark::Counter::kIsRate);
}
