#include "dsp/ConvolutionKernels.h"
#include "dsp/PartitionedConvolution.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

namespace
{
using Signal = std::vector<float>;

Signal noise (int length, unsigned seed, float decayPerSample = 1.0f)
{
    std::mt19937 gen (seed);
    std::uniform_real_distribution<float> dist (-1.0f, 1.0f);
    Signal s (static_cast<size_t> (length));
    float gain = 1.0f;
    for (auto& x : s)
    {
        x = gain * dist (gen);
        gain *= decayPerSample;
    }
    return s;
}

// The convolution's definition, in double precision.
std::vector<double> convolve (const Signal& x, const Signal& h)
{
    std::vector<double> y (x.size(), 0.0);
    for (size_t k = 0; k < h.size(); ++k)
        if (h[k] != 0.0f) // sparse responses cost only their taps
            for (size_t t = k; t < x.size(); ++t)
                y[t] += static_cast<double> (h[k]) * x[t - k];
    return y;
}

struct Played
{
    Signal left, right;
};

Played play (PartitionedConvolution& engine, const Signal& left, const Signal& right, int call)
{
    Played out { Signal (left.size()), Signal (right.size()) };
    for (size_t start = 0; start < left.size(); start += static_cast<size_t> (call))
    {
        const auto n = static_cast<int> (std::min (static_cast<size_t> (call), left.size() - start));
        const float* in[] { left.data() + start, right.data() + start };
        float* o[] { out.left.data() + start, out.right.data() + start };
        engine.process (in, o, n);
    }
    return out;
}

// Largest error against the definition, relative to the largest output sample.
double relativeError (const Signal& got, const std::vector<double>& expected)
{
    double worst = 0.0, peak = 0.0;
    for (size_t i = 0; i < got.size(); ++i)
    {
        worst = std::max (worst, std::abs (got[i] - expected[i]));
        peak = std::max (peak, std::abs (expected[i]));
    }
    return peak > 0.0 ? worst / peak : worst;
}
} // namespace

// Every cut of the response (direct head only, each partition size, all of them) and every
// call size gives the convolution's definition, within float rounding, on both channels with
// their own responses; a mono response plays on both.
TEST (PartitionedConvolution, PlaysTheConvolutionOfTheWholeResponseInAnyCallSize)
{
    const auto left = noise (16000, 1);
    const auto right = noise (16000, 2);
    for (const int length : { 1, 40, 64, 65, 700, 3000, 12300 })
    {
        const auto hLeft = noise (length, 10u + static_cast<unsigned> (length), 0.9997f);
        const auto hRight = noise (length, 20u + static_cast<unsigned> (length), 0.9997f);
        const float* response[] { hLeft.data(), hRight.data() };
        PartitionedConvolution engine (response, 2, length);
        const auto expectedLeft = convolve (left, hLeft);
        const auto expectedRight = convolve (right, hRight);
        for (const int call : { 1, 37, 64, 512, 5000 })
        {
            engine.reset();
            const auto out = play (engine, left, right, call);
            EXPECT_LT (relativeError (out.left, expectedLeft), 2.0e-6) << length << " in calls of " << call;
            EXPECT_LT (relativeError (out.right, expectedRight), 2.0e-6) << length << " in calls of " << call;
        }
    }

    const auto h = noise (3000, 7, 0.999f);
    const float* mono[] { h.data() };
    PartitionedConvolution engine (mono, 1, 3000);
    const auto out = play (engine, left, right, 256);
    EXPECT_LT (relativeError (out.right, convolve (right, h)), 2.0e-6);
}

// After a reset nothing of the earlier input is heard: the output is that of a fresh engine.
// A long tail, played over many jobs of its longest partitions (which run in pairs of jobs and
// transform in quarters): a few taps spread over every partition and at their edges, after a
// dense head, through several resets and call sizes.
TEST (PartitionedConvolution, PlaysALongSparseTailOverManyJobs)
{
    const auto left = noise (80000, 3);
    const auto right = noise (80000, 4);
    const int length = 16384 + 4 * 8192 + 300;
    Signal hLeft (static_cast<size_t> (length), 0.0f), hRight = hLeft;
    const auto head = noise (600, 5, 0.99f);
    std::copy (head.begin(), head.end(), hLeft.begin());
    std::copy (head.begin(), head.end(), hRight.begin());
    for (const int at : { 8192, 9000, 12287, 12288, 15000, 16383, 16384, 17500, 24575, 24576, 33000, 41000, 45000, length - 1 })
    {
        hLeft[static_cast<size_t> (at)] = 0.5f - static_cast<float> (at % 7) / 7.0f;
        hRight[static_cast<size_t> (at)] = -0.3f + static_cast<float> (at % 5) / 5.0f;
    }
    const float* response[] { hLeft.data(), hRight.data() };
    PartitionedConvolution engine (response, 2, length);
    const auto expectedLeft = convolve (left, hLeft);
    const auto expectedRight = convolve (right, hRight);
    for (const int call : { 1, 64, 700 })
    {
        engine.reset();
        const auto out = play (engine, left, right, call);
        EXPECT_LT (relativeError (out.left, expectedLeft), 2.0e-6) << "calls of " << call;
        EXPECT_LT (relativeError (out.right, expectedRight), 2.0e-6) << "calls of " << call;
    }
}

TEST (PartitionedConvolution, ResetForgetsEverything)
{
    const auto h = noise (20000, 5, 0.9998f);
    const float* response[] { h.data(), h.data() };
    PartitionedConvolution used (response, 2, 20000), fresh (response, 2, 20000);
    const auto before = noise (30011, 8);
    play (used, before, before, 100);
    used.reset();

    const auto x = noise (20000, 9);
    const auto a = play (used, x, x, 64);
    const auto b = play (fresh, x, x, 64);
    EXPECT_EQ (a.left, b.left);
    EXPECT_EQ (a.right, b.right);
}

// The AVX2/FMA kernels give the SSE2 ones' results within float rounding.
TEST (ConvolutionKernels, WideBuildMatchesBaseline)
{
    const auto* wide = ConvolutionKernels::wide();
    if (wide == nullptr)
        GTEST_SKIP() << "no AVX2 and FMA on this processor";
    const auto& base = ConvolutionKernels::baseline();

    const auto taps = noise (64, 1);
    const auto input = noise (64 + 200, 2);
    for (const int n : { 1, 5, 64, 200 })
    {
        Signal a (static_cast<size_t> (n), 0.25f), b = a;
        base.directFir (taps.data(), 64, input.data() + 64, a.data(), n);
        wide->directFir (taps.data(), 64, input.data() + 64, b.data(), n);
        for (int i = 0; i < n; ++i)
            EXPECT_NEAR (a[static_cast<size_t> (i)], b[static_cast<size_t> (i)], 1.0e-5f);
    }

    const auto count = 4097;
    const auto aRe = noise (count, 3), aIm = noise (count, 4), bRe = noise (count, 5), bIm = noise (count, 6);
    for (const bool accumulate : { false, true })
    {
        auto re1 = noise (count, 7), im1 = noise (count, 8);
        auto re2 = re1, im2 = im1;
        base.multiplyBins (aRe.data(), aIm.data(), bRe.data(), bIm.data(), re1.data(), im1.data(), count, accumulate);
        wide->multiplyBins (aRe.data(), aIm.data(), bRe.data(), bIm.data(), re2.data(), im2.data(), count, accumulate);
        for (size_t i = 0; i < static_cast<size_t> (count); ++i)
        {
            EXPECT_NEAR (re1[i], re2[i], 1.0e-6f);
            EXPECT_NEAR (im1[i], im2[i], 1.0e-6f);
        }
    }
}

// A one-sample call takes both channels' direct head in one step. It must give what the
// one-channel kernel gives each channel for one sample, bit for bit, in each build and for
// every number of taps (the products of eight, four and single taps are grouped as that
// kernel's compiled last loop groups them): otherwise a host's call size would be heard.
TEST (ConvolutionKernels, OneSampleOfTwoChannelsMatchesDirectFir)
{
    std::vector<const ConvolutionKernels::Set*> builds { &ConvolutionKernels::baseline() };
    if (ConvolutionKernels::wide() != nullptr)
        builds.push_back (ConvolutionKernels::wide());

    const auto tapsLeft = noise (64, 11), tapsRight = noise (64, 12);
    const auto inLeft = noise (64 + 50, 13), inRight = noise (64 + 50, 14);
    for (const auto* build : builds)
        for (int numTaps = 1; numTaps <= 64; ++numTaps)
            for (int at = 63; at < 64 + 50; at += 7)
            {
                float one[] { 0.25f, -0.5f }, two[] { 0.25f, -0.5f };
                build->directFir (tapsLeft.data(), numTaps, inLeft.data() + at, &one[0], 1);
                build->directFir (tapsRight.data(), numTaps, inRight.data() + at, &one[1], 1);
                const float* taps[] { tapsLeft.data(), tapsRight.data() };
                const float* in[] { inLeft.data() + at, inRight.data() + at };
                float* out[] { &two[0], &two[1] };
                build->directFirOneSample (taps, numTaps, in, out);
                ASSERT_EQ (std::memcmp (one, two, sizeof (one)), 0) << numTaps << " taps, at " << at;
            }
}

namespace
{
std::vector<const ConvolutionKernels::Set*> everyBuild()
{
    std::vector<const ConvolutionKernels::Set*> builds { &ConvolutionKernels::baseline() };
    if (ConvolutionKernels::wide() != nullptr)
        builds.push_back (ConvolutionKernels::wide());
    return builds;
}
} // namespace

// A piece's kernel writes the input into both copies of the ring and gives, bit for bit, what
// the direct head's kernel gives from zero with each stage's output added after it in turn,
// for every length of piece (its groups of 32, 8 and single outputs) and number of taps and parts.
TEST (ConvolutionKernels, PieceMatchesDirectHeadThenParts)
{
    constexpr int ringSize = 256, at = 100;
    const auto taps = noise (64, 21);
    const auto parts = noise (4 * 64 + 3, 22); // channel 1's parts start three samples later
    for (const auto* build : everyBuild())
        for (const int n : { 1, 5, 8, 31, 32, 45, 64 })
            for (const int numTaps : { 64, 37, 3 })
                for (int numParts = 0; numParts <= ConvolutionKernels::maxParts; ++numParts)
                {
                    const auto left = noise (n, 23), right = noise (n, 24);
                    std::vector<Signal> rings { noise (2 * ringSize, 25), noise (2 * ringSize, 26) };
                    const auto before = rings;
                    std::vector<Signal> got (2, Signal (static_cast<size_t> (n), 99.0f));

                    ConvolutionKernels::Piece piece;
                    piece.input = { left.data(), right.data() };
                    piece.output = { got[0].data(), got[1].data() };
                    piece.ring = { rings[0].data() + at, rings[1].data() + at };
                    piece.ringSize = ringSize;
                    piece.taps = { taps.data(), taps.data() + 64 - numTaps };
                    piece.numTaps = numTaps;
                    for (size_t c = 0; c < 2; ++c)
                        for (size_t s = 0; s < ConvolutionKernels::maxParts; ++s)
                            piece.parts[c][s] = parts.data() + 64 * s + 3 * c;
                    piece.numParts = numParts;
                    piece.n = n;
                    build->processPiece (piece);

                    for (size_t c = 0; c < 2; ++c)
                    {
                        auto ring = before[c];
                        const auto& input = c == 0 ? left : right;
                        std::copy (input.begin(), input.end(), ring.begin() + at);
                        std::copy (input.begin(), input.end(), ring.begin() + at + ringSize);
                        ASSERT_EQ (ring, rings[c]) << "ring of channel " << c;

                        Signal expected (static_cast<size_t> (n), 0.0f);
                        build->directFir (piece.taps[c], numTaps, ring.data() + at + ringSize, expected.data(), n);
                        for (int s = 0; s < numParts; ++s)
                            for (size_t i = 0; i < expected.size(); ++i)
                                expected[i] += piece.parts[c][static_cast<size_t> (s)][i];
                        ASSERT_EQ (std::memcmp (expected.data(), got[c].data(), expected.size() * sizeof (float)), 0)
                            << n << " samples, " << numTaps << " taps, " << numParts << " parts, channel " << c;
                    }
                }
}

// The products of a job summed over its partitions in registers give, bit for bit, the first
// partition's product followed by each other's added in turn (multiplyBins), over any slice of
// eights of bins, interleaved; the input spectra, split from FFTW's form, end in zeros up to the
// next eight bins, so the padded bins come out as zeros.
TEST (ConvolutionKernels, MultiplyAccumulateMatchesProductsAddedInTurn)
{
    constexpr int bins = 65, padded = 72, stride = 80;
    for (const auto* build : everyBuild())
        for (const int partitions : { 1, 2, 7 })
        {
            // Input spectra in slots out of order, as a job finds them in its ring of blocks.
            Signal inputs (static_cast<size_t> (partitions * 2 * stride), 7.0f);
            std::vector<const float*> x;
            for (int p = 0; p < partitions; ++p)
            {
                const auto interleaved = noise (2 * bins, 30u + static_cast<unsigned> (p));
                auto* re = inputs.data() + ((p * 3) % partitions) * 2 * stride;
                build->splitBins (interleaved.data(), re, re + stride, bins);
                for (int b = 0; b < bins; ++b)
                    ASSERT_TRUE (re[b] == interleaved[static_cast<size_t> (2 * b)] && re[stride + b] == interleaved[static_cast<size_t> (2 * b + 1)]);
                for (int b = bins; b < padded; ++b)
                    ASSERT_TRUE (re[b] == 0.0f && re[stride + b] == 0.0f) << "padding of bin " << b;
                x.push_back (re);
            }
            // One partition more than the job's: the next job's sum reads h_(p + 1).
            auto response = noise ((partitions + 1) * 2 * stride, 40);
            for (int p = 0; p <= partitions; ++p)
                for (int half = 0; half < 2; ++half)
                    std::fill_n (response.data() + (2 * p + half) * stride + bins, padded - bins, 0.0f);

            for (const auto& [from, to] : { std::pair { 0, padded }, std::pair { 8, 48 }, std::pair { 64, 72 } })
            {
                Signal sumRe (padded), sumIm (padded);
                for (int p = 0; p < partitions; ++p)
                {
                    const auto* h = response.data() + p * 2 * stride;
                    build->multiplyBins (x[static_cast<size_t> (p)] + from, x[static_cast<size_t> (p)] + stride + from, h + from, h + stride + from,
                                         sumRe.data() + from, sumIm.data() + from, to - from, p != 0);
                }
                Signal got (2 * padded, 99.0f), expected = got;
                for (int b = from; b < to; ++b)
                {
                    expected[static_cast<size_t> (2 * b)] = sumRe[static_cast<size_t> (b)];
                    expected[static_cast<size_t> (2 * b + 1)] = sumIm[static_cast<size_t> (b)];
                }
                build->multiplyAccumulate (x.data(), response.data(), 2 * stride, partitions, stride, from, to, got.data());
                ASSERT_EQ (std::memcmp (expected.data(), got.data(), got.size() * sizeof (float)), 0)
                    << partitions << " partitions, bins " << from << " to " << to;
                for (int b = bins; b < to; ++b)
                    ASSERT_TRUE (got[static_cast<size_t> (2 * b)] == 0.0f && got[static_cast<size_t> (2 * b + 1)] == 0.0f);

                // Both jobs in one pass: the same sum, bit for bit, and the next job's partial sum
                // x[p] · h_(p + 1) added in turn.
                for (const int nextPartitions : { partitions, partitions - 1 })
                {
                    Signal nextRe (padded, 0.0f), nextIm (padded, 0.0f);
                    for (int p = 0; p < nextPartitions; ++p)
                    {
                        const auto* h = response.data() + (p + 1) * 2 * stride;
                        build->multiplyBins (x[static_cast<size_t> (p)] + from, x[static_cast<size_t> (p)] + stride + from, h + from,
                                             h + stride + from, nextRe.data() + from, nextIm.data() + from, to - from, p != 0);
                    }
                    Signal expectedNext (2 * padded, 99.0f);
                    for (int b = from; b < to; ++b)
                    {
                        expectedNext[static_cast<size_t> (2 * b)] = nextRe[static_cast<size_t> (b)];
                        expectedNext[static_cast<size_t> (2 * b + 1)] = nextIm[static_cast<size_t> (b)];
                    }
                    Signal pairSum (2 * padded, 99.0f), next (2 * padded, 99.0f);
                    build->multiplyAccumulatePair (x.data(), response.data(), 2 * stride, partitions, nextPartitions, stride, from, to, pairSum.data(),
                                                   next.data());
                    ASSERT_EQ (std::memcmp (expected.data(), pairSum.data(), pairSum.size() * sizeof (float)), 0)
                        << partitions << " partitions, bins " << from << " to " << to;
                    ASSERT_EQ (std::memcmp (expectedNext.data(), next.data(), next.size() * sizeof (float)), 0)
                        << partitions << " partitions, " << nextPartitions << " for the next job, bins " << from << " to " << to;
                }
            }
        }
}
