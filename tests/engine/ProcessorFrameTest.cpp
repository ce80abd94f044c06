/*
 * Checks the processor's frame around its audio engine. It covers the main and sidechain bus
 * layouts accepted, fixed answers to host queries, and that NaN and infinities never reach the
 * output. It also checks that host blocks longer than a sub-block match short ones, and that a
 * silent or missing sidechain leaves the track as it is.
 */
#include "support/ProcessorHarness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using Set = juce::AudioChannelSet;

TEST (ProcessorFrame, BusLayoutRules)
{
    NadrelProcessor processor;
    // The sidechain is added as the second input bus, after the main input, with one output bus.
    auto layout = [] (Set in, Set out, Set sidechain) {
        juce::AudioProcessor::BusesLayout l;
        l.inputBuses.add (in);
        l.inputBuses.add (sidechain);
        l.outputBuses.add (out);
        return l;
    };

    struct Case
    {
        Set in, out, sidechain;
        bool accepted;
    };
    // Accepted: main input and output the same, mono or stereo, and a mono, stereo or disabled
    // sidechain; 5.1 is rejected in either place.
    const Case cases[] = {
        { Set::stereo(), Set::stereo(), Set::stereo(), true },
        { Set::mono(), Set::mono(), Set::stereo(), true },
        { Set::stereo(), Set::stereo(), Set::mono(), true },
        { Set::stereo(), Set::stereo(), Set::disabled(), true },
        { Set::mono(), Set::stereo(), Set::stereo(), false },
        { Set::stereo(), Set::mono(), Set::stereo(), false },
        { Set::create5point1(), Set::create5point1(), Set::stereo(), false },
        { Set::stereo(), Set::stereo(), Set::create5point1(), false },
    };
    for (const auto& c : cases)
        EXPECT_EQ (processor.checkBusesLayoutSupported (layout (c.in, c.out, c.sidechain)), c.accepted)
            << c.in.getDescription() << " -> " << c.out.getDescription() << ", sidechain " << c.sidechain.getDescription();

    // A layout with no input bus at all is rejected.
    juce::AudioProcessor::BusesLayout noInput;
    noInput.outputBuses.add (Set::stereo());
    EXPECT_FALSE (processor.checkBusesLayoutSupported (noInput));
}

TEST (ProcessorFrame, HostAnswers)
{
    NadrelProcessor p;
    EXPECT_EQ (p.getName(), "Nadrel");
    EXPECT_FALSE (p.acceptsMidi());
    EXPECT_FALSE (p.producesMidi());
    EXPECT_FALSE (p.isMidiEffect());
    EXPECT_DOUBLE_EQ (p.getTailLengthSeconds(), 5.0);
    EXPECT_EQ (p.getNumPrograms(), 1);
    EXPECT_EQ (p.getCurrentProgram(), 0);
    // Every index, out-of-range ones included, gives the same name.
    for (int i : { -1, 0, 1, 99 })
        EXPECT_EQ (p.getProgramName (i), "Default");
    EXPECT_EQ (p.getLatencySamples(), 0);
    EXPECT_TRUE (p.hasEditor());
    EXPECT_EQ (p.getBus (true, 1)->getName(), "Sidechain");
}

TEST (ProcessorFrame, NonFiniteInputNeverReachesTheOutput)
{
    ProcessorHarness h;
    auto left = sine (220.0, 48000.0, 4096, 0.5f);
    auto right = left;
    auto voice = noise (4096, 0.3f);
    const float bad[] = { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                          -std::numeric_limits<float>::infinity() };
    // Bad values go in every 37 samples from sample 100, cycling through NaN and both infinities;
    // the voice gets its own five samples later.
    for (int i = 100; i < 4096; i += 37)
    {
        left[static_cast<size_t> (i)] = bad[i % 3];
        // Near the end, i + 5 would run past sample 4095, so the voice's bad value stays at i.
        voice[static_cast<size_t> (i + 5 < 4096 ? i + 5 : i)] = bad[(i + 1) % 3];
    }

    const auto out = h.run ({ left, right }, { voice, voice });
    for (const auto& channel : out)
        for (auto v : channel)
            ASSERT_TRUE (std::isfinite (v));
}

TEST (ProcessorFrame, LongHostBlocksMatchShortOnes)
{
    const auto length = 48000;
    const auto track = sine (330.0, 48000.0, length, 0.4f);
    const auto voice = noise (length, 0.5f, 7);

    ProcessorHarness shortBlocks (2, 2, 48000.0, 64);
    ProcessorHarness longBlocks (2, 2, 48000.0, 512);
    const auto a = shortBlocks.run ({ track, track }, { voice }, 64);
    // The short run uses 64-sample blocks on a processor prepared for 64; the long one uses 3000
    // on one prepared for 512, and results must agree to within 1e-5, not bit for bit.
    const auto b = longBlocks.run ({ track, track }, { voice }, 3000); // longer than the sub-block
    for (size_t ch = 0; ch < 2; ++ch)
        for (size_t i = 0; i < static_cast<size_t> (length); ++i)
            ASSERT_NEAR (a[ch][i], b[ch][i], 1e-5f) << "channel " << ch << " sample " << i;
}

TEST (ProcessorFrame, QuietSidechainLeavesTheTrackAsItIs)
{
    const auto track = sine (440.0, 48000.0, 9600, 0.5f);
    for (int sidechainChannels : { 0, 1, 2 })
    {
        // No sidechain signal is given with 0, 1 or 2 sidechain channels, so the track must pass
        // within 1e-6 and the sidechain must never read as active.
        ProcessorHarness h (2, sidechainChannels);
        const auto out = h.run ({ track, track });
        for (size_t i = 0; i < track.size(); ++i)
            ASSERT_NEAR (out[0][i], track[i], 1e-6f) << "sidechain channels " << sidechainChannels;
        EXPECT_FALSE (h.processor.sidechainActive.load());
    }

    // A mono main bus with a stereo sidechain must pass the track too.
    ProcessorHarness mono (1, 2);
    const auto out = mono.run ({ track });
    for (size_t i = 0; i < track.size(); ++i)
        ASSERT_NEAR (out[0][i], track[i], 1e-6f);
}
