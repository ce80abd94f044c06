#include "engine/Readings.h"
#include "support/ProcessorHarness.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>
#include <random>
#include <string>

// What a broken host or a broken track upstream can send: bursts of not-a-number and
// infinities, samples near the float limit, DC, full-scale squares, minutes of silence.
// The output stays finite and bounded, and once the garbage has passed the plug-in sounds
// exactly as it would have without it.

namespace
{
constexpr double rate = 48000.0;
constexpr int block = 256;
constexpr int burstLength = 480;     // 10 ms
constexpr int settleSamples = 2400;  // "back to normal" is due 50 ms after a burst
constexpr int window = 480;          // levels are compared over 10 ms windows
constexpr float levelToleranceDb = 0.5f;
constexpr float distanceTolerance = 0.01f;
constexpr float audibleFloorDb = -80.0f; // quieter windows are not compared

const char* const characterNames[] { "Classic", "Cirrus", "Halo", "Cumulus", "Stratus", "Nimbus" };

using Channels = std::vector<std::vector<float>>;

// A track (a tone with some hiss) and a voice that speaks from 0.5 to 1.5 s and from 2.2
// to 2.6 s, so bursts can land before, inside and after speech.
struct Scene
{
    explicit Scene (int length)
    {
        const auto tone = sine (220.0, rate, length, 0.3f);
        const auto hiss = noise (length, 0.05f, 5);
        const auto speech = noise (length, 0.5f, 9);
        track.assign (2, std::vector<float> (static_cast<size_t> (length)));
        voice.assign (2, std::vector<float> (static_cast<size_t> (length)));
        for (size_t i = 0; i < static_cast<size_t> (length); ++i)
        {
            const auto t = static_cast<double> (i) / rate;
            const bool speaking = (t >= 0.5 && t < 1.5) || (t >= 2.2 && t < 2.6);
            for (size_t ch = 0; ch < 2; ++ch)
            {
                track[ch][i] = tone[i] + (ch == 0 ? hiss[i] : -hiss[i]);
                voice[ch][i] = speaking ? speech[i] : 0.0f;
            }
        }
    }

    Channels track, voice;
};

// One render, with the readings the editor would take after every block.
struct Render
{
    Channels out;
    std::vector<float> distance; // duckPeak, block by block
    std::vector<float> sidechainDb;
};

Render render (int character, const Scene& scene)
{
    ProcessorHarness h (2, 2, rate, block);
    h.set ("reverbCharacter", static_cast<float> (character));
    h.set ("carve", 100.0f);
    EXPECT_TRUE (h.settleReverb());
    h.processor.reset(); // the settling blocks leave nothing behind

    Render r;
    r.out = h.run (scene.track, scene.voice, block, [&] {
        r.distance.push_back (Readings::take (h.processor.duckPeak, 0.0f));
        r.sidechainDb.push_back (Readings::take (h.processor.sidechainLevelDb, -120.0f));
    });
    return r;
}

enum class Target
{
    track,
    sidechain,
    both
};

std::string name (Target t)
{
    return t == Target::track ? "track" : t == Target::sidechain ? "sidechain" : "track and sidechain";
}

// Writes the burst (what `sample` makes of each position) into the chosen inputs.
template <typename Sample>
Scene withBurst (Scene scene, Target target, int start, Sample sample)
{
    for (int i = start; i < start + burstLength; ++i)
        for (size_t ch = 0; ch < 2; ++ch)
        {
            if (target != Target::sidechain)
                scene.track[ch][static_cast<size_t> (i)] = sample (i);
            if (target != Target::track)
                scene.voice[ch][static_cast<size_t> (i)] = sample (i);
        }
    return scene;
}

bool allFinite (const Channels& out)
{
    for (const auto& channel : out)
        for (const auto v : channel)
            if (! std::isfinite (v))
                return false;
    return true;
}

// How far the render strays from the reference from `from` on: the largest level
// difference over 10 ms windows the reference makes audible, and the largest difference of
// the distance reading.
struct Deviation
{
    float levelDb = 0.0f;
    float distance = 0.0f;
    float sidechainDb = 0.0f;
};

Deviation deviationFrom (const Render& a, const Render& reference, int from)
{
    Deviation d;
    for (size_t ch = 0; ch < 2; ++ch)
        for (int start = from; start + window <= static_cast<int> (reference.out[ch].size()); start += window)
        {
            const auto expected = rmsDb (reference.out[ch], start, start + window);
            if (expected > audibleFloorDb)
                d.levelDb = std::max (d.levelDb, std::abs (rmsDb (a.out[ch], start, start + window) - expected));
        }
    for (auto b = static_cast<size_t> ((from + block - 1) / block); b < reference.distance.size(); ++b)
    {
        d.distance = std::max (d.distance, std::abs (a.distance[b] - reference.distance[b]));
        d.sidechainDb = std::max (d.sidechainDb, std::abs (a.sidechainDb[b] - reference.sidechainDb[b]));
    }
    return d;
}
} // namespace

// 10 ms of not-a-number and infinities (a fixed random mix) in the track, the sidechain or
// both, before the voice, inside it and in its release: the output is finite throughout and,
// 50 ms after the burst, within 0.5 dB of a render with silence in place of the burst, with
// the distance reading and the sidechain level following the reference (a detector stuck
// on a poisoned state would show there).
TEST (HostileInput, NonFiniteBurstsLeaveNoTrace)
{
    const int length = static_cast<int> (3.0 * rate);
    const Scene scene (length);

    for (const int character : { 0, 5 })
        for (const auto target : { Target::track, Target::sidechain, Target::both })
            for (const double at : { 0.3, 1.0, 1.6, 2.4 })
            {
                const auto start = static_cast<int> (at * rate) + 37; // not on a block edge
                std::mt19937 pick (static_cast<unsigned> (start));
                const float garbage[] { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                                        -std::numeric_limits<float>::infinity() };
                const auto poisoned = withBurst (scene, target, start, [&] (int) { return garbage[pick() % 3]; });
                const auto silenced = withBurst (scene, target, start, [] (int) { return 0.0f; });

                const auto context = std::string (characterNames[character]) + ", burst in the " + name (target) + " at "
                                     + std::to_string (at) + " s";
                const auto a = render (character, poisoned);
                ASSERT_TRUE (allFinite (a.out)) << context;

                const auto d = deviationFrom (a, render (character, silenced), start + burstLength + settleSamples);
                EXPECT_LE (d.levelDb, levelToleranceDb) << context;
                EXPECT_LE (d.distance, distanceTolerance) << context;
                EXPECT_LE (d.sidechainDb, levelToleranceDb) << context;
            }
}

// Samples near the float limit are finite, so they pass for audio; unlimited, the first
// gain above 1 turns them into infinities and the filters into not-a-number for good. They
// are limited to +60 dBFS: the output stays finite, and once the reverb has rung out what
// the burst put into it, the plug-in sounds as it would have without the burst.
TEST (HostileInput, SamplesNearTheFloatLimitAreLimited)
{
    const int length = static_cast<int> (6.0 * rate);
    const Scene scene (length);
    const auto start = static_cast<int> (1.0 * rate) + 37;
    // Classic in Room rings the burst out within a second; a burst in the sidechain ducks
    // the track for its release and lifts the automatic threshold a little for a while.
    const auto ringOut = static_cast<int> (3.0 * rate);

    struct Huge
    {
        const char* name;
        float value;
    };
    for (const auto huge : { Huge { "the float limit", FLT_MAX }, Huge { "1e30", 1.0e30f } })
        for (const auto target : { Target::track, Target::sidechain })
        {
            const auto poisoned = withBurst (scene, target, start, [huge] (int i) { return i % 2 == 0 ? huge.value : -huge.value; });
            const auto silenced = withBurst (scene, target, start, [] (int) { return 0.0f; });
            const auto context = std::string ("±") + huge.name + " in the " + name (target);

            const auto a = render (0, poisoned);
            ASSERT_TRUE (allFinite (a.out)) << context;

            const auto d = deviationFrom (a, render (0, silenced), start + burstLength + ringOut);
            EXPECT_LE (d.levelDb, levelToleranceDb) << context;
            EXPECT_LE (d.distance, distanceTolerance) << context;
        }
}

// DC and full-scale squares (low, and at the highest frequency there is) into the track
// and the sidechain, for every character: finite, bounded, and not growing (a filter or a
// feedback loop on the edge of stability would grow second by second).
TEST (HostileInput, DcAndFullScaleSquaresStayBounded)
{
    const int length = static_cast<int> (4.0 * rate);
    std::vector<float> dc (static_cast<size_t> (length), 1.0f), lowSquare (dc.size()), nyquist (dc.size());
    for (size_t i = 0; i < dc.size(); ++i)
    {
        lowSquare[i] = (i / 240) % 2 == 0 ? 1.0f : -1.0f; // 100 Hz
        nyquist[i] = i % 2 == 0 ? 1.0f : -1.0f;
    }

    struct Case
    {
        const char* name;
        const std::vector<float>* track;
        const std::vector<float>* voice;
    };
    const Case cases[] { { "DC track, square voice", &dc, &lowSquare },
                         { "square track, DC voice", &lowSquare, &dc },
                         { "Nyquist track and voice", &nyquist, &nyquist },
                         { "square track, Nyquist voice", &lowSquare, &nyquist } };

    for (int character = 0; character < 6; ++character)
        for (const auto& c : cases)
        {
            ProcessorHarness h (2, 2, rate, 512);
            h.set ("reverbCharacter", static_cast<float> (character));
            h.set ("carve", 100.0f);
            h.set ("reverbLevel", 0.0f);
            ASSERT_TRUE (h.settleReverb());

            const auto out = h.run ({ *c.track, *c.track }, { *c.voice, *c.voice });
            const auto context = std::string (characterNames[character]) + ", " + c.name;
            ASSERT_TRUE (allFinite (out)) << context;

            float peak = 0.0f;
            for (const auto& channel : out)
                for (const auto v : channel)
                    peak = std::max (peak, std::abs (v));
            EXPECT_LT (peak, 4.0f) << context; // +12 dBFS: the reverb at full level on top of a full-scale track

            for (const auto& channel : out)
                EXPECT_LE (rmsDb (channel, 3 * 48000, 4 * 48000), rmsDb (channel, 1 * 48000, 2 * 48000) + 1.0f) << context;
        }
}

// Two minutes of silence after two seconds at full scale: finite, never subnormal, and the
// tail ends in true silence (zeros, not a value hovering near 1e-36 under flush-to-zero)
// within ten seconds. Without the loud start, a minute of silence gives exact silence.
class SilenceAfterSound : public ::testing::TestWithParam<int>
{
};

TEST_P (SilenceAfterSound, EndsInTrueSilence)
{
    constexpr int longBlock = 4096;
    const auto character = GetParam();
    const auto loudLength = static_cast<int> (2.0 * rate);
    const auto voice = noise (loudLength, 1.0f, 4);

    for (const bool loudFirst : { true, false })
    {
        ProcessorHarness h (2, 2, rate, longBlock);
        h.set ("reverbCharacter", static_cast<float> (character));
        h.set ("reverbLevel", 0.0f);
        h.set ("reverbSize", 100.0f);
        ASSERT_TRUE (h.settleReverb());
        h.processor.reset();

        if (loudFirst)
        {
            std::vector<float> square (static_cast<size_t> (loudLength));
            for (size_t i = 0; i < square.size(); ++i)
                square[i] = (i / 109) % 2 == 0 ? 1.0f : -1.0f;
            h.run ({ square, square }, { voice, voice }, longBlock);
        }

        const std::vector<float> silence (static_cast<size_t> ((loudFirst ? 120.0 : 60.0) * rate), 0.0f);
        const auto out = h.run ({ silence, silence }, { silence, silence }, longBlock);

        const auto context = std::string (characterNames[character]) + (loudFirst ? " after a loud start" : " from the start");
        int lastSound = -1, subnormals = 0;
        bool finite = true;
        for (const auto& channel : out)
            for (size_t i = 0; i < channel.size(); ++i)
            {
                finite = finite && std::isfinite (channel[i]);
                subnormals += std::fpclassify (channel[i]) == FP_SUBNORMAL ? 1 : 0;
                if (channel[i] != 0.0f)
                    lastSound = std::max (lastSound, static_cast<int> (i));
            }
        EXPECT_TRUE (finite) << context;
        EXPECT_EQ (subnormals, 0) << context;
        if (loudFirst)
            EXPECT_LT (lastSound, static_cast<int> (10.0 * rate)) << context << ": last non-zero sample at " << lastSound / rate << " s";
        else
            EXPECT_EQ (lastSound, -1) << context;
    }
}

// By index: a character's name in a test's name would put it among the threaded tests that
// scripts/tsan.sh selects, and this is a long single-threaded render.
INSTANTIATE_TEST_SUITE_P (EveryCharacter, SilenceAfterSound, ::testing::Range (0, 6));
