#pragma once

#include <juce_core/juce_core.h>

#include <cmath>

// What the host hands over, made safe before anything hears it: not-a-number and infinities
// become silence, everything else is held within ±ceiling. No real signal comes near +60 dBFS;
// a host that sends more sends garbage, and a sample near the float limit would overflow the
// first gain above 1 and leave every filter and reverb it reaches stuck on not-a-number.
namespace InputSanitiser
{
constexpr float ceiling = 1000.0f;

inline float sanitised (float x) noexcept
{
    return std::isfinite (x) ? juce::jlimit (-ceiling, ceiling, x) : 0.0f;
}

// The same for n samples in place, a vector at a time (the AVX2 build where it runs).
// Returns the largest magnitude among the results (the peak the readings and the sidechain
// check need, found on the way).
float sanitise (float* samples, int n) noexcept;
} // namespace InputSanitiser
