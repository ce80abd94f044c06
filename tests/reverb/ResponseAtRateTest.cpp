/*
 * Checks that a 48 kHz response made ready by responseAtRate and played through
 * PartitionedConvolution matches juce::dsp::Convolution when that is given the same 48 kHz
 * response and left to resample it. The seeded, exponentially decaying noise helper supplies both
 * the response and, with a huge decay constant, a near-steady input. Each case prepares both
 * convolutions for one rate and call size and feeds them identical blocks. It then compares the
 * worst sample difference with the peak of the framework's output.
 */
#include "dsp/PartitionedConvolution.h"
#include "reverb/ResponseAtRate.h"

#include <juce_dsp/juce_dsp.h>

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace
{
// Gaussian noise with standard deviation 0.2, scaled by exp(-i/decaySamples): with decaySamples
// 9000, sample 9000 is scaled by about 0.37. All channels draw in turn from one seeded generator,
// so they differ from each other but repeat exactly for the same seed.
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

// A 48 kHz response, made ready for the processing rate and played by our convolution, sounds
// like the framework's convolution given the same response at 48 kHz (which resamples it
// itself), within float rounding: at 48 kHz, at other rates, in long and in one-sample calls.
TEST (ResponseAtRate, PlaysLikeTheFrameworkConvolutionAtAnyRate)
{
    constexpr double responseRate = 48000.0;
    const auto response = decayingNoise (2, 40000, 9000.0f, 1);

    struct Case
    {
        double rate;
        int call; // samples per call
    };
    for (const auto c : { Case { 48000.0, 512 }, Case { 44100.0, 480 }, Case { 96000.0, 1024 }, Case { 48000.0, 1 } })
    {
        // Built anew for each case, so no state from the previous rate or call size carries over.
        juce::dsp::Convolution framework { juce::dsp::Convolution::NonUniform { 256 } };
        // Trim::no and Normalise::no keep the framework's response at the same length and gain as
        // ours, so the two outputs compare without rescaling.
        framework.loadImpulseResponse (juce::AudioBuffer<float> (response), responseRate, juce::dsp::Convolution::Stereo::yes,
                                       juce::dsp::Convolution::Trim::no, juce::dsp::Convolution::Normalise::no);
        framework.prepare ({ c.rate, static_cast<juce::uint32> (c.call), 2 });

        const auto atRate = responseAtRate (response, responseRate, c.rate);
        // For example, 40000 samples at 44.1 kHz gives 36750 and at 96 kHz gives 80000.
        EXPECT_EQ (atRate.getNumSamples(), juce::roundToInt (response.getNumSamples() * c.rate / responseRate));
        PartitionedConvolution ours (atRate.getArrayOfReadPointers(), 2, atRate.getNumSamples());

        // A decay of 1e9 samples leaves the input practically undecayed; the one-sample case runs
        // 20000 calls instead of 70000.
        const auto input = decayingNoise (2, c.call == 1 ? 20000 : 70000, 1.0e9f, 2);
        juce::AudioBuffer<float> expected (2, c.call), actual (2, c.call);
        float worst = 0.0f, peak = 0.0f;
        // Only whole calls are played, so a shorter remainder is dropped: 70000 samples in calls
        // of 480 leaves 400 unplayed.
        for (int start = 0; start + c.call <= input.getNumSamples(); start += c.call)
        {
            const juce::dsp::AudioBlock<const float> in (input.getArrayOfReadPointers(), 2, static_cast<size_t> (start), static_cast<size_t> (c.call));
            juce::dsp::AudioBlock<float> out (expected);
            // Non-replacing, so the framework writes into expected and leaves input untouched for
            // our convolution to read the same block.
            framework.process (juce::dsp::ProcessContextNonReplacing<float> (in, out));
            const float* ins[] { input.getReadPointer (0, start), input.getReadPointer (1, start) };
            ours.process (ins, actual.getArrayOfWritePointers(), c.call);
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < c.call; ++i)
                {
                    worst = std::max (worst, std::abs (expected.getSample (ch, i) - actual.getSample (ch, i)));
                    peak = std::max (peak, std::abs (expected.getSample (ch, i)));
                }
        }
        // Rules out a pass in which both outputs are silent; the tolerance below is relative to
        // this peak.
        EXPECT_GT (peak, 0.1f);
        EXPECT_LT (worst, 1.0e-5f * peak) << c.rate << " Hz, calls of " << c.call;
    }
}
