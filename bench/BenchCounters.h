#pragma once

#include <benchmark/benchmark.h>

// Audio benchmarks report what a mixing engineer cares about: how many times faster than
// real time one instance runs, and the cost of one sample in nanoseconds.
inline void reportAudioRate (benchmark::State& state, double samplesPerIteration, double sampleRate)
{
    const auto samples = static_cast<double> (state.iterations()) * samplesPerIteration;
    state.counters["x_real_time"] = benchmark::Counter (samples / sampleRate, benchmark::Counter::kIsRate);
    state.counters["ns_per_sample"] = benchmark::Counter (samples * 1.0e-9, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
