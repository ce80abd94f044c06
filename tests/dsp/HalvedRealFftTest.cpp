#include "dsp/HalvedRealFft.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

namespace
{
AlignedFloats noise (int count, unsigned seed)
{
    std::mt19937 gen (seed);
    std::uniform_real_distribution<float> dist (-1.0f, 1.0f);
    AlignedFloats x (static_cast<size_t> (count));
    for (size_t i = 0; i < x.size(); ++i)
        x[i] = dist (gen);
    return x;
}
} // namespace

// The transform in two steps each way is the whole transform's (FFTW's, of the full size)
// within float rounding: the forward in split form with zeros after the last bin, the
// inverse's second half with the same scaling, the first half of its output left as it was.
TEST (HalvedRealFft, GivesTheWholeTransformInTwoSteps)
{
    for (const int size : { 16, 128, 8192 })
    {
        const auto& whole = RealFft::ofSize (size);
        const auto& halves = HalvedRealFft::ofSize (size);
        const auto bins = size / 2 + 1;
        const auto padded = (bins + 7) / 8 * 8;
        AlignedFloats scratch (static_cast<size_t> (HalvedRealFft::scratchFloats (size)));
        AlignedFloats evenBins (static_cast<size_t> (HalvedRealFft::evenBinsFloats (size)));

        auto frame = noise (size, static_cast<unsigned> (size));
        AlignedFloats expected (static_cast<size_t> (size + 2));
        whole.forward (frame.data(), expected.data());
        AlignedFloats re (static_cast<size_t> (padded), AlignedFloats::Contents::unset), im = noise (padded, 1);
        std::fill (re.data(), re.data() + padded, 7.0f);
        halves.forwardEvens (frame.data(), evenBins.data(), scratch.data());
        halves.forwardOdds (frame.data(), evenBins.data(), re.data(), im.data(), padded, scratch.data());
        const auto tolerance = 1.0e-6f * std::sqrt (static_cast<float> (size)) * 4.0f;
        for (int b = 0; b < padded; ++b)
        {
            const auto wantRe = b < bins ? expected[static_cast<size_t> (2 * b)] : 0.0f;
            const auto wantIm = b < bins ? expected[static_cast<size_t> (2 * b + 1)] : 0.0f;
            ASSERT_NEAR (re[static_cast<size_t> (b)], wantRe, tolerance) << size << ", bin " << b;
            ASSERT_NEAR (im[static_cast<size_t> (b)], wantIm, tolerance) << size << ", bin " << b;
        }
        EXPECT_EQ (im[0], 0.0f);
        EXPECT_EQ (im[static_cast<size_t> (bins - 1)], 0.0f);

        // Back from a spectrum with imaginary parts at the ends, which both ignore.
        auto spectrum = noise (size + 2, 2);
        AlignedFloats copy (spectrum.size()), wholeOut (static_cast<size_t> (size));
        std::copy (spectrum.data(), spectrum.data() + spectrum.size(), copy.data());
        whole.inverse (copy.data(), wholeOut.data());
        AlignedFloats out (static_cast<size_t> (size));
        std::fill (out.data(), out.data() + size, 5.0f);
        halves.inverseEvensOfSecondHalf (spectrum.data(), out.data() + size / 2, scratch.data());
        halves.inverseOddsOfSecondHalf (spectrum.data(), out.data() + size / 2, scratch.data());
        for (int i = 0; i < size; ++i)
        {
            if (i < size / 2)
                ASSERT_EQ (out[static_cast<size_t> (i)], 5.0f) << size << ", sample " << i;
            else
                ASSERT_NEAR (out[static_cast<size_t> (i)], wholeOut[static_cast<size_t> (i)], tolerance * 4.0f) << size << ", sample " << i;
        }
    }
}
