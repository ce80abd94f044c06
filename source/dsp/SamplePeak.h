#pragma once

// The largest magnitude among n samples (0 for none), a vector at a time (the AVX2 build where
// it runs). For the readings: the output's peak of every call.
namespace SamplePeak
{
float of (const float* samples, int n) noexcept;
} // namespace SamplePeak
