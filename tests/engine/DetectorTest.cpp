#include "engine/Detector.h"
#include "support/ProcessorHarness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
constexpr double rate = 48000.0;
constexpr int rateInt = 48000;

struct Fixture
{
    explicit Fixture (Detector::Settings settings = {}, float thresholdDb = -24.0f)
    {
        detector.prepare (rate);
        detector.setSettings (settings);
        detector.snapDepth (1.0f);
        detector.reset (thresholdDb);
    }

    // Feeds a tone of the given peak level; returns the smoothed amount after the last sample.
    float feed (double hz, float levelDb, int samples)
    {
        const auto amplitude = std::pow (10.0f, levelDb / 20.0f);
        float smoothed = 0.0f;
        for (int i = 0; i < samples; ++i, ++position)
            smoothed = detector.process (amplitude * static_cast<float> (std::sin (juce::MathConstants<double>::twoPi * hz * static_cast<double> (position) / rate))).smoothed;
        return smoothed;
    }

    Detector detector;
    juce::int64 position = 0;
};
} // namespace

TEST (Detector, FocusBandLimitsTheLevelAndItsEdgesMayComeInEitherOrder)
{
    struct Case
    {
        double hz;
        float expectedLevelDb; // upper bound for tones outside the band, nominal inside
        bool inside;
    };
    // Inside: the four edge stages take about 0.7 dB at 1 kHz, the envelope's ripple up to 0.3 dB.
    const Case cases[] = { { 1000.0, -20.85f, true }, { 50.0, -40.0f, false }, { 20000.0, -40.0f, false } };

    for (const auto& c : cases)
    {
        Fixture ordered ({ 200.0f, 5000.0f, 10.0f, 100.0f });
        Fixture swapped ({ 5000.0f, 200.0f, 10.0f, 100.0f });
        ordered.feed (c.hz, -20.0f, rateInt / 2);
        swapped.feed (c.hz, -20.0f, rateInt / 2);
        EXPECT_EQ (ordered.detector.levelDb(), swapped.detector.levelDb()) << c.hz << " Hz";
        if (c.inside)
            EXPECT_NEAR (ordered.detector.levelDb(), c.expectedLevelDb, 0.3f) << c.hz << " Hz";
        else
            EXPECT_LT (ordered.detector.levelDb(), c.expectedLevelDb) << c.hz << " Hz";
    }
}

TEST (Detector, AutomaticThresholdFollowsTheSidechainTenDecibelsBelow)
{
    struct Case
    {
        float sidechainDb;
        float thresholdDb;     // what the detector compares with
        float autoThresholdDb; // what the editor shows
    };
    const Case cases[] = { { -20.0f, -30.0f, -30.0f }, { 6.0f, -6.0f, -4.0f } };

    for (const auto& c : cases)
    {
        Fixture f;
        f.feed (1000.0, c.sidechainDb, 12 * rateInt); // six time constants of the tracker
        EXPECT_NEAR (f.detector.autoThresholdDb(), c.autoThresholdDb, 1.0f) << c.sidechainDb << " dB";
        EXPECT_NEAR (f.detector.thresholdDb(), c.thresholdDb, 1.0f) << c.sidechainDb << " dB";
        EXPECT_NEAR (f.detector.autoThresholdDb(), f.detector.levelDb() - 10.0f, 0.3f) << c.sidechainDb << " dB";
    }

    Fixture clipped;
    clipped.feed (1000.0, 6.0f, 12 * rateInt);
    EXPECT_EQ (clipped.detector.thresholdDb(), -6.0f);
}

TEST (Detector, QuietSidechainLeavesTheTrackerWhereItWas)
{
    Fixture seeded ({}, -24.0f);
    seeded.feed (1000.0, -60.0f, 5 * rateInt);
    EXPECT_EQ (seeded.detector.autoThresholdDb(), -24.0f) << "the seed: the manual threshold";

    Fixture settled;
    settled.feed (1000.0, -20.0f, 12 * rateInt);
    settled.feed (1000.0, -70.0f, rateInt / 2); // the envelope falls through the gate
    const auto held = settled.detector.autoThresholdDb();
    settled.feed (1000.0, -70.0f, 5 * rateInt);
    EXPECT_EQ (settled.detector.autoThresholdDb(), held);
}

TEST (Detector, ResetSeedsTheTrackerFromTheManualThreshold)
{
    struct Case
    {
        float manualDb, autoThresholdDb;
    };
    for (const auto& c : { Case { -24.0f, -24.0f }, Case { -3.0f, -6.0f }, Case { -60.0f, -60.0f }, Case { -61.0f, -60.0f } })
    {
        Fixture f ({}, c.manualDb);
        EXPECT_EQ (f.detector.autoThresholdDb(), c.autoThresholdDb) << c.manualDb;
    }
}

// Attack and release shape the amount, not the level: a jump of the raw amount from 0 to 1
// reaches 1 - 1/e after one attack time, and falls to 1/e one release time after it drops.
TEST (Detector, BallisticsTakeOneTimeConstantToCoverTwoThirds)
{
    struct Case
    {
        float attackMs, releaseMs;
    };
    for (const auto& c : { Case { 10.0f, 100.0f }, Case { 50.0f, 1000.0f }, Case { 1.0f, 20.0f } })
    {
        Fixture f ({ 150.0f, 6000.0f, c.attackMs, c.releaseMs });
        auto samplesOf = [] (float ms) { return static_cast<int> (std::lround (ms * 0.001 * rate)); };

        f.detector.beginSubBlock (0.0f, false); // a steady -20 dB tone well below the threshold
        EXPECT_EQ (f.feed (1000.0, -20.0f, rateInt / 5), 0.0f);

        f.detector.beginSubBlock (-60.0f, false); // now far above it: the raw amount is 1
        EXPECT_NEAR (f.feed (1000.0, -20.0f, samplesOf (c.attackMs)), 1.0f - std::exp (-1.0f), 0.005f) << c.attackMs;
        EXPECT_NEAR (f.feed (1000.0, -20.0f, samplesOf (20.0f * c.attackMs)), 1.0f, 0.001f);

        f.detector.beginSubBlock (0.0f, false);
        EXPECT_NEAR (f.feed (1000.0, -20.0f, samplesOf (c.releaseMs)), std::exp (-1.0f), 0.005f) << c.releaseMs;
    }
}

TEST (Detector, DepthScalesTheDistanceNotTheAmount)
{
    Fixture f ({ 150.0f, 6000.0f, 1.0f, 100.0f });
    f.detector.snapDepth (0.25f);
    f.detector.beginSubBlock (-60.0f, false);
    f.feed (1000.0, -20.0f, rateInt / 10);
    const auto amount = f.detector.process (0.1f);
    EXPECT_NEAR (amount.smoothed, 1.0f, 1e-4f);
    EXPECT_FLOAT_EQ (amount.distance, 0.25f * amount.smoothed);
}

// Nothing may reach the send while the sidechain is silent: the distance must be exactly 0.
TEST (Detector, SilentSidechainGivesNoDistanceAtAll)
{
    for (bool automatic : { false, true })
    {
        Fixture f ({}, -60.0f);
        f.detector.beginSubBlock (-60.0f, automatic);
        for (int i = 0; i < rateInt; ++i)
        {
            const auto amount = f.detector.process (0.0f);
            ASSERT_EQ (amount.distance, 0.0f);
            ASSERT_EQ (amount.smoothed, 0.0f);
        }
        EXPECT_EQ (f.detector.subBlockMaximumDb(), Detector::floorDb);
    }
}

// The host hands the settings over with every block and the detector tunes itself only when
// they change: a change of any one setting takes effect at the next block, exactly as if it had
// been handed over once, whatever came before.
TEST (Detector, ASettingHandedOverWithEveryBlockTakesEffectWhenItChanges)
{
    const Detector::Settings before { 150.0f, 6000.0f, 12.0f, 280.0f };
    const Detector::Settings changes[] = { { 2000.0f, 6000.0f, 12.0f, 280.0f },
                                           { 150.0f, 500.0f, 12.0f, 280.0f },
                                           { 150.0f, 6000.0f, 60.0f, 280.0f },
                                           { 150.0f, 6000.0f, 12.0f, 40.0f } };
    constexpr int block = 64, blocks = 300, changeAt = 100;

    // A 1 kHz burst switching on and off every 20 blocks; returns the smoothed amount.
    auto run = [&] (Fixture& f, auto&& beforeBlock) {
        std::vector<float> amounts;
        for (int b = 0; b < blocks; ++b)
        {
            beforeBlock (b);
            const auto amplitude = (b / 20) % 2 == 0 ? 0.3f : 0.0f;
            for (int i = 0; i < block; ++i, ++f.position)
                amounts.push_back (
                    f.detector.process (amplitude * static_cast<float> (std::sin (juce::MathConstants<double>::twoPi * 1000.0 * static_cast<double> (f.position) / rate)))
                        .smoothed);
        }
        return amounts;
    };

    for (const auto& after : changes)
    {
        Fixture everyBlock (before), once (before), unchanged (before);
        const auto handedOver = run (everyBlock, [&] (int b) { everyBlock.detector.setSettings (b < changeAt ? before : after); });
        const auto changedOnce = run (once, [&] (int b) {
            if (b == changeAt)
                once.detector.setSettings (after);
        });
        const auto kept = run (unchanged, [&] (int) { unchanged.detector.setSettings (before); });
        EXPECT_EQ (handedOver, changedOnce) << after.focusLowHz << " " << after.focusHighHz << " " << after.attackMs << " " << after.releaseMs;
        EXPECT_NE (handedOver, kept) << "the change must be heard: " << after.focusLowHz << " " << after.focusHighHz << " " << after.attackMs << " "
                         << after.releaseMs;
    }
}
