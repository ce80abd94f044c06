/*
 * Checks that the early-reflection renderer, which may stop convolving while its input is silent,
 * still sounds like an always-running convolution. Each case feeds the same stereo noise pattern
 * through both an EarlyReflections and a framework Convolution loaded with the same synthetic
 * response. The reference output then passes through a per-channel one-pole low-pass at the same 9
 * kHz cutoff. Both are driven in calls of equal length, and the largest per-sample difference
 * across the whole run is tracked. The cases cover block-sized calls, large calls, and short calls
 * on an engine prepared for a larger block.
 */
#include "reverb/EarlyReflections.h"
#include "reverb/ReverbMeasure.h"

#include <juce_dsp/juce_dsp.h>

#include <gtest/gtest.h>

using namespace ReverbMeasure;

// Skipping the convolution through silence changes nothing: sound, a second of silence,
// sound again gives what the framework's always-running convolution (and the same low-pass)
// gives, within float rounding. The same when the host prepares for a large block and calls
// with less.
TEST (EarlyReflections, SkippingThroughSilenceMatchesRunningConvolution)
{
    struct Case
    {
        int prepared;
        int call;
    };
    // The last case prepares for 4096 samples but calls with 100, as a host may.
    for (const auto c : { Case { block, block }, Case { 4096, 4096 }, Case { 4096, 100 } })
    {
        const auto response = syntheticRoomResponse (2);
        auto early = std::make_unique<EarlyReflections>();
        early->setResponse (2, response, rate);
        early->prepare (rate, c.prepared);
        early->setLowpass (9000.0f, static_cast<float> (rate));

        juce::dsp::Convolution reference (juce::dsp::Convolution::NonUniform { 128 });
        reference.loadImpulseResponse (juce::AudioBuffer<float> (response), rate, juce::dsp::Convolution::Stereo::yes,
                                       juce::dsp::Convolution::Trim::no, juce::dsp::Convolution::Normalise::no);
        reference.prepare ({ rate, static_cast<juce::uint32> (c.prepared), 2 });
        std::array<OnePole, 2> lowpass {};
        for (auto& f : lowpass)
            f.setCutoff (9000.0f, static_cast<float> (rate));

        // sound 0.2 s, silence 1 s, sound 0.2 s, silence 0.5 s
        auto input = noiseBurst (static_cast<int> (1.9 * rate), static_cast<int> (1.4 * rate), 0.5f, 31);
        input.clear (static_cast<int> (0.2 * rate), static_cast<int> (rate));

        // Must become true at least once, so the skipping path is actually exercised rather than
        // the renderer convolving throughout.
        bool wentIdle = false;
        float worst = 0.0f;
        juce::AudioBuffer<float> expected (2, c.call);
        // Only whole calls run, so any trailing samples shorter than one call are left
        // unprocessed.
        for (int start = 0; start + c.call <= input.getNumSamples(); start += c.call)
        {
            juce::AudioBuffer<float> chunk (2, c.call);
            for (int ch = 0; ch < 2; ++ch)
                chunk.copyFrom (ch, 0, input, ch, start, c.call);

            early->render (2, chunk, c.call);
            wentIdle = wentIdle || early->isIdle();

            juce::dsp::AudioBlock<const float> in (chunk.getArrayOfReadPointers(), 2, 0, static_cast<size_t> (c.call));
            juce::dsp::AudioBlock<float> out (expected.getArrayOfWritePointers(), 2, 0, static_cast<size_t> (c.call));
            reference.process (juce::dsp::ProcessContextNonReplacing<float> (in, out));

            for (int i = 0; i < c.call; ++i)
            {
                // The low-pass runs sample by sample with its state carried across calls, matching
                // the renderer's continuous filter.
                worst = std::max (worst, std::abs (early->left (i) - lowpass[0].lowpass (expected.getSample (0, i))));
                worst = std::max (worst, std::abs (early->right (i) - lowpass[1].lowpass (expected.getSample (1, i))));
            }
        }
        EXPECT_TRUE (wentIdle) << "prepared for " << c.prepared << ", calls of " << c.call;
        EXPECT_LT (worst, 1.0e-5f) << "prepared for " << c.prepared << ", calls of " << c.call;
    }
}
