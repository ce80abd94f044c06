#include "dsp/WideBuild.h"
#include "reverb/CharacterRig.h"
#include "reverb/ReverbMeasure.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
CombCharacter started (double rate, int sizeClass, float size) { return startedCharacter<CombCharacter> (rate, sizeClass, size); }
} // namespace

// At the tuning rate, Room at the default size runs the combs at 0.55 x their lengths; the
// right channel is 23 x 0.55 samples longer. The allpass chain ignores size and size class.
TEST (CombCharacter, CombsFollowTheRoomAllpassesDoNot)
{
    const auto room = started (44100.0, 0, 0.45f);
    EXPECT_NEAR (room.combLength (0, 0), 613.8f, 1.0e-3f);
    for (int k = 0; k < 8; ++k)
    {
        const auto tuning = static_cast<float> (CombCharacter::combs[static_cast<size_t> (k)]);
        EXPECT_NEAR (room.combLength (0, k), 0.55f * tuning, 1.0e-3f);
        EXPECT_NEAR (room.combLength (1, k) - room.combLength (0, k), 23.0f * 0.55f, 1.0e-3f);
    }

    for (int sizeClass = 0; sizeClass < 3; ++sizeClass)
        for (float size : { 0.0f, 0.45f, 1.0f })
        {
            const auto comb = started (44100.0, sizeClass, size);
            for (int k = 0; k < 4; ++k)
            {
                const auto tuning = CombCharacter::allpasses[static_cast<size_t> (k)];
                EXPECT_EQ (comb.allpassLength (0, k), tuning);
                EXPECT_EQ (comb.allpassLength (1, k), tuning + 23);
            }
        }

    // At 48 kHz the allpasses follow the rate only (truncated).
    const auto at48k = started (48000.0, 2, 1.0f);
    EXPECT_EQ (at48k.allpassLength (0, 0), 605);
}

// A size change bends the comb lengths over blocks (the pitch glides) instead of stepping.
TEST (CombCharacter, SizeChangeGlidesTheCombs)
{
    constexpr double rate = 44100.0;
    constexpr int block = 512;
    auto comb = started (rate, 0, 0.2f);
    const auto from = comb.combLength (0, 0);
    const auto to = started (rate, 0, 0.8f).combLength (0, 0);

    comb.setParameters (0, 0.8f, 6500.0f);
    EXPECT_EQ (comb.combLength (0, 0), from);

    std::vector<float> left (block, 0.0f), right (block, 0.0f);
    std::vector<float> lengths;
    for (int b = 0; b < 10; ++b)
    {
        comb.process (left.data(), right.data(), block);
        lengths.push_back (comb.combLength (0, 0));
    }

    // One block moves the length by 1 - exp(-n / (0.08 fs)) of the way (the length is linear in size).
    const auto firstStep = 1.0 - std::exp (-block / (0.08 * rate));
    EXPECT_NEAR ((lengths[0] - from) / (to - from), firstStep, 1.0e-3);
    for (size_t b = 1; b < lengths.size(); ++b)
    {
        EXPECT_GT (lengths[b], lengths[b - 1]);
        EXPECT_LT (lengths[b] - lengths[b - 1], lengths[b - 1] - (b > 1 ? lengths[b - 2] : from));
    }
    EXPECT_LT (lengths.back(), to);
}

// The channels run in stretches, stage by stage, the combs side by side; the result must be the
// channel read sample by sample, bit for bit: through a noise burst, size and damping gliding
// block by block (the comb lengths move from call to call), calls of 1 to 700 samples, at every
// size class and rate, in both builds of the hot loops.
TEST (CombCharacter, StretchesSoundExactlyAsSampleBySample)
{
    for (const bool wide : { true, false })
    {
        if (! WideBuild::setEnabled (wide) && wide)
            continue; // a processor without AVX2: its one build is the baseline below
        for (const double sampleRate : { 44100.0, 48000.0, 96000.0 })
            for (int sizeClass = 0; sizeClass < 3; ++sizeClass)
            {
                auto stretches = started (sampleRate, sizeClass, 0.0f);
                auto plain = started (sampleRate, sizeClass, 0.0f);
                stretches.setPath (CombCharacter::Path::stretches);
                plain.setPath (CombCharacter::Path::sampleBySample);

                juce::AudioBuffer<float> a;
                EXPECT_EQ (ReverbMeasure::mismatchesThroughGlide (stretches, plain, sizeClass, sampleRate, a, false), 0)
                    << (wide ? "AVX2" : "baseline") << " build, " << sampleRate << " Hz, size class " << sizeClass;
                EXPECT_GT (ReverbMeasure::rms (a, static_cast<int> (0.4 * sampleRate)), 1.0e-3) << "the tail rings after the burst";
            }
    }
    WideBuild::setEnabled (true);
}
