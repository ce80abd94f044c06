// Behaviour shared by the three lean characters (Cumulus, Cirrus, Stratus): decay against the
// tables, the block glide of size and damping, stability under long full-scale noise, and the
// output level for a fixed burst before and after the host's trims.

#include "reverb/CharacterRig.h"
#include "support/DecayMeasure.h"
#include "support/ProcessorHarness.h"

#include <gtest/gtest.h>
#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>

namespace
{
constexpr double rate = 48000.0;
const char* const sizeClassNames[] { "Room", "Chamber", "Hall" };

std::vector<float> impulse (size_t length)
{
    std::vector<float> x (length, 0.0f);
    x[0] = 1.0f;
    return x;
}

// How much longer than its loop's design decay a tank measures at size 1, mid band. The
// comb loop is a plain delay, so its RT60 is the design decay. The plate tank carries two
// allpasses per half that recirculate on their own, outside the decay gain; they hold the
// tail up, the more so the more the tank loses per pass (Room loses about 24 dB per half
// pass at size 1, Hall about 11 dB). With those allpasses taken out the tank measures within
// 3 % of its design decay in every size class.
float tankLengthening (CharacterRig::Kind kind, int sizeClass)
{
    static constexpr float plate[] { 1.20f, 1.10f, 1.07f };
    return kind == CharacterRig::Kind::cumulus ? 1.0f : plate[sizeClass];
}
} // namespace

// The decay multiplier scales the loop gains, so it scales the measured RT60 directly: these
// characters ring for table decay x multiplier (times the tank's own lengthening above), not
// for the table's figure. The RT60 is read in the octave around 1 kHz, where the damping
// filters take nothing away, by Schroeder integration fitted from -5 to -35 dB, at size 1
// (and 0.45 for the comb), where the parts that do not scale with size matter least. A wrong
// table row moves it by 2x; a wrong multiplier row by 8 % or more, except the plates' Chamber
// and Hall multipliers and their two variant columns, which lie within 4 % of each other.
TEST (LeanCharacters, DecayFollowsTableTimesMultiplier)
{
    for (auto kind : CharacterRig::all)
        for (int sizeClass = 0; sizeClass < 3; ++sizeClass)
            for (float size : { 0.45f, 1.0f })
            {
                if (kind != CharacterRig::Kind::cumulus && size < 1.0f)
                    continue;

                CharacterRig rig (kind, rate);
                rig.start (sizeClass, size, 20000.0f);
                const auto design = static_cast<double> (rig.expectedDecay (sizeClass, size));
                const auto length = static_cast<size_t> ((1.5 * design + 0.3) * rate);
                auto left = impulse (length), right = impulse (length);
                rig.process (left, right);

                const auto measured = schroederRt60 (octaveBand (left, 1000.0f, rate), octaveBand (right, 1000.0f, rate), rate);
                const auto expected = design * static_cast<double> (tankLengthening (kind, sizeClass));
                std::printf ("%-8s %-8s size %.2f: RT60 %.3f s, table x multiplier %.3f s (%+.1f %%), expected %.3f s (%+.1f %%)\n",
                             CharacterRig::name (kind).c_str(), sizeClassNames[sizeClass], static_cast<double> (size), measured, design,
                             100.0 * (measured / design - 1.0), expected, 100.0 * (measured / expected - 1.0));
                EXPECT_NEAR (measured / expected, 1.0, 0.04) << CharacterRig::name (kind) << " " << sizeClassNames[sizeClass] << " size " << size;
            }
}

// Size glides with 80 ms and damping with 30 ms per block; the first hand-over after
// construction lands at once, and a glide ends exactly on its target.
TEST (LeanCharacters, SizeAndDampingGlideBlockByBlock)
{
    constexpr int block = 512;
    for (auto kind : CharacterRig::all)
    {
        SCOPED_TRACE (CharacterRig::name (kind));
        CharacterRig rig (kind, rate);
        auto sizeAndDamping = [&rig] {
            return std::visit ([] (auto& e) { return std::make_pair (e.currentSize(), e.currentDamping()); }, rig.engine);
        };

        std::visit ([] (auto& e) { e.setParameters (1, 0.2f, 3000.0f); }, rig.engine);
        EXPECT_EQ (sizeAndDamping(), std::make_pair (0.2f, 3000.0f));

        std::visit ([] (auto& e) { e.setParameters (1, 0.8f, 9000.0f); }, rig.engine);
        std::vector<float> left (block, 0.0f), right (block, 0.0f);
        rig.process (left, right, block);
        const auto [size, damping] = sizeAndDamping();
        EXPECT_NEAR (size, 0.8f - 0.6f * std::exp (-block / (0.08 * rate)), 1.0e-5);
        EXPECT_NEAR (damping, 9000.0f - 6000.0f * std::exp (-block / (0.03 * rate)), 0.05);

        left.assign (static_cast<size_t> (rate), 0.0f);
        right = left;
        rig.process (left, right, block);
        EXPECT_EQ (sizeAndDamping(), std::make_pair (0.8f, 9000.0f));
    }
}

// A minute of full-scale noise at the smallest and largest sizes (the shortest, lossiest
// loops and the longest ones): finite, bounded, never subnormal. Then the tail, run the way
// the processor runs every block, with denormals flushed (a tail left to decay for seconds
// without that does reach subnormal values): it must die away, not hang on.
TEST (LeanCharacters, StableUnderLongFullScaleNoise)
{
    const auto noiseLength = static_cast<size_t> (60.0 * rate);
    const auto tailLength = static_cast<size_t> (3.0 * rate);
    const auto left = noise (static_cast<int> (noiseLength), 1.0f, 11);
    const auto right = noise (static_cast<int> (noiseLength), 1.0f, 12);

    for (auto kind : CharacterRig::all)
        for (auto [sizeClass, size] : { std::pair { 0, 0.0f }, std::pair { 2, 1.0f } })
        {
            SCOPED_TRACE (CharacterRig::name (kind) + " " + sizeClassNames[sizeClass] + " size " + std::to_string (size));
            CharacterRig rig (kind, rate);
            rig.start (sizeClass, size, 20000.0f);

            auto l = left, r = right;
            rig.process (l, r);

            float peak = 0.0f;
            size_t bad = 0;
            for (const auto* channel : { &l, &r })
                for (auto v : *channel)
                {
                    if (! std::isfinite (v) || std::fpclassify (v) == FP_SUBNORMAL)
                        ++bad;
                    else
                        peak = std::max (peak, std::abs (v));
                }
            EXPECT_EQ (bad, 0u);
            EXPECT_LT (peak, 8.0f);

            std::vector<float> tailLeft (tailLength, 0.0f), tailRight (tailLength, 0.0f);
            {
                juce::ScopedNoDenormals noDenormals;
                rig.process (tailLeft, tailRight);
            }
            const auto endDb = std::max (rmsDb (tailLeft, static_cast<int> (tailLength) - 4800), rmsDb (tailRight, static_cast<int> (tailLength) - 4800));
            std::printf ("%-8s %-8s size %.0f: peak %.2f, last 100 ms of a 3 s tail %.0f dB\n", CharacterRig::name (kind).c_str(),
                         sizeClassNames[sizeClass], static_cast<double> (size), static_cast<double> (peak), static_cast<double> (endDb));
            EXPECT_LT (endDb, rmsDb (l) - 50.0f);
        }
}

// Output level for a fixed mono noise burst (as a send from a mono-ish track), default size
// and damping, before and after the host's trims. A report more than a check: the trims are
// the host's business; here only that each character answers audibly and sanely.
TEST (LeanCharacters, LevelForNoiseBurst)
{
    const auto burstLength = static_cast<int> (2.0 * rate);
    const auto burst = noise (burstLength, 0.5f, 21);
    const auto inputDb = rmsDb (burst);
    std::printf ("burst %.2f dBFS RMS, mono, 2 s; level over its second half\n", static_cast<double> (inputDb));

    for (auto kind : CharacterRig::all)
        for (int sizeClass = 0; sizeClass < 3; ++sizeClass)
        {
            CharacterRig rig (kind, rate);
            rig.start (sizeClass, 0.45f, 6500.0f);
            auto l = burst, r = burst;
            rig.process (l, r);

            const auto from = burstLength / 2;
            const auto outputDb = 0.5f * (rmsDb (l, from) + rmsDb (r, from));
            const auto trimmedDb = outputDb + CharacterRig::hostTrimDb (kind, sizeClass);
            std::printf ("%-8s %-8s output %7.2f dB (%+6.2f dB re input), trimmed %+6.2f dB -> %7.2f dB (%+6.2f dB re input)\n",
                         CharacterRig::name (kind).c_str(), sizeClassNames[sizeClass], static_cast<double> (outputDb),
                         static_cast<double> (outputDb - inputDb), static_cast<double> (CharacterRig::hostTrimDb (kind, sizeClass)),
                         static_cast<double> (trimmedDb), static_cast<double> (trimmedDb - inputDb));
            EXPECT_GT (outputDb - inputDb, -40.0f);
            EXPECT_LT (outputDb - inputDb, 6.0f);
        }
}
