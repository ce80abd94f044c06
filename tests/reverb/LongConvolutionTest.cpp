#include "reverb/LongConvolution.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace
{
juce::AudioBuffer<float> decayingNoise (int channels, int length, float decaySamples, unsigned seed)
{
    std::mt19937 gen (seed);
    std::normal_distribution<float> noise (0.0f, 0.2f);
    juce::AudioBuffer<float> x (channels, length);
    for (int ch = 0; ch < channels; ++ch)
        for (int i = 0; i < length; ++i)
            x.setSample (ch, i, noise (gen) * std::exp (-static_cast<float> (i) / decaySamples));
    return x;
}
} // namespace

// The two convolutions together sound exactly like the single one they replace: one
// juce::dsp::Convolution with a 256-sample head, given the whole response at 48 kHz. At other
// rates too (the parts are resampled the way that convolution resamples), with host blocks
// longer than the split, and with calls shorter than the block prepared for.
TEST (LongConvolution, PlaysLikeOneConvolutionOfTheWholeResponse)
{
    constexpr double responseRate = 48000.0;
    const auto response = decayingNoise (2, 40000, 9000.0f, 1);

    struct Case
    {
        double rate;
        int block; // prepared for
        int call; // samples per call
    };
    for (const auto c : { Case { 48000.0, 512, 512 }, Case { 44100.0, 480, 480 }, Case { 96000.0, 1024, 1024 }, Case { 48000.0, 16384, 16384 },
                          Case { 48000.0, 4096, 64 }, Case { 48000.0, 512, 1 } })
    {
        juce::dsp::Convolution single { juce::dsp::Convolution::NonUniform { LongConvolution::headSize } };
        single.loadImpulseResponse (juce::AudioBuffer<float> (response), responseRate, juce::dsp::Convolution::Stereo::yes,
                                    juce::dsp::Convolution::Trim::no, juce::dsp::Convolution::Normalise::no);
        single.prepare ({ c.rate, static_cast<juce::uint32> (c.block), 2 });

        const auto split = LongConvolution::splitFor (c.block);
        EXPECT_EQ (split, LongConvolution::shortestSplit);
        auto parts = LongConvolution::makeParts (response, responseRate, c.rate, split);
        EXPECT_EQ (parts.early.getNumSamples(), split);
        auto convolution = std::make_unique<LongConvolution>();
        convolution->load (std::move (parts), c.rate);
        convolution->prepare (c.rate, c.block);

        const auto input = decayingNoise (2, c.call == 1 ? 20000 : 70000, 1.0e9f, 2);
        juce::AudioBuffer<float> expected (2, c.call), actual (2, c.call);
        float worst = 0.0f, peak = 0.0f;
        for (int start = 0; start + c.call <= input.getNumSamples(); start += c.call)
        {
            const juce::dsp::AudioBlock<const float> in (input.getArrayOfReadPointers(), 2, static_cast<size_t> (start), static_cast<size_t> (c.call));
            juce::dsp::AudioBlock<float> out1 (expected), out2 (actual);
            single.process (juce::dsp::ProcessContextNonReplacing<float> (in, out1));
            convolution->process (in, out2);
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < c.call; ++i)
                {
                    worst = std::max (worst, std::abs (expected.getSample (ch, i) - actual.getSample (ch, i)));
                    peak = std::max (peak, std::abs (expected.getSample (ch, i)));
                }
        }
        EXPECT_GT (peak, 0.1f);
        EXPECT_LT (worst, 1.0e-5f * peak) << c.rate << " Hz, prepared for " << c.block << ", calls of " << c.call;
    }
}

// A response no longer than the split leaves the late convolution silent, not a unit impulse.
TEST (LongConvolution, ShortResponseLeavesTheLatePartSilent)
{
    const auto response = decayingNoise (2, 3000, 500.0f, 3);
    auto parts = LongConvolution::makeParts (response, 48000.0, 48000.0, LongConvolution::splitFor (512));
    ASSERT_GE (parts.late.getNumSamples(), 1);
    EXPECT_EQ (parts.late.getMagnitude (0, parts.late.getNumSamples()), 0.0f);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < response.getNumSamples(); ++i)
            ASSERT_EQ (parts.early.getSample (ch, i), response.getSample (ch, i));
}
