/*
 * Tests SidechainCheck, which looks at a block of the track and a block of the sidechain. It
 * decides whether the sidechain is used and whether it is active, and it counts blocks found to be
 * copies of the track. Fixed 512-sample blocks are built once and shared by the unit tests: two
 * sines, noise and silence. A copy in any of the forms a host may send must be rejected. A
 * distinct signal must be accepted and clear the count. Silence keeps the earlier verdict, and the
 * count stops at 1000. The last test runs the whole processor: a copied sidechain must leave the
 * track untouched, and speech must duck it.
 */
#include "engine/SidechainCheck.h"
#include "support/ProcessorHarness.h"

#include <gtest/gtest.h>

namespace
{
constexpr double rate = 48000.0;
constexpr int length = 512;

juce::AudioBuffer<float> bufferOf (const std::vector<std::vector<float>>& channels)
{
    // The channel count follows the number of vectors, and every vector must hold at least
    // `length` samples for copyFrom.
    juce::AudioBuffer<float> b (static_cast<int> (channels.size()), length);
    for (int ch = 0; ch < b.getNumChannels(); ++ch)
        b.copyFrom (ch, 0, channels[static_cast<size_t> (ch)].data(), length);
    return b;
}

// Averages two channels sample by sample, as a host does when it folds stereo to mono.
std::vector<float> monoSum (const std::vector<float>& a, const std::vector<float>& b)
{
    std::vector<float> sum (a.size());
    for (size_t i = 0; i < a.size(); ++i)
        sum[i] = 0.5f * (a[i] + b[i]);
    return sum;
}

const auto left = sine (220.0, rate, length, 0.5f);
const auto right = sine (330.0, rate, length, 0.4f);
const auto voice = noise (length, 0.3f, 11);
const std::vector<float> silence (length, 0.0f);
} // namespace

TEST (SidechainCheck, CopiesOfTheTrackAreNotUsed)
{
    struct Case
    {
        const char* name;
        std::vector<std::vector<float>> main, sidechain;
    };
    const Case cases[] = {
        { "same samples", { left, right }, { left, right } },
        { "first channel twice", { left, right }, { left, left } },
        { "mono sum, stereo sidechain", { left, right }, { monoSum (left, right), monoSum (left, right) } },
        { "mono sum, mono sidechain", { left, right }, { monoSum (left, right) } },
        { "mono track", { left }, { left, left } },
    };
    for (const auto& c : cases)
    {
        SidechainCheck check;
        // wasActive is passed as true, yet a copy must still come back inactive; one copy block
        // makes the count 1.
        const auto decision = check.check (bufferOf (c.main), bufferOf (c.sidechain), true);
        EXPECT_FALSE (decision.used) << c.name;
        EXPECT_FALSE (decision.active) << c.name;
        EXPECT_EQ (check.copyCount(), 1) << c.name;
    }
}

TEST (SidechainCheck, ADistinctSignalIsUsed)
{
    const std::vector<std::vector<float>> distinct[] = { { voice, voice }, { left, voice }, { voice } };
    for (const auto& sidechain : distinct)
    {
        SidechainCheck check;
        // The copy block first raises the count to 1, so the distinct block has to bring it back
        // down to 0.
        check.check (bufferOf ({ left, right }), bufferOf ({ left, right }), false); // a copy first
        const auto decision = check.check (bufferOf ({ left, right }), bufferOf (sidechain), false);
        EXPECT_TRUE (decision.used);
        EXPECT_TRUE (decision.active);
        EXPECT_EQ (check.copyCount(), 0);
    }
}

TEST (SidechainCheck, SilenceAfterACopyStaysUnusedOtherwiseKeepsTheReading)
{
    const auto main = bufferOf ({ left, right });
    const auto quiet = bufferOf ({ silence, silence });

    SidechainCheck afterCopy;
    afterCopy.check (main, bufferOf ({ left, right }), false);
    // Both earlier states are tried: after a copy, silence stays unused whatever wasActive says.
    for (bool wasActive : { false, true })
    {
        const auto decision = afterCopy.check (main, quiet, wasActive);
        EXPECT_FALSE (decision.used);
        EXPECT_FALSE (decision.active);
    }
    EXPECT_EQ (afterCopy.copyCount(), 1) << "silence neither adds to nor clears the copy count";

    SidechainCheck afterVoice;
    // After a voice, silence keeps the sidechain used and simply passes wasActive through as
    // active.
    afterVoice.check (main, bufferOf ({ voice, voice }), false);
    for (bool wasActive : { false, true })
    {
        const auto decision = afterVoice.check (main, quiet, wasActive);
        EXPECT_TRUE (decision.used);
        EXPECT_EQ (decision.active, wasActive);
    }

    SidechainCheck noBus;
    noBus.check (main, bufferOf ({ left, right }), false);
    // An empty buffer stands for a missing sidechain bus: unused and inactive, and it clears the
    // copy count that the copy block raised.
    const auto decision = noBus.check (main, juce::AudioBuffer<float> {}, true);
    EXPECT_FALSE (decision.used);
    EXPECT_FALSE (decision.active);
    EXPECT_EQ (noBus.copyCount(), 0);
}

TEST (SidechainCheck, CopyCountStopsAtAThousand)
{
    SidechainCheck check;
    const auto main = bufferOf ({ left, right });
    // 1005 copy blocks in a row; the count must saturate at 1000 rather than keep climbing.
    for (int block = 0; block < 1005; ++block)
        check.check (main, main, false);
    EXPECT_EQ (check.copyCount(), 1000);
}

// A host that copies the track into the sidechain must not make the track duck against
// itself; the moment a voice arrives, ducking resumes.
TEST (SidechainCheck, ProcessorIgnoresACopyAndResumesOnAVoice)
{
    // 24000 samples is half a second at 48 kHz.
    const int n = 24000;
    const auto l = sine (220.0, rate, n, 0.5f);
    const auto r = sine (330.0, rate, n, 0.4f);
    const auto speech = noise (n, 0.5f, 5);

    struct Case
    {
        const char* name;
        int mainChannels;
        std::vector<std::vector<float>> sidechain;
    };
    const Case cases[] = {
        { "same samples", 2, { l, r } },
        { "first channel", 2, { l, l } },
        { "mono sum", 2, { monoSum (l, r) } },
        { "mono track", 1, { l } },
    };
    for (const auto& c : cases)
    {
        ProcessorHarness h (c.mainChannels, 2);
        // Full depth makes any ducking by the copied sidechain show up as a deviation from the
        // input.
        h.set ("depth", 100.0f);
        const std::vector<std::vector<float>> track = c.mainChannels == 2 ? std::vector<std::vector<float>> { l, r }
                                                                          : std::vector<std::vector<float>> { l };
        const auto copied = h.run (track, c.sidechain);
        for (size_t ch = 0; ch < track.size(); ++ch)
            for (size_t i = 0; i < static_cast<size_t> (n); ++i)
                ASSERT_NEAR (copied[ch][i], track[ch][i], 1e-6f) << c.name;
        EXPECT_FALSE (h.processor.sidechainActive.load()) << c.name;

        // The same harness runs again, so the speech block follows straight after the state the
        // copy left behind.
        const auto ducked = h.run (track, { speech });
        EXPECT_TRUE (h.processor.sidechainActive.load()) << c.name;
        // The ducked left channel must come out more than 3.5 dB below the unprocessed left
        // channel, both measured from n / 2.
        EXPECT_LT (rmsDb (ducked[0], n / 2), rmsDb (track[0], n / 2) - 3.5f) << c.name;
    }
}
