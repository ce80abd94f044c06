#pragma once

#include "dsp/HalvedRealFft.h"

// A real FFT of N points run in four steps each way, each about a quarter of the whole: the
// transforms of the samples 4i, 4i + 2, 4i + 1 and 4i + 3 (N / 4 points each), joined in pairs
// into the transforms of the even and the odd samples, and those into the whole one (two
// HalvedRealFfts, one inside the other). The inverse gives the second half of the samples in
// the same four steps. A convolution spreading a long partition's work over many short host
// calls runs one step per call at most, so no call carries a whole 16,384-point transform.
//
// The same transform as RealFft's of N points, in the same scaling, within float rounding.
// Steps are const and take the caller's scratch and the floats kept between steps, so one
// object per size serves every convolution on any thread.
class QuarteredRealFft
{
public:
    static constexpr int steps = 4;

    // Made (and kept for the process's lifetime) on first use; call outside the audio thread.
    // The size is a power of two, at least 32.
    static const QuarteredRealFft& ofSize (int size);

    int size() const noexcept { return whole.size(); }

    // Floats of scratch a step needs, and floats kept from one step to the next of the same
    // transform (both from AlignedFloats), for a transform of `size` points.
    static int scratchFloats (int size) noexcept;
    static int keptFloats (int size) noexcept;

    // Step 0 … 3 of the forward transform of `frame` (size samples, left unchanged); the last
    // writes bins 0 … size / 2 in split form (real parts to `re`, imaginary parts to `im`) with
    // zeros after them up to `paddedBins`.
    void forward (int step, const float* frame, float* kept, float* re, float* im, int paddedBins, float* scratch) const noexcept;

    // Step 0 … 3 of the inverse transform of `bins` (size / 2 + 1, interleaved, left unchanged),
    // scaled by size as RealFft's is, of which only the second half of the samples is written
    // to `secondHalf` (size / 2 samples), a quarter of them per step. The imaginary parts of
    // the first and last bins are taken as zero.
    void inverseOfSecondHalf (int step, const float* bins, float* secondHalf, float* kept, float* scratch) const noexcept;

    QuarteredRealFft (const QuarteredRealFft&) = delete;
    QuarteredRealFft& operator= (const QuarteredRealFft&) = delete;

private:
    explicit QuarteredRealFft (int size);

    const HalvedRealFft& whole;  // of size points: the last join and the inverse's first split
    const HalvedRealFft& halves; // of size / 2 points: the even and the odd samples, in two steps each
};
