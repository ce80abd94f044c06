#include "reverb/CharacterRig.h"

#include <gtest/gtest.h>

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
