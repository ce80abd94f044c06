#include "reverb/CharacterRig.h"

#include <gtest/gtest.h>

#include <cstring>
#include <numeric>
#include <random>
#include <vector>

namespace
{
PlateCharacter started (int variant, double rate, int sizeClass, float size)
{
    return startedCharacter<PlateCharacter> (rate, sizeClass, size, variant);
}
} // namespace

// At the tank's reference rate the Room tank at the default size runs at 0.42 x the reference
// lengths, while the input diffusers keep their reference lengths in every size class.
TEST (PlateCharacter, TankScalesWithRoomDiffusersDoNot)
{
    for (int variant : { 1, 2 })
    {
        EXPECT_NEAR (started (variant, PlateTank::referenceRate, 0, 0.45f).tankFactor(), 0.42f, 1.0e-6f);
        for (int sizeClass = 0; sizeClass < 3; ++sizeClass)
            for (float size : { 0.0f, 0.45f, 1.0f })
            {
                const auto plate = started (variant, PlateTank::referenceRate, sizeClass, size);
                for (int k = 0; k < 4; ++k)
                    EXPECT_EQ (plate.inputDiffuserLength (k), PlateTank::inputDiffusers[static_cast<size_t> (k)]);
            }
    }
}

// Every size in every size class keeps the tank's gain per half pass below 1, down to 0.
TEST (PlateCharacter, DecayGainPerHalfPassBelowOne)
{
    for (int variant : { 1, 2 })
        for (int sizeClass = 0; sizeClass < 3; ++sizeClass)
        {
            float previous = 0.0f;
            for (int step = 0; step <= 20; ++step)
            {
                const auto size = static_cast<float> (step) / 20.0f;
                const auto gain = started (variant, 48000.0, sizeClass, size).decayGain();
                EXPECT_GT (gain, 0.0f);
                EXPECT_LT (gain, 1.0f) << "variant " << variant << " class " << sizeClass << " size " << size;
                EXPECT_GE (gain, previous); // larger sizes decay longer
                previous = gain;
            }
        }
}

// Cirrus sways its tank half as deep as Stratus (8 against 16 samples at the reference rate),
// the same depth in time at any rate.
TEST (PlateCharacter, CirrusModulatesHalfAsDeepAsStratus)
{
    for (double rate : { PlateTank::referenceRate, 48000.0, 96000.0 })
    {
        const auto cirrus = started (1, rate, 1, 0.45f).excursionSamples();
        const auto stratus = started (2, rate, 1, 0.45f).excursionSamples();
        EXPECT_NEAR (cirrus, 0.5f * stratus, 1.0e-5f);
        EXPECT_NEAR (stratus, 16.0 * rate / PlateTank::referenceRate, 1.0e-3);
    }
}

// The plate runs in pieces, each stage over a stretch; the result must be the plate read
// sample by sample, bit for bit: calls of 1 to 700 samples, size and damping gliding between
// calls, the same signal on both inputs and then two different ones, into the ringing tail,
// at three rates, in each variant and size class (the Room tank at 44.1 kHz has the shortest
// lines, so the shortest stretches).
TEST (PlateCharacter, PiecesSoundExactlyAsSampleBySample)
{
    for (int variant : { 1, 2 })
        for (double rate : { 44100.0, 48000.0, 96000.0 })
            for (int sizeClass = 0; sizeClass < 3; ++sizeClass)
            {
                auto pieces = started (variant, rate, sizeClass, 0.0f);
                auto plain = started (variant, rate, sizeClass, 0.0f);
                plain.setPath (PlateCharacter::Path::sampleBySample);

                std::mt19937 random (static_cast<unsigned> (variant * 100 + sizeClass));
                std::uniform_real_distribution<float> noise (-1.0f, 1.0f), unit (0.0f, 1.0f);
                std::uniform_int_distribution<int> callLength (1, 700);
                const auto total = static_cast<int> (0.3 * rate);
                const auto burst = total / 3;
                std::vector<float> a (static_cast<size_t> (total)), b (a.size());
                for (int i = 0; i < burst; ++i)
                {
                    const auto j = static_cast<size_t> (i);
                    a[j] = noise (random);
                    b[j] = i < burst / 2 ? a[j] : noise (random);
                }
                auto aPlain = a, bPlain = b;

                int mismatches = 0;
                for (int begin = 0; begin < total;)
                {
                    const auto n = std::min (total - begin, unit (random) < 0.3f ? callLength (random) % 9 + 1 : callLength (random));
                    if (unit (random) < 0.2f)
                    {
                        const auto size = unit (random);
                        const auto damping = 2000.0f + 14000.0f * unit (random);
                        pieces.setParameters (sizeClass, size, damping);
                        plain.setParameters (sizeClass, size, damping);
                    }
                    const auto at = static_cast<size_t> (begin);
                    pieces.process (a.data() + at, b.data() + at, n);
                    plain.process (aPlain.data() + at, bPlain.data() + at, n);
                    for (size_t j = at; j < at + static_cast<size_t> (n); ++j)
                        mismatches += (std::memcmp (&a[j], &aPlain[j], sizeof (float)) != 0) + (std::memcmp (&b[j], &bPlain[j], sizeof (float)) != 0);
                    begin += n;
                }
                EXPECT_EQ (mismatches, 0) << "variant " << variant << ", " << rate << " Hz, size class " << sizeClass;
                const auto tail = std::accumulate (a.end() - burst, a.end(), 0.0f, [] (float s, float v) { return s + v * v; });
                EXPECT_GT (tail, 1.0e-3f) << "the tail rings after the burst";
            }
}
