#pragma once

#include <array>
#include <cstddef>

// The inner loops of the partitioned convolution, in two builds: one for any x86-64 (SSE2) and
// one for processors with AVX2 and FMA (eight floats per instruction, multiply and add in one
// step), chosen once at start-up. The AVX2 build rounds differently (fused multiply-adds), by
// far less than the convolution's own float rounding. Elsewhere only the first build exists.
namespace ConvolutionKernels
{
constexpr int maxParts = 4; // outputs of partitioned stages added to a piece

// A piece of both channels: the input written into both copies of each channel's ring, then
// out[c][i] = Σ_k taps[c][k] · ring[c][i − k] (as directFir sums it, from zero) + parts[c][0][i]
// + parts[c][1][i] + …, added in that order. Input and output may be the same arrays.
struct Piece
{
    std::array<const float*, 2> input {};
    std::array<float*, 2> output {};
    std::array<float*, 2> ring {}; // where the piece's first sample goes in the ring's first copy
    int ringSize = 0;              // floats from the first copy to the second
    std::array<const float*, 2> taps {};
    int numTaps = 0;
    std::array<std::array<const float*, maxParts>, 2> parts {};
    int numParts = 0;
    int n = 0;
};

struct Set
{
    // out[i] += Σ_k taps[k] · in[i − k] for i < n, k < numTaps (in[−k] must be readable).
    void (*directFir) (const float* taps, int numTaps, const float* in, float* out, int n) noexcept;

    // Both channels' output for one sample: out[c][0] += Σ_k taps[c][k] · in[c][−k], k < numTaps,
    // bit for bit what directFir gives each channel in a call of one sample (the sum in the
    // taps' order, the products of eight and then four taps side by side). The two sums are
    // chains of additions, one after the other; side by side they take the time of one.
    void (*directFirOneSample) (const float* const* taps, int numTaps, const float* const* in, float* const* out) noexcept;

    void (*processPiece) (const Piece& piece) noexcept;

    // Complex bins in split form (real parts, then imaginary parts, `count` each):
    // sum (+)= a · b, accumulating when `accumulate`, else assigning. The reference for
    // multiplyAccumulate's arithmetic: re = a.re · b.re − a.im · b.im, im = a.re · b.im + a.im · b.re,
    // the first product of each fused with the difference or sum in the AVX2 build.
    void (*multiplyBins) (const float* aRe, const float* aIm, const float* bRe, const float* bIm, float* sumRe, float* sumIm, int count,
                          bool accumulate) noexcept;

    // Σ_p x[p] · h_p over p < partitions for the bins [fromBin, toBin) (multiples of eight), in
    // FFTW's interleaved form (re, im, …) at interleaved + 2 · fromBin: bit for bit what
    // multiplyBins gives with the first partition assigned and the others accumulated in turn,
    // with the sums kept in registers instead of a pass over memory per partition. x[p] and
    // h_p = h + p · hStep point at real parts; imaginary parts are `imOffset` floats further.
    void (*multiplyAccumulate) (const float* const* x, const float* h, std::ptrdiff_t hStep, int partitions, int imOffset, int fromBin,
                                int toBin, float* interleaved) noexcept;

    // Two jobs' sums in one pass over the spectra: sum as multiplyAccumulate gives it (bit for
    // bit), and next = Σ_p x[p] · h_(p + 1) over p < nextPartitions (partitions or one fewer; the
    // partition h_(p + 1) must exist), in the partitions' order, interleaved like sum.
    void (*multiplyAccumulatePair) (const float* const* x, const float* h, std::ptrdiff_t hStep, int partitions, int nextPartitions,
                                    int imOffset, int fromBin, int toBin, float* sum, float* next) noexcept;

    // From FFTW's interleaved bins (re, im, re, im …) to the split form, `count` bins, and
    // zeros after them up to the next multiple of eight bins (multiplyAccumulate reads bins in
    // eights).
    void (*splitBins) (const float* interleaved, float* re, float* im, int count) noexcept;
};

// For the processor this runs on.
const Set& best() noexcept;

// The SSE2 build (what any x86-64 runs), for comparison.
const Set& baseline() noexcept;

// The AVX2/FMA build when the processor has it, else null.
const Set* wide() noexcept;
} // namespace ConvolutionKernels
