#include "dsp/ConvolutionKernels.h"

#include <cstddef>


namespace ConvolutionKernels
{
namespace
{
// One body per kernel, compiled into each build below (forced inline, so each copy is
// vectorised for its own instruction set).
// Outputs stay in registers while every tap passes over them (the output is read and written
// once, not once per tap): thirty-two at a time, each tap loaded once for four registers, then
// eight at a time, then the last few one by one. Every output adds its taps in the same order
// whichever group it falls in.
using Eight = float __attribute__ ((vector_size (32), aligned (4)));

// Unaligned loads and stores (through references: a vector passed by value would change the
// calling convention between the two builds).
[[gnu::always_inline]] inline void load (Eight& x, const float* p) noexcept { __builtin_memcpy (&x, p, sizeof (x)); }
[[gnu::always_inline]] inline void store (float* p, const Eight& x) noexcept { __builtin_memcpy (p, &x, sizeof (x)); }

// One output per channel the way GCC vectorises the plain loop over the taps, which is how
// the outputs after the last group of eight were always made: the products of eight taps and
// then of four side by side, each rounded, added in the taps' order, the last few taps one by
// one (fused where the build fuses). Written out, every compiler gives the same bits, and a
// one-sample call of two channels runs both sums side by side (two chains of additions take
// the time of one). Test ConvolutionKernels.OneSampleOfTwoChannelsMatchesDirectFir holds the
// two kernels to the same bits for every number of taps in each build.
using Four = float __attribute__ ((vector_size (16), aligned (4)));

// The lanes in reverse order (GCC and Clang spell the shuffle differently).
// Taken by reference: a vector of eight passed by value is a different ABI with and without AVX.
[[gnu::always_inline]] inline void reverse (Eight& x) noexcept
{
#if defined(__clang__)
    x = __builtin_shufflevector (x, x, 7, 6, 5, 4, 3, 2, 1, 0);
#else
    using Indices = int __attribute__ ((vector_size (32)));
    x = __builtin_shuffle (x, Indices { 7, 6, 5, 4, 3, 2, 1, 0 });
#endif
}

[[gnu::always_inline]] inline void reverse (Four& x) noexcept
{
#if defined(__clang__)
    x = __builtin_shufflevector (x, x, 3, 2, 1, 0);
#else
    using Indices = int __attribute__ ((vector_size (16)));
    x = __builtin_shuffle (x, Indices { 3, 2, 1, 0 });
#endif
}

// The products of one group of `width` taps for every channel, side by side.
template <typename Lanes, int width, int channels>
[[gnu::always_inline]] inline void multiplyTapGroup (const float* const* taps, int k, const float* const* in, Lanes* products) noexcept
{
    for (int c = 0; c < channels; ++c)
    {
        Lanes t, x;
        __builtin_memcpy (&t, taps[c] + k, sizeof (t));
        __builtin_memcpy (&x, in[c] - k - (width - 1), sizeof (x));
        reverse (x);
        products[c] = t * x;
    }
}

// Two channels' sums ride in lanes 0 and 1 of one vector (lanes 2 and 3 carry nothing): one
// addition adds a tap's products to both. Four products of each channel at a time, paired.
[[gnu::always_inline]] inline void addPairs (Four first, Four second, Four& sums) noexcept
{
    const auto low = __builtin_shufflevector (first, second, 0, 4, 1, 5);
    const auto high = __builtin_shufflevector (first, second, 2, 6, 3, 7);
    sums += low;
    sums += __builtin_shufflevector (low, low, 2, 3, 2, 3);
    sums += high;
    sums += __builtin_shufflevector (high, high, 2, 3, 2, 3);
}

// One group of `width` taps for every channel: the products side by side, then added in the
// taps' order.
template <typename Lanes, int width, int channels>
[[gnu::always_inline]] inline void addTapGroup (const float* const* taps, int k, const float* const* in, float* sum) noexcept
{
    Lanes products[static_cast<std::size_t> (channels)];
    multiplyTapGroup<Lanes, width, channels> (taps, k, in, products);
    for (int j = 0; j < width; ++j)
        for (int c = 0; c < channels; ++c)
            sum[c] += products[c][j];
}

template <typename Lanes, int width>
[[gnu::always_inline]] inline void addTapGroupOfTwo (const float* const* taps, int k, const float* const* in, Four& sums) noexcept
{
    Lanes products[2];
    multiplyTapGroup<Lanes, width, 2> (taps, k, in, products);
    if constexpr (width == 8)
    {
        addPairs (__builtin_shufflevector (products[0], products[0], 0, 1, 2, 3), __builtin_shufflevector (products[1], products[1], 0, 1, 2, 3),
                  sums);
        addPairs (__builtin_shufflevector (products[0], products[0], 4, 5, 6, 7), __builtin_shufflevector (products[1], products[1], 4, 5, 6, 7),
                  sums);
    }
    else
    {
        addPairs (products[0], products[1], sums);
    }
}

template <int channels>
[[gnu::always_inline]] inline void groupedSums (const float* const* taps, int numTaps, const float* const* in, float* sum) noexcept
{
    int k = 0;
    if constexpr (channels == 2)
    {
        Four sums { sum[0], sum[1], 0.0f, 0.0f };
        for (; k + 8 <= numTaps; k += 8)
            addTapGroupOfTwo<Eight, 8> (taps, k, in, sums);
        if (k + 4 <= numTaps)
        {
            addTapGroupOfTwo<Four, 4> (taps, k, in, sums);
            k += 4;
        }
        sum[0] = sums[0];
        sum[1] = sums[1];
    }
    else
    {
        for (; k + 8 <= numTaps; k += 8)
            addTapGroup<Eight, 8, channels> (taps, k, in, sum);
        if (k + 4 <= numTaps)
        {
            addTapGroup<Four, 4, channels> (taps, k, in, sum);
            k += 4;
        }
    }
    for (; k < numTaps; ++k)
        for (int c = 0; c < channels; ++c)
            sum[c] += taps[c][k] * in[c][-k];
}

// Adds one tap's products to `groups` registers of outputs.
template <int groups>
[[gnu::always_inline]] inline void addTap (Eight* sums, float tap, const float* x) noexcept
{
    for (int g = 0; g < groups; ++g)
    {
        Eight in;
        load (in, x + 8 * g);
        sums[g] += tap * in;
    }
}

// Registers to consecutive eights of floats, written out one by one (as a loop the optimiser
// turns it into a copy through memory).
template <int groups>
[[gnu::always_inline]] inline void storeGroups (float* out, const Eight* sums) noexcept
{
    if constexpr (groups > 0)
    {
        storeGroups<groups - 1> (out, sums);
        store (out + 8 * (groups - 1), sums[groups - 1]);
    }
}

// Outputs i to i + 8 · groups − 1: from zero or from what the output holds, each tap's products
// added in the taps' order (eight taps at a time, so that the taps' offsets are constants),
// then the parts in their order, stored once.
template <bool fromZero, int groups>
[[gnu::always_inline]] inline void firGroups (const float* taps, int numTaps, const float* in, float* out, int i, const float* const* parts,
                                              int numParts) noexcept
{
    Eight sums[static_cast<std::size_t> (groups)];
    for (int g = 0; g < groups; ++g)
    {
        if constexpr (fromZero)
            sums[g] = Eight {};
        else
            load (sums[g], out + i + 8 * g);
    }
    const auto* x = in + i;
    int k = 0;
    for (; k + 8 <= numTaps; k += 8)
    {
        // Hidden from the optimiser: it would otherwise keep the inputs the next eight taps
        // load again in registers, more than there are.
        const auto* window = x - k;
        asm("" : "+r"(window));
        for (int j = 0; j < 8; ++j)
            addTap<groups> (sums, taps[k + j], window - j);
    }
    for (; k < numTaps; ++k)
        addTap<groups> (sums, taps[k], x - k);
    for (int p = 0; p < numParts; ++p)
        for (int g = 0; g < groups; ++g)
        {
            Eight part;
            load (part, parts[p] + i + 8 * g);
            sums[g] += part;
        }
    storeGroups<groups> (out + i, sums);
}

template <bool fromZero>
[[gnu::always_inline]] inline void firBody (const float* taps, int numTaps, const float* in, float* out, int n, const float* const* parts,
                                            int numParts) noexcept
{
    int i = 0;
    for (; i + 32 <= n; i += 32)
        firGroups<fromZero, 4> (taps, numTaps, in, out, i, parts, numParts);
    for (; i + 8 <= n; i += 8)
        firGroups<fromZero, 1> (taps, numTaps, in, out, i, parts, numParts);
    for (; i < n; ++i)
    {
        float sum = fromZero ? 0.0f : out[i];
        const float* newest[] { in + i };
        groupedSums<1> (&taps, numTaps, newest, &sum);
        for (int p = 0; p < numParts; ++p)
            sum += parts[p][i];
        out[i] = sum;
    }
}

[[gnu::always_inline]] inline void directFirBody (const float* taps, int numTaps, const float* in, float* out, int n) noexcept
{
    firBody<false> (taps, numTaps, in, out, n, nullptr, 0);
}

[[gnu::always_inline]] inline void processPieceBody (const Piece& piece) noexcept
{
    const auto n = piece.n;
    for (size_t c = 0; c < 2; ++c)
    {
        const auto* input = piece.input[c];
        auto* first = piece.ring[c];
        auto* second = first + piece.ringSize;
        int i = 0;
        for (; i + 8 <= n; i += 8)
        {
            Eight x;
            load (x, input + i);
            store (first + i, x);
            store (second + i, x);
        }
        for (; i < n; ++i)
            first[i] = second[i] = input[i];
    }
    for (size_t c = 0; c < 2; ++c)
        firBody<true> (piece.taps[c], piece.numTaps, piece.ring[c] + piece.ringSize, piece.output[c], n, piece.parts[c].data(), piece.numParts);
}

[[gnu::always_inline]] inline void directFirOneSampleBody (const float* const* taps, int numTaps, const float* const* in, float* const* out) noexcept
{
    float sum[2] { out[0][0], out[1][0] };
    groupedSums<2> (taps, numTaps, in, sum);
    out[0][0] = sum[0];
    out[1][0] = sum[1];
}

// The complex product as multiplyBins writes it, so that every build and compiler rounds the
// two alike (the AVX2 build fuses each part's first product with the difference or sum).
[[gnu::always_inline]] inline void complexProduct (const Eight& aRe, const Eight& aIm, const Eight& bRe, const Eight& bIm, Eight& re, Eight& im) noexcept
{
    im = aRe * bIm + aIm * bRe;
    re = aRe * bRe - aIm * bIm;
}

[[gnu::always_inline]] inline void multiplyBinsBody (const float* __restrict aRe, const float* __restrict aIm, const float* __restrict bRe,
                                                     const float* __restrict bIm, float* __restrict sumRe, float* __restrict sumIm, int count,
                                                     bool accumulate) noexcept
{
    if (accumulate)
        for (int i = 0; i < count; ++i)
        {
            sumRe[i] += aRe[i] * bRe[i] - aIm[i] * bIm[i];
            sumIm[i] += aRe[i] * bIm[i] + aIm[i] * bRe[i];
        }
    else
        for (int i = 0; i < count; ++i)
        {
            sumRe[i] = aRe[i] * bRe[i] - aIm[i] * bIm[i];
            sumIm[i] = aRe[i] * bIm[i] + aIm[i] * bRe[i];
        }
}

// One partition's products for bins bin to bin + 8 · groups − 1.
template <int groups>
[[gnu::always_inline]] inline void productsOf (const float* a, const float* b, int imOffset, Eight* re, Eight* im) noexcept
{
    for (int g = 0; g < groups; ++g)
    {
        Eight aRe, aIm, bRe, bIm;
        load (aRe, a + 8 * g);
        load (aIm, a + imOffset + 8 * g);
        load (bRe, b + 8 * g);
        load (bIm, b + imOffset + 8 * g);
        complexProduct (aRe, aIm, bRe, bIm, re[g], im[g]);
    }
}

// Bins bin to bin + 8 · groups − 1 of every partition's product, summed in registers in the
// partitions' order, then interleaved as FFTW takes them. `withNext`: the same pass also sums
// the next job's products, next = Σ_{p < nextPartitions} x[p] · h_(p + 1) in the partitions'
// order, so that each partition's spectra come from memory once for both jobs (h_(p + 1) is
// read again as the next h_p, from the nearest cache).
template <int groups, bool withNext>
[[gnu::always_inline]] inline void accumulateBins (const float* const* x, const float* h, std::ptrdiff_t hStep, int partitions,
                                                   int nextPartitions, int imOffset, int bin, float* sum, float* next) noexcept
{
    constexpr auto count = static_cast<std::size_t> (groups);
    Eight re[count], im[count], nextRe[count] {}, nextIm[count] {};
    productsOf<groups> (x[0] + bin, h + bin, imOffset, re, im);
    if constexpr (withNext)
        if (nextPartitions > 0)
            productsOf<groups> (x[0] + bin, h + hStep + bin, imOffset, nextRe, nextIm);
    for (int p = 1; p < partitions; ++p)
    {
        Eight productRe[count], productIm[count];
        productsOf<groups> (x[p] + bin, h + p * hStep + bin, imOffset, productRe, productIm);
        for (std::size_t g = 0; g < count; ++g)
        {
            re[g] += productRe[g];
            im[g] += productIm[g];
        }
        if constexpr (withNext)
            if (p < nextPartitions)
            {
                productsOf<groups> (x[p] + bin, h + (p + 1) * hStep + bin, imOffset, productRe, productIm);
                for (std::size_t g = 0; g < count; ++g)
                {
                    nextRe[g] += productRe[g];
                    nextIm[g] += productIm[g];
                }
            }
    }
    for (int g = 0; g < groups; ++g)
    {
        store (sum + 2 * (bin + 8 * g), __builtin_shufflevector (re[g], im[g], 0, 8, 1, 9, 2, 10, 3, 11));
        store (sum + 2 * (bin + 8 * g) + 8, __builtin_shufflevector (re[g], im[g], 4, 12, 5, 13, 6, 14, 7, 15));
        if constexpr (withNext)
        {
            store (next + 2 * (bin + 8 * g), __builtin_shufflevector (nextRe[g], nextIm[g], 0, 8, 1, 9, 2, 10, 3, 11));
            store (next + 2 * (bin + 8 * g) + 8, __builtin_shufflevector (nextRe[g], nextIm[g], 4, 12, 5, 13, 6, 14, 7, 15));
        }
    }
}

// `groups` eights of bins at a time (as many as the build has registers for the sums), then
// the last eights one by one.
template <int groups, bool withNext>
[[gnu::always_inline]] inline void multiplyAccumulateBody (const float* const* x, const float* h, std::ptrdiff_t hStep, int partitions,
                                                           int nextPartitions, int imOffset, int fromBin, int toBin, float* sum,
                                                           float* next) noexcept
{
    int bin = fromBin;
    for (; bin + 8 * groups <= toBin; bin += 8 * groups)
        accumulateBins<groups, withNext> (x, h, hStep, partitions, nextPartitions, imOffset, bin, sum, next);
    for (; bin < toBin; bin += 8)
        accumulateBins<1, withNext> (x, h, hStep, partitions, nextPartitions, imOffset, bin, sum, next);
}

[[gnu::always_inline]] inline void splitBinsBody (const float* __restrict interleaved, float* __restrict re, float* __restrict im,
                                                  int count) noexcept
{
    int b = 0;
    for (; b + 8 <= count; b += 8)
    {
        Eight low, high;
        load (low, interleaved + 2 * b);
        load (high, interleaved + 2 * b + 8);
        store (re + b, __builtin_shufflevector (low, high, 0, 2, 4, 6, 8, 10, 12, 14));
        store (im + b, __builtin_shufflevector (low, high, 1, 3, 5, 7, 9, 11, 13, 15));
    }
    if (b < count)
    {
        Eight lastRe {}, lastIm {};
        for (int j = 0; b + j < count; ++j)
        {
            lastRe[j] = interleaved[2 * (b + j)];
            lastIm[j] = interleaved[2 * (b + j) + 1];
        }
        store (re + b, lastRe);
        store (im + b, lastIm);
    }
}

void directFirBaseline (const float* taps, int numTaps, const float* in, float* out, int n) noexcept
{
    directFirBody (taps, numTaps, in, out, n);
}

void directFirOneSampleBaseline (const float* const* taps, int numTaps, const float* const* in, float* const* out) noexcept
{
    directFirOneSampleBody (taps, numTaps, in, out);
}

void processPieceBaseline (const Piece& piece) noexcept { processPieceBody (piece); }

void multiplyBinsBaseline (const float* aRe, const float* aIm, const float* bRe, const float* bIm, float* sumRe, float* sumIm, int count,
                           bool accumulate) noexcept
{
    multiplyBinsBody (aRe, aIm, bRe, bIm, sumRe, sumIm, count, accumulate);
}

void multiplyAccumulateBaseline (const float* const* x, const float* h, std::ptrdiff_t hStep, int partitions, int imOffset, int fromBin, int toBin,
                                 float* interleaved) noexcept
{
    multiplyAccumulateBody<2, false> (x, h, hStep, partitions, 0, imOffset, fromBin, toBin, interleaved, nullptr);
}

void multiplyAccumulatePairBaseline (const float* const* x, const float* h, std::ptrdiff_t hStep, int partitions, int nextPartitions,
                                     int imOffset, int fromBin, int toBin, float* sum, float* next) noexcept
{
    multiplyAccumulateBody<1, true> (x, h, hStep, partitions, nextPartitions, imOffset, fromBin, toBin, sum, next);
}

void splitBinsBaseline (const float* interleaved, float* re, float* im, int count) noexcept { splitBinsBody (interleaved, re, im, count); }

constexpr Set baselineSet { directFirBaseline,          directFirOneSampleBaseline,    processPieceBaseline, multiplyBinsBaseline,
                            multiplyAccumulateBaseline, multiplyAccumulatePairBaseline, splitBinsBaseline };

#if defined(__x86_64__) && defined(__GNUC__)
[[gnu::target ("avx2,fma")]] void directFirWide (const float* taps, int numTaps, const float* in, float* out, int n) noexcept
{
    directFirBody (taps, numTaps, in, out, n);
}

[[gnu::target ("avx2,fma")]] void directFirOneSampleWide (const float* const* taps, int numTaps, const float* const* in, float* const* out) noexcept
{
    directFirOneSampleBody (taps, numTaps, in, out);
}

[[gnu::target ("avx2,fma")]] void processPieceWide (const Piece& piece) noexcept { processPieceBody (piece); }

[[gnu::target ("avx2,fma")]] void multiplyBinsWide (const float* aRe, const float* aIm, const float* bRe, const float* bIm, float* sumRe,
                                                     float* sumIm, int count, bool accumulate) noexcept
{
    multiplyBinsBody (aRe, aIm, bRe, bIm, sumRe, sumIm, count, accumulate);
}

[[gnu::target ("avx2,fma")]] void multiplyAccumulateWide (const float* const* x, const float* h, std::ptrdiff_t hStep, int partitions,
                                                           int imOffset, int fromBin, int toBin, float* interleaved) noexcept
{
    multiplyAccumulateBody<3, false> (x, h, hStep, partitions, 0, imOffset, fromBin, toBin, interleaved, nullptr);
}

[[gnu::target ("avx2,fma")]] void multiplyAccumulatePairWide (const float* const* x, const float* h, std::ptrdiff_t hStep, int partitions,
                                                               int nextPartitions, int imOffset, int fromBin, int toBin, float* sum,
                                                               float* next) noexcept
{
    multiplyAccumulateBody<1, true> (x, h, hStep, partitions, nextPartitions, imOffset, fromBin, toBin, sum, next);
}

[[gnu::target ("avx2,fma")]] void splitBinsWide (const float* interleaved, float* re, float* im, int count) noexcept
{
    splitBinsBody (interleaved, re, im, count);
}

constexpr Set wideSet { directFirWide,          directFirOneSampleWide,     processPieceWide, multiplyBinsWide,
                        multiplyAccumulateWide, multiplyAccumulatePairWide, splitBinsWide };

bool hasWide() noexcept
{
    static const bool has = __builtin_cpu_supports ("avx2") && __builtin_cpu_supports ("fma");
    return has;
}
#else
bool hasWide() noexcept { return false; }
#endif
} // namespace

const Set& baseline() noexcept { return baselineSet; }

const Set* wide() noexcept
{
#if defined(__x86_64__) && defined(__GNUC__)
    return hasWide() ? &wideSet : nullptr;
#else
    return nullptr;
#endif
}

const Set& best() noexcept
{
    static const Set& chosen = wide() != nullptr ? *wide() : baseline();
    return chosen;
}
} // namespace ConvolutionKernels
