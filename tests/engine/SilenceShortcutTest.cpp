// When track and sidechain fall silent and everything has rung out, the processor stops
// running the track's path and the reverb. What comes out must not change: compared with an
// instance that always runs everything, through sound, a long silence and sound again, for
// every character that can rest. (Resting sets states below 1e-30, 600 dB down, to 0: the
// two may differ by that much, nothing more.)

#include "support/ProcessorHarness.h"

#include <gtest/gtest.h>

namespace
{
constexpr double rate = 48000.0;
constexpr int second = 48000;

struct Material
{
    std::vector<std::vector<float>> track, voice;
};

Material sound (int length, unsigned seed)
{
    Material m;
    const auto music = sine (220.0, rate, length, 0.3f);
    const auto hiss = noise (length, 0.05f, seed);
    std::vector<float> left (static_cast<size_t> (length)), right (static_cast<size_t> (length));
    for (size_t i = 0; i < left.size(); ++i)
    {
        left[i] = music[i] + hiss[i];
        right[i] = 0.5f * music[i] - hiss[i];
    }
    m.track = { left, right };
    auto v = noise (length, 0.4f, seed + 1);
    for (size_t i = static_cast<size_t> (length) * 3 / 4; i < v.size(); ++i)
        v[i] = 0.0f; // the voice stops a little before the music
    m.voice = { v, v };
    return m;
}

Material silence (int length)
{
    const std::vector<float> zeros (static_cast<size_t> (length), 0.0f);
    return { { zeros, zeros }, { zeros, zeros } };
}

float worstDifference (const std::vector<std::vector<float>>& a, const std::vector<std::vector<float>>& b)
{
    float worst = 0.0f;
    for (size_t ch = 0; ch < a.size(); ++ch)
        for (size_t i = 0; i < a[ch].size(); ++i)
            worst = std::max (worst, std::abs (a[ch][i] - b[ch][i]));
    return worst;
}
} // namespace

TEST (SilenceShortcut, RestingChangesNothingAudible)
{
    const auto first = sound (second, 3), again = sound (second / 2, 5);
    // Long enough for the slowest state (the 300 ms energy and presence followers) to fall
    // 600 dB, and for a Room reverb at size 0 to ring out.
    const auto quiet = silence (24 * second);

    for (const int character : { 0, 1, 2, 3, 4 })
    {
        ProcessorHarness shortcut, everything;
        for (auto* h : { &shortcut, &everything })
        {
            h->set ("reverbCharacter", static_cast<float> (character));
            h->set ("reverbType", 0.0f);
            h->set ("reverbSize", 0.0f);
            h->set ("carve", 100.0f);
            h->processor.reset();
        }
        everything.processor.setSilenceShortcut (false);

        const auto heardFirst = shortcut.run (first.track, first.voice);
        EXPECT_EQ (worstDifference (heardFirst, everything.run (first.track, first.voice)), 0.0f) << "character " << character;
        EXPECT_FALSE (shortcut.processor.isResting());

        const auto restingOutput = shortcut.run (quiet.track, quiet.voice);
        const auto runningOutput = everything.run (quiet.track, quiet.voice);
        ASSERT_TRUE (shortcut.processor.isResting()) << "character " << character << ": the shortcut never rested";
        EXPECT_FALSE (everything.processor.isResting());
        EXPECT_LT (worstDifference (restingOutput, runningOutput), 1.0e-30f) << "character " << character;

        const auto heardAgain = shortcut.run (again.track, again.voice);
        EXPECT_FALSE (shortcut.processor.isResting());
        EXPECT_LT (worstDifference (heardAgain, everything.run (again.track, again.voice)), 1.0e-6f) << "character " << character;
    }
}
