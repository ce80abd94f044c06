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
    // 0 … size / 2 interleaved (re, im) as RealFft's forward does, the imaginary parts of the
    // first and last zero. With a spacing s, the samples are frame[0], frame[s], frame[2s] …
    void forwardEvens (const float* frame, float* evenBins, float* scratch, int spacing = 1) const noexcept;
    void forwardOdds (const float* frame, const float* evenBins, float* bins, float* scratch, int spacing = 1) const noexcept;

    // The inverse transform of `bins` (size / 2 + 1, interleaved re, im, left unchanged),
    // scaled by size as RealFft's is, of which only the second half of the samples is written
    // to `secondHalf` (size / 2 samples): the first step writes the even ones among them, the
    // second the odd ones. The imaginary parts of the first and last bins are taken as zero.
    // With a spacing s, sample i of the second half goes to secondHalf[s · i].
    void inverseEvensOfSecondHalf (const float* bins, float* secondHalf, float* scratch, int spacing = 1) const noexcept;
    void inverseOddsOfSecondHalf (const float* bins, float* secondHalf, float* scratch, int spacing = 1) const noexcept;

    // The steps' joins, for transforms in more steps (QuarteredRealFft). From the transforms of
    // the even and the odd samples (size / 4 + 1 bins each, interleaved), the whole transform's
    // bins in split form (real parts to `re`, imaginary parts to `im`), with zeros after them up
    // to `paddedBins`; and back, from the whole transform's bins,
    // the even samples' and the odd samples' transforms (twice them, size / 4 + 1 bins
    // interleaved, the imaginary parts of the first and last zero).
    void join (const float* evenBins, const float* oddBins, float* re, float* im, int paddedBins) const noexcept;
    void evenSamplesBins (const float* bins, float* halfBins) const noexcept;
    void oddSamplesBins (const float* bins, float* halfBins) const noexcept;

    HalvedRealFft (const HalvedRealFft&) = delete;
    HalvedRealFft& operator= (const HalvedRealFft&) = delete;

private:
    explicit HalvedRealFft (int size);
    void playSecondHalf (float* scratch, int first, float* secondHalf, int spacing) const noexcept;

    int n = 0, half = 0;
    const RealFft& halfFft;
    AlignedFloats twiddleRe, twiddleIm; // e^(−2πik / n) for k = 0 … n / 4
};
