// Behaviour the Classic and Halo engines share: stability, silence, the early-reflection
// layer and the mono call.
#include "reverb/NadrelReverb.h"
#include "reverb/NadrelReverbClassic.h"
#include "reverb/ReverbMeasure.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace ReverbMeasure;

template <typename Engine>
class ReverbEngine : public ::testing::Test
{
};

using Engines = ::testing::Types<NadrelReverbClassic, NadrelReverb>;
TYPED_TEST_SUITE (ReverbEngine, Engines);

// Long full-scale noise into the longest decay, then silence in the shortest: the output
// stays finite and bounded, never goes subnormal and ends in true silence.
TYPED_TEST (ReverbEngine, StableUnderFullScaleNoiseAndDecaysToSilence)
{
    auto engine = makeEngine<TypeParam> (2, 1.0f, 20000.0f, { 0, 1, 2 });
    auto noise = noiseBurst (static_cast<int> (30 * rate), static_cast<int> (30 * rate), 1.0f, 7);
    processInBlocks (noise, processWith (*engine));

    float peak = 0.0f;
    bool finite = true;
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < noise.getNumSamples(); ++i)
        {
            const auto y = noise.getSample (ch, i);
            finite = finite && std::isfinite (y);
            peak = std::max (peak, std::abs (y));
        }
    EXPECT_TRUE (finite);
    EXPECT_LT (peak, 16.0f);
    EXPECT_GT (peak, 0.1f);

    // Room at size 0 falls by about 200 dB a second: 7 s of silence run far below the
    // normal float range.
    engine->setParameters (0, 0.0f, 20000.0f);
    engine->reset();
    auto tail = noiseBurst (static_cast<int> (8 * rate), static_cast<int> (rate), 1.0f, 8);
    processInBlocks (tail, processWith (*engine));
    int subnormals = 0;
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < tail.getNumSamples(); ++i)
            subnormals += std::fpclassify (tail.getSample (ch, i)) == FP_SUBNORMAL ? 1 : 0;
    EXPECT_EQ (subnormals, 0);
    EXPECT_EQ (tail.getMagnitude (tail.getNumSamples() - block, block), 0.0f);
}

// A size class without a room response plays exactly as if the engine had no responses at
// all; one with a response adds sound before the tail can arrive.
TYPED_TEST (ReverbEngine, SizeClassWithoutResponseHasNoEarlyReflections)
{
    const int length = static_cast<int> (0.5 * rate);
    const int beforeTail = static_cast<int> (0.008 * rate); // the tail starts after the early delay
    for (int sizeClass = 0; sizeClass < 3; ++sizeClass)
    {
        auto bare = makeEngine<TypeParam> (sizeClass, 0.45f, 6500.0f);
        auto others = makeEngine<TypeParam> (sizeClass, 0.45f, 6500.0f, { (sizeClass + 1) % 3, (sizeClass + 2) % 3 });
        auto own = makeEngine<TypeParam> (sizeClass, 0.45f, 6500.0f, { sizeClass });

        const auto bareOut = impulseResponse (length, processWith (*bare));
        const auto othersOut = impulseResponse (length, processWith (*others));
        const auto ownOut = impulseResponse (length, processWith (*own));

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < length; ++i)
                ASSERT_EQ (othersOut.getSample (ch, i), bareOut.getSample (ch, i)) << "size class " << sizeClass << " sample " << i;
        EXPECT_EQ (bareOut.getMagnitude (0, beforeTail), 0.0f) << sizeClass;
        EXPECT_GT (ownOut.getMagnitude (0, beforeTail), 0.01f) << sizeClass;
    }
}

// Mono: the left input feeds both sides and the left channel returns the average.
TYPED_TEST (ReverbEngine, MonoCallReturnsTheAverage)
{
    auto stereo = makeEngine<TypeParam> (1, 0.7f, 6500.0f, { 1 });
    auto mono = makeEngine<TypeParam> (1, 0.7f, 6500.0f, { 1 });

    auto both = noiseBurst (static_cast<int> (rate), static_cast<int> (0.3 * rate), 0.5f, 3);
    both.copyFrom (1, 0, both, 0, 0, both.getNumSamples());
    auto single = both;

    processInBlocks (both, processWith (*stereo));
    for (int start = 0; start < single.getNumSamples(); start += block)
        mono->process (single.getWritePointer (0, start), nullptr, std::min (block, single.getNumSamples() - start));

    float worst = 0.0f;
    float sidesDiffer = 0.0f; // the average must be of two different outputs
    for (int i = 0; i < both.getNumSamples(); ++i)
    {
        worst = std::max (worst, std::abs (single.getSample (0, i) - 0.5f * (both.getSample (0, i) + both.getSample (1, i))));
        sidesDiffer = std::max (sidesDiffer, std::abs (both.getSample (0, i) - both.getSample (1, i)));
    }
    EXPECT_LT (worst, 1.0e-6f);
    EXPECT_GT (sidesDiffer, 0.01f);
}

// A call that brings no new size, damping or glide step keeps the coefficients worked out
// before; the result must be what working them out on every call gives, bit for bit: calls of
// 1 to 97 samples through a burst, a new size class, a damping change and a size glide.
TYPED_TEST (ReverbEngine, KeptCoefficientsSoundAsRecomputedOnes)
{
    auto kept = makeEngine<TypeParam> (1, 0.3f, 6500.0f, { 1, 2 });
    auto recomputed = makeEngine<TypeParam> (1, 0.3f, 6500.0f, { 1, 2 });

    auto a = noiseBurst (static_cast<int> (rate), static_cast<int> (0.2 * rate), 0.5f, 5);
    auto b = a;
    int sizeClass = 1;
    float size = 0.3f, damping = 6500.0f;
    for (int start = 0, call = 0; start < a.getNumSamples(); ++call)
    {
        if (call == 40)
            sizeClass = 2;
        if (call == 60) // the new size class takes over
        {
            kept->reset();
            recomputed->reset();
        }
        if (call == 150)
            damping = 2500.0f;
        if (call == 300)
            size = 0.9f; // glides from here on
        kept->setParameters (sizeClass, size, damping);
        recomputed->setParameters (sizeClass, size, damping);
        recomputed->updateCoefficients();

        const auto n = std::min (call % 5 == 0 ? 97 : 1 + call % 3, a.getNumSamples() - start);
        kept->process (a.getWritePointer (0, start), a.getWritePointer (1, start), n);
        recomputed->process (b.getWritePointer (0, start), b.getWritePointer (1, start), n);
        start += n;
    }
    EXPECT_TRUE (identical (a, b));
    EXPECT_GT (rms (a, static_cast<int> (0.8 * rate)), 1.0e-4) << "the tail still rings at the end";
}
