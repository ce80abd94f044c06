#include "dsp/HalvedRealFft.h"
#include "dsp/QuarteredRealFft.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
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

// A transform in steps, as a convolution drives it: the forward steps writing split bins, the
// inverse steps writing the second half of the samples.
struct InSteps
{
    const char* name;
    int size;
    std::function<void (const float* frame, float* re, float* im, int paddedBins)> forward;
    std::function<void (const float* bins, float* secondHalf)> inverse;
};

InSteps halved (int size)
{
    const auto& fft = HalvedRealFft::ofSize (size);
    auto scratch = std::make_shared<AlignedFloats> (static_cast<size_t> (HalvedRealFft::scratchFloats (size)));
    auto kept = std::make_shared<AlignedFloats> (static_cast<size_t> (HalvedRealFft::evenBinsFloats (size)));
    auto whole = std::make_shared<AlignedFloats> (static_cast<size_t> (size + 2));
    return { "halves", size,
             [&fft, scratch, kept, whole] (const float* frame, float* re, float* im, int padded) {
                 fft.forwardEvens (frame, kept->data(), scratch->data());
                 fft.forwardOdds (frame, kept->data(), whole->data(), scratch->data());
                 for (int b = 0; b < padded; ++b)
                 {
                     re[b] = b <= fft.size() / 2 ? (*whole)[static_cast<size_t> (2 * b)] : 0.0f;
                     im[b] = b <= fft.size() / 2 ? (*whole)[static_cast<size_t> (2 * b + 1)] : 0.0f;
                 }
             },
             [&fft, scratch] (const float* bins, float* secondHalf) {
                 fft.inverseEvensOfSecondHalf (bins, secondHalf, scratch->data());
                 fft.inverseOddsOfSecondHalf (bins, secondHalf, scratch->data());
             } };
}

InSteps quartered (int size)
{
    const auto& fft = QuarteredRealFft::ofSize (size);
    auto scratch = std::make_shared<AlignedFloats> (static_cast<size_t> (QuarteredRealFft::scratchFloats (size)));
    auto kept = std::make_shared<AlignedFloats> (static_cast<size_t> (QuarteredRealFft::keptFloats (size)));
    return { "quarters", size,
             [&fft, scratch, kept] (const float* frame, float* re, float* im, int padded) {
                 for (int step = 0; step < QuarteredRealFft::steps; ++step)
                     fft.forward (step, frame, kept->data(), re, im, padded, scratch->data());
             },
             [&fft, scratch, kept] (const float* bins, float* secondHalf) {
                 for (int step = 0; step < QuarteredRealFft::steps; ++step)
                     fft.inverseOfSecondHalf (step, bins, secondHalf, kept->data(), scratch->data());
             } };
}
} // namespace

// A transform in steps is the whole transform's (FFTW's, of the full size) within float
// rounding: the forward in split form with zeros after the last bin, the inverse's second half
// with the same scaling, the first half of its output left as it was. The frame sits at the
// end of its array, so a step reading past its last sample would show under the sanitizers.
TEST (RealFftInSteps, GivesTheWholeTransform)
{
    for (const auto& steps : { halved (16), halved (128), halved (8192), quartered (32), quartered (256), quartered (16384) })
    {
        const auto size = steps.size;
        SCOPED_TRACE (std::string (steps.name) + " of " + std::to_string (size));
        const auto& whole = RealFft::ofSize (size);
        const auto bins = size / 2 + 1;
        const auto padded = (bins + 7) / 8 * 8;

        auto frame = noise (size, static_cast<unsigned> (size));
        AlignedFloats expected (static_cast<size_t> (size + 2));
        whole.forward (frame.data(), expected.data());
        AlignedFloats re (static_cast<size_t> (padded), AlignedFloats::Contents::unset), im = noise (padded, 1);
        std::fill (re.data(), re.data() + padded, 7.0f);
        steps.forward (frame.data(), re.data(), im.data(), padded);
        const auto tolerance = 1.0e-6f * std::sqrt (static_cast<float> (size)) * 4.0f;
        for (int b = 0; b < padded; ++b)
        {
            const auto wantRe = b < bins ? expected[static_cast<size_t> (2 * b)] : 0.0f;
            const auto wantIm = b < bins ? expected[static_cast<size_t> (2 * b + 1)] : 0.0f;
            ASSERT_NEAR (re[static_cast<size_t> (b)], wantRe, tolerance) << "bin " << b;
            ASSERT_NEAR (im[static_cast<size_t> (b)], wantIm, tolerance) << "bin " << b;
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
        steps.inverse (spectrum.data(), out.data() + size / 2);
        for (int i = 0; i < size; ++i)
        {
            if (i < size / 2)
                ASSERT_EQ (out[static_cast<size_t> (i)], 5.0f) << "sample " << i;
            else
                ASSERT_NEAR (out[static_cast<size_t> (i)], wholeOut[static_cast<size_t> (i)], tolerance * 4.0f) << "sample " << i;
        }
    }
}
