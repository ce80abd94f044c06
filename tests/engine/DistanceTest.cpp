// The distance as a listener hears it: a sidechain well above the threshold at depth 100 %
// makes the track quieter, duller and softer on its attacks.

#include "engine/DistanceGain.h"
#include "support/ProcessorHarness.h"

#include <gtest/gtest.h>

#include <complex>

namespace
{
constexpr double rate = 48000.0;
constexpr int second = 48000;

// Depth 100 %, a fixed low threshold and a fast attack: a loud sidechain drives the amount to 1.
// The send is closed so that what is measured is the distanced track alone.
void driveFully (ProcessorHarness& h, float depthPercent = 100.0f)
{
    h.set ("reverbLevel", -48.0f);
    h.set ("depth", depthPercent);
    h.set ("thresholdAuto", 0.0f);
    h.set ("threshold", -60.0f);
    h.set ("attack", 1.0f);
    h.processor.reset();
}

const auto voice = noise (2 * second, 0.5f, 21);

// The level change of a steady tone at full distance as the tone split itself gives it:
// the 3 kHz one-pole low-pass keeps its part, the rest is 9 dB lower, and all 4 dB lower.
float expectedSteadyChangeDb (double hz)
{
    const auto t = std::tan (juce::MathConstants<double>::pi * DistanceGain::toneSplitHz / rate);
    const auto g = t / (1.0 + t);
    const auto z = std::polar (1.0, juce::MathConstants<double>::twoPi * hz / rate);
    const auto lowpass = g * (z + 1.0) / (z - 1.0 + 2.0 * g);
    const auto highGain = std::pow (10.0, -9.0 / 20.0);
    return static_cast<float> (20.0 * std::log10 (std::abs (lowpass + (1.0 - lowpass) * highGain)) - 4.0);
}
} // namespace

TEST (Distance, FullDistanceMakesASteadyToneQuieterAndDuller)
{
    for (double hz : { 100.0, 1000.0, 6000.0, 18000.0 })
    {
        ProcessorHarness h;
        driveFully (h);
        const auto tone = sine (hz, rate, 2 * second, 0.25f);
        const auto out = h.run ({ tone, tone }, { voice });
        const auto change = rmsDb (out[0], second) - rmsDb (tone, second);
        // The transient followers run on the rectified wave, so even a steady tone reads as
        // about a fifth of an attack: up to about 1.3 dB more than the split alone.
        EXPECT_LE (change, expectedSteadyChangeDb (hz) + 0.05f) << hz << " Hz";
        EXPECT_GE (change, expectedSteadyChangeDb (hz) - 1.3f) << hz << " Hz";
    }

    EXPECT_NEAR (expectedSteadyChangeDb (100.0), -4.0f, 0.1f);
    EXPECT_LT (expectedSteadyChangeDb (18000.0), -12.5f);
}

TEST (Distance, AttacksArePushedDownFurther)
{
    // 100 Hz bursts with a sharp start and a 80 ms decay, four a second, behind a voice.
    const int length = 2 * second;
    std::vector<float> hits (static_cast<size_t> (length));
    const int spacing = second / 4;
    for (int i = 0; i < length; ++i)
    {
        const auto t = static_cast<double> (i % spacing) / rate;
        hits[static_cast<size_t> (i)] = static_cast<float> (0.5 * std::exp (-t / 0.08) * std::sin (juce::MathConstants<double>::twoPi * 100.0 * t));
    }

    ProcessorHarness h;
    driveFully (h);
    const auto out = h.run ({ hits, hits }, { voice });

    const int ms = second / 1000;
    auto changeDb = [&] (int from, int to) { return rmsDb (out[0], from, to) - rmsDb (hits, from, to); };
    for (int start = second; start + spacing <= length; start += spacing)
    {
        EXPECT_NEAR (changeDb (start + ms, start + 4 * ms), -10.0f, 0.3f) << "the attack at " << start;
        EXPECT_GT (changeDb (start + 150 * ms, start + 200 * ms), -5.5f) << "the decay at " << start;
    }
}

TEST (Distance, DepthZeroWithoutCarveLeavesTheTrackAsItIs)
{
    ProcessorHarness h;
    driveFully (h, 0.0f);
    const auto left = noise (second, 0.4f, 3), right = sine (440.0, rate, second, 0.5f);
    const auto out = h.run ({ left, right }, { voice });
    for (size_t i = 0; i < left.size(); ++i)
    {
        ASSERT_NEAR (out[0][i], left[i], 1e-6f);
        ASSERT_NEAR (out[1][i], right[i], 1e-6f);
    }
}

// A silent track cannot be heard moving, so the editor must not draw it moving.
TEST (Distance, VisibleDistanceNeedsAPresentTrack)
{
    struct Case
    {
        float trackDb;
        float visible;
    };
    for (const auto& c : { Case { -70.0f, 0.0f }, Case { -60.0f, 0.5f }, Case { -30.0f, 1.0f } })
    {
        ProcessorHarness h;
        driveFully (h);
        const auto tone = sine (1000.0, rate, second, std::pow (10.0f, c.trackDb / 20.0f));
        h.run ({ tone, tone }, { voice });
        EXPECT_NEAR (h.processor.duckPeak.load(), c.visible, 0.02f) << c.trackDb << " dB";
    }
}

TEST (Distance, MonoTrackLeavesTheSidechainChannelsAlone)
{
    ProcessorHarness h (1, 2);
    driveFully (h);
    const auto tone = sine (100.0, rate, 512, 0.25f);

    juce::AudioBuffer<float> io (3, 512);
    juce::MidiBuffer midi;
    for (int block = 0; block < 40; ++block)
    {
        io.copyFrom (0, 0, tone.data(), 512);
        io.copyFrom (1, 0, voice.data(), 512);
        io.copyFrom (2, 0, voice.data(), 512);
        h.processor.processBlock (io, midi);
        for (int ch = 1; ch < 3; ++ch)
            for (int i = 0; i < 512; ++i)
                ASSERT_EQ (io.getSample (ch, i), voice[static_cast<size_t> (i)]);
    }
    const std::vector<float> last (io.getReadPointer (0), io.getReadPointer (0) + 512);
    EXPECT_NEAR (rmsDb (last) - rmsDb (tone), expectedSteadyChangeDb (100.0) - 0.8f, 0.5f) << "channel 0 is distanced";
}
