#pragma once

#include "dsp/AlignedFloats.h"
#include "dsp/RealFft.h"

// A real FFT of N points run as two transforms of N / 2 points (the even samples and the odd
// ones) joined by one pass of butterflies, so that a long transform can be done in two steps
// of half the time each: a convolution spreading a long partition's work over many short
// host calls would otherwise put a whole 8192-point transform into one of them.
//
// The same transform as RealFft's of N points, in the same scaling, within float rounding
// (the rounding differs: FFTW plans its own decomposition). Steps are const and take the
// caller's scratch, so one object per size serves every convolution on any thread.
class HalvedRealFft
{
public:
    // Made (and kept for the process's lifetime) on first use; call outside the audio thread.
    // The size is a power of two, at least 16.
    static const HalvedRealFft& ofSize (int size);

    int size() const noexcept { return n; }

    // Floats of scratch each step needs (from AlignedFloats), for a transform of `size` points.
    static int scratchFloats (int size) noexcept;
    // Floats the forward transform keeps between its two steps (from AlignedFloats).
    static int evenBinsFloats (int size) noexcept;

    // The forward transform of `frame` (size samples, left unchanged), in two steps. The first
    // transforms the even samples into `evenBins`; the second the odd ones, and writes bins
    // 0 … size / 2 in split form (real parts to `re`, imaginary parts to `im`), with zeros after
    // them up to `paddedBins`.
    void forwardEvens (const float* frame, float* evenBins, float* scratch) const noexcept;
    void forwardOdds (const float* frame, const float* evenBins, float* re, float* im, int paddedBins, float* scratch) const noexcept;

    // The inverse transform of `bins` (size / 2 + 1, interleaved re, im, left unchanged),
    // scaled by size as RealFft's is, of which only the second half of the samples is written
    // to `secondHalf` (size / 2 samples): the first step writes the even ones among them, the
    // second the odd ones. The imaginary parts of the first and last bins are taken as zero.
    void inverseEvensOfSecondHalf (const float* bins, float* secondHalf, float* scratch) const noexcept;
    void inverseOddsOfSecondHalf (const float* bins, float* secondHalf, float* scratch) const noexcept;

    HalvedRealFft (const HalvedRealFft&) = delete;
    HalvedRealFft& operator= (const HalvedRealFft&) = delete;

private:
    explicit HalvedRealFft (int size);

    int n = 0, half = 0;
    const RealFft& halfFft;
    AlignedFloats twiddleRe, twiddleIm; // e^(−2πik / n) for k = 0 … n / 4
};
