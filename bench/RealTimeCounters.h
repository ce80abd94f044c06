#pragma once

#include <benchmark/benchmark.h>

// Adds ns per sample and times real time (the "x_real_time" counter) for a benchmark that
// processes `blockSize` samples per iteration at `sampleRate`.
inline void reportRealTime (benchmark::State& state, int blockSize, double sampleRate)
{
    const auto samples = static_cast<double> (state.iterations()) * blockSize;
    state.counters["ns_per_sample"] = benchmark::Counter (samples, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["x_real_time"] = benchmark::Counter (samples / sampleRate, benchmark::Counter::kIsRate);
}
