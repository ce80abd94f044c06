#pragma once

// The inner loops of the partitioned convolution, in two builds: one for any x86-64 (SSE2) and
// one for processors with AVX2 and FMA (eight floats per instruction, multiply and add in one
// step), chosen once at start-up. The AVX2 build rounds differently (fused multiply-adds), by
// far less than the convolution's own float rounding. Elsewhere only the first build exists.
namespace ConvolutionKernels
{
struct Set
{
    // out[i] += Σ_k taps[k] · in[i − k] for i < n, k < numTaps (in[−k] must be readable).
    void (*directFir) (const float* taps, int numTaps, const float* in, float* out, int n) noexcept;

    // Both channels' output for one sample: out[c][0] += Σ_k taps[c][k] · in[c][−k], k < numTaps,
    // bit for bit what directFir gives each channel in a call of one sample (the sum in the
    // taps' order, the products of eight and then four taps side by side). The two sums are
    // chains of additions, one after the other; side by side they take the time of one.
    void (*directFirOneSample) (const float* const* taps, int numTaps, const float* const* in, float* const* out) noexcept;

    // Complex bins in split form (real parts, then imaginary parts, `count` each):
    // sum (+)= a · b, accumulating when `accumulate`, else assigning.
    void (*multiplyBins) (const float* aRe, const float* aIm, const float* bRe, const float* bIm, float* sumRe, float* sumIm, int count,
                          bool accumulate) noexcept;

    // Between FFTW's interleaved bins (re, im, re, im …) and the split form, `count` bins.
    void (*splitBins) (const float* interleaved, float* re, float* im, int count) noexcept;
    void (*interleaveBins) (const float* re, const float* im, float* interleaved, int count) noexcept;
};

// For the processor this runs on.
const Set& best() noexcept;

// The SSE2 build (what any x86-64 runs), for comparison.
const Set& baseline() noexcept;

// The AVX2/FMA build when the processor has it, else null.
const Set* wide() noexcept;
} // namespace ConvolutionKernels
