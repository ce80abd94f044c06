#include "reverb/NadrelReverbClassic.h"
#include "reverb/ReverbCharDetail.h"
#include "reverb/ReverbMeasure.h"

#include <gtest/gtest.h>

using namespace ReverbMeasure;

// The measured decay follows the table: a wrong row (a factor of 2 between neighbours) or
// a wrong length or gain formula falls outside 5 %. Damping is set out of the way.
TEST (ClassicReverb, MeasuredDecayMatchesTable)
{
    struct Case
    {
        int sizeClass;
        float size;
        double expectedSeconds;
    };
    for (const auto& c : { Case { 0, 0.0f, 0.3 }, Case { 1, 0.45f, 1.031 }, Case { 2, 1.0f, 4.0 } })
    {
        auto engine = makeEngine<NadrelReverbClassic> (c.sizeClass, c.size, 20000.0f);
        const auto response = impulseResponse (static_cast<int> (rate * (1.5 * c.expectedSeconds + 0.3)), processWith (*engine));
        EXPECT_NEAR (decayTimeSeconds (response), c.expectedSeconds, 0.05 * c.expectedSeconds)
            << "size class " << c.sizeClass << ", size " << c.size;
    }
}

// Every line loses energy on every pass at any setting, and the output gain falls as the
// decay (the energy the network holds) grows.
TEST (ClassicReverb, LineGainsBelowOneAndOutputGainFollowsDecay)
{
    auto engine = makeEngine<NadrelReverbClassic> (0, 0.0f, 6500.0f);
    for (int sizeClass = 0; sizeClass < 3; ++sizeClass)
    {
        engine->setParameters (sizeClass, 0.0f, 6500.0f);
        engine->reset();
        auto previousGain = engine->targetOutputGain() * 1.0001f;
        for (int step = 0; step <= 20; ++step)
        {
            const auto size = static_cast<float> (step) / 20.0f;
            engine->setParameters (sizeClass, size, 6500.0f);
            engine->reset();
            for (int line = 0; line < NadrelReverbClassic::numLines; ++line)
            {
                EXPECT_LT (engine->lineGain (line), 1.0f) << sizeClass << " " << size << " line " << line;
                EXPECT_GT (engine->lineGain (line), 0.0f);
            }
            EXPECT_LT (engine->targetOutputGain(), previousGain) << sizeClass << " " << size;
            previousGain = engine->targetOutputGain();
        }
    }
}

// The size class only changes at a reset, so a sweep of the type knob never retunes a
// ringing network.
TEST (ClassicReverb, SizeClassWaitsForReset)
{
    auto engine = makeEngine<NadrelReverbClassic> (0, 0.5f, 6500.0f);
    engine->setParameters (2, 0.5f, 6500.0f);
    EXPECT_EQ (engine->appliedSizeClass(), 0);
    engine->reset();
    EXPECT_EQ (engine->appliedSizeClass(), 2);
}

// The eight lines run side by side in vector registers; the result must be the network read
// line by line, bit for bit: through a noise burst, a size glide that sweeps the line lengths
// (and the modulation's cubic reads with them), mono calls and the tail into silence.
TEST (ClassicReverb, LinesSideBySideSoundExactlyAsLineByLine)
{
    auto sideBySide = makeEngine<NadrelReverbClassic> (2, 0.2f, 5000.0f, { 2 });
    auto lineByLine = makeEngine<NadrelReverbClassic> (2, 0.2f, 5000.0f, { 2 });
    sideBySide->setNetworkPath (NadrelReverbClassic::NetworkPath::sideBySide);
    lineByLine->setNetworkPath (NadrelReverbClassic::NetworkPath::lineByLine);

    juce::AudioBuffer<float> a;
    EXPECT_EQ (mismatchesThroughGlide (*sideBySide, *lineByLine, 2, rate, a), 0);
    EXPECT_GT (rms (a, static_cast<int> (0.8 * rate)), 1.0e-3) << "the tail still rings at the end";
}
