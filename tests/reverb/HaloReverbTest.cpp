#include "dsp/WideBuild.h"
#include "reverb/NadrelReverb.h"
#include "reverb/PlateTank.h"
#include "reverb/ReverbCharDetail.h"
#include "reverb/ReverbMeasure.h"

#include <gtest/gtest.h>

using namespace ReverbMeasure;

namespace
{
std::unique_ptr<NadrelReverb> haloAt (double sampleRate, int sizeClass, float size)
{
    auto engine = std::make_unique<NadrelReverb>();
    engine->setParameters (sizeClass, size, 6500.0f);
    engine->prepare (sampleRate, block);
    return engine;
}
} // namespace

// At size 0.45 the tank runs at exactly its scale times the reference lengths, and its
// target output gain is the tail gain times the output trim; larger sizes lengthen tank
// and decay.
TEST (HaloReverb, TankAtReferenceSizeAndGrowingWithSize)
{
    for (double sampleRate : { PlateTank::referenceRate, 44100.0, 48000.0, 96000.0 })
        for (int sizeClass = 0; sizeClass < 3; ++sizeClass)
        {
            auto engine = haloAt (sampleRate, sizeClass, 0.45f);
            const auto expected = sampleRate / PlateTank::referenceRate * PlateTank::tankScale[static_cast<size_t> (sizeClass)];
            EXPECT_NEAR (engine->tankLengthFactor(), expected, 1.0e-6 * expected) << sampleRate << " " << sizeClass;
            const auto& row = NadrelReverb::tuning[static_cast<size_t> (sizeClass)];
            EXPECT_FLOAT_EQ (engine->targetOutputGain(), row.tailGain * row.outputTrim);

            auto small = haloAt (sampleRate, sizeClass, 0.0f);
            auto large = haloAt (sampleRate, sizeClass, 1.0f);
            EXPECT_LT (small->tankLengthFactor(), engine->tankLengthFactor());
            EXPECT_GT (large->tankLengthFactor(), engine->tankLengthFactor());
            EXPECT_LT (small->effectiveDecayTime (0.0f), large->effectiveDecayTime (1.0f));
        }

    auto hall = haloAt (PlateTank::referenceRate, 2, 0.45f);
    EXPECT_NEAR (PlateTank::left.delay1 * hall->tankLengthFactor(), 4007.7, 1.0e-3);
}

// The input diffusers shape the onset the same way at every size and size class; only the
// sample rate changes them.
TEST (HaloReverb, InputDiffusersFollowSampleRateOnly)
{
    for (double sampleRate : { 48000.0, 96000.0 })
    {
        auto reference = haloAt (sampleRate, 0, 0.0f);
        for (size_t k = 0; k < 4; ++k)
            EXPECT_EQ (reference->diffuserLengths()[k], static_cast<int> (std::lround (PlateTank::inputDiffusers[k] * sampleRate / PlateTank::referenceRate)));

        for (int sizeClass = 0; sizeClass < 3; ++sizeClass)
            for (float size : { 0.0f, 0.45f, 1.0f })
            {
                reference->setParameters (sizeClass, size, 6500.0f);
                reference->reset();
                EXPECT_EQ (reference->diffuserLengths(), haloAt (sampleRate, 0, 0.0f)->diffuserLengths()) << sizeClass << " " << size;
            }
    }
}

TEST (HaloReverb, DecayGainPerHalfPassBelowOne)
{
    auto engine = haloAt (48000.0, 0, 0.0f);
    for (int sizeClass = 0; sizeClass < 3; ++sizeClass)
        for (int step = 0; step <= 20; ++step)
        {
            const auto size = static_cast<float> (step) / 20.0f;
            engine->setParameters (sizeClass, size, 6500.0f);
            engine->reset();
            EXPECT_LT (engine->decayGain(), 1.0f) << sizeClass << " " << size;
            EXPECT_GT (engine->decayGain(), 0.0f) << sizeClass << " " << size;
        }
}

// Measured decay against the decay multiplier × table time. The allpasses inside the tank
// hold energy a little longer than a plain delay would (about 5 to 12 % here), so the
// window is asymmetric; a missing multiplier (×1.5) or a wrong row (×2) falls outside.
TEST (HaloReverb, MeasuredDecayFollowsMultiplierTimesTable)
{
    struct Case
    {
        int sizeClass;
        float size;
    };
    for (const auto& c : { Case { 1, 1.0f }, Case { 2, 0.45f }, Case { 2, 1.0f } })
    {
        auto engine = makeEngine<NadrelReverb> (c.sizeClass, c.size, 20000.0f);
        const auto expected = static_cast<double> (NadrelReverb::tuning[static_cast<size_t> (c.sizeClass)].decayTimeMultiplier
                                                   * ReverbCharDetail::decayTime (ReverbCharDetail::row (c.sizeClass), c.size));
        EXPECT_NEAR (expected, engine->effectiveDecayTime (c.size), 1.0e-6);
        const auto response = impulseResponse (static_cast<int> (rate * (1.5 * expected + 1.0)), processWith (*engine));
        const auto measured = decayTimeSeconds (response);
        EXPECT_GT (measured, 0.97 * expected) << "size class " << c.sizeClass << ", size " << c.size;
        EXPECT_LT (measured, 1.18 * expected) << "size class " << c.sizeClass << ", size " << c.size;
    }
}

// The tank runs in stretches, stage by stage; the result must be the plate read sample by
// sample, bit for bit: through a noise burst, a size glide (the lengths move on every sample,
// then hold still again), calls of every length and mono calls, at a rate and size class
// where the tank's lines are short, at one where the modulated allpasses swing shorter than a
// piece (their reads no longer all come from before it) and at the usual one.
TEST (HaloReverb, TankInStretchesSoundsExactlyAsSampleBySample)
{
    for (const auto& [sampleRate, sizeClass] : { std::pair { 48000.0, 2 }, std::pair { 22050.0, 0 }, std::pair { 8000.0, 0 } })
    {
        auto stretches = haloAt (sampleRate, sizeClass, 0.0f);
        auto plain = haloAt (sampleRate, sizeClass, 0.0f);
        stretches->setTankPath (NadrelReverb::TankPath::stretches);
        plain->setTankPath (NadrelReverb::TankPath::sampleBySample);

        juce::AudioBuffer<float> a;
        EXPECT_EQ (mismatchesThroughGlide (*stretches, *plain, sizeClass, sampleRate, a), 0) << sampleRate;
        EXPECT_GT (rms (a, static_cast<int> (0.4 * sampleRate)), 1.0e-3) << "the tail rings after the burst";
    }
}

// Calls of a few samples run the engine one sample at a time instead of in pieces; they must
// sound as 256-sample calls do, bit for bit, in the AVX2 build and in the baseline one: through
// a noise burst, a size glide and mono stretches, at a rate and size class where the tank's
// lines are short and at the usual one. Without a room response: the early reflections'
// convolution adds its partial sums in an order that follows the call lengths, so its output
// moves within float rounding from one call size to another (the renders compare those).
TEST (HaloReverb, FewSampleCallsSoundExactlyAsBlocks)
{
    struct WideBuildBackOn
    {
        ~WideBuildBackOn() { WideBuild::setEnabled (true); }
    } restore;
    constexpr int span = 256;
    for (const auto& [sampleRate, sizeClass] : { std::pair { 48000.0, 2 }, std::pair { 22050.0, 0 } })
    {
        // Spans of 256 samples, every fifth mono, the size gliding to 1 from the twentieth on;
        // a span in one call or in calls of 1 to 7 samples.
        const auto play = [&, sampleRate = sampleRate, sizeClass = sizeClass] (bool split) {
            auto engine = haloAt (sampleRate, sizeClass, 0.0f);
            auto audio = noiseBurst (static_cast<int> (sampleRate), static_cast<int> (0.3 * sampleRate), 0.5f, 8);
            for (int start = 0, index = 0, call = 0; start < audio.getNumSamples(); start += span, ++index)
            {
                if (index == 20)
                    engine->setParameters (sizeClass, 1.0f, 5000.0f);
                const auto n = std::min (span, audio.getNumSamples() - start);
                const auto mono = index % 5 == 3;
                for (int done = 0; done < n; ++call)
                {
                    const auto length = split ? std::min (1 + call % 7, n - done) : n;
                    engine->process (audio.getWritePointer (0, start + done), mono ? nullptr : audio.getWritePointer (1, start + done), length);
                    done += length;
                }
            }
            return audio;
        };

        const auto blocks = play (false);
        EXPECT_GT (rms (blocks, static_cast<int> (0.4 * sampleRate)), 1.0e-3) << "the tail rings after the burst";
        for (const bool wide : { true, false })
        {
            WideBuild::setEnabled (wide);
            EXPECT_TRUE (identical (play (true), blocks)) << sampleRate << (wide ? ", AVX2 build" : ", baseline build");
        }
        WideBuild::setEnabled (true);
    }
}
