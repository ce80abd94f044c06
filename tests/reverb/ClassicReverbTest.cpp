#include "dsp/WideBuild.h"
#include "reverb/NadrelReverbClassic.h"
#include "reverb/ReverbCharDetail.h"
#include "reverb/ReverbMeasure.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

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

// Calls of a few samples run sample by sample, longer ones a piece at a time: the same audio
// cut into calls of 1 to 5 samples, now and then a longer one, must sound bit for bit as in
// long calls, in the AVX2 build and the baseline one, for both readings of the network,
// through a size glide whose coefficients both engines retune at the same samples (between
// short calls), mono stretches and the tail. Without room responses: the early reflections'
// convolution sums in an order that follows the calls (the same within rounding).
TEST (ClassicReverb, CallsOfAFewSamplesSoundExactlyAsLongCalls)
{
    struct WideBuildSwitch
    {
        ~WideBuildSwitch() { WideBuild::setEnabled (true); }
    } restore;
    const auto wideRuns = WideBuild::setEnabled (true);
    const std::array<int, 9> callLengths { 1, 3, 2, 4, 5, 1, 37, 2, 1 };

    for (const auto wide : { true, false })
    {
        if (wide && ! wideRuns)
            continue;
        WideBuild::setEnabled (wide);
        for (const auto path : { NadrelReverbClassic::NetworkPath::sideBySide, NadrelReverbClassic::NetworkPath::lineByLine })
        {
            auto whole = makeEngine<NadrelReverbClassic> (2, 0.2f, 5000.0f);
            auto cut = makeEngine<NadrelReverbClassic> (2, 0.2f, 5000.0f);
            whole->setNetworkPath (path);
            cut->setNetworkPath (path);

            auto a = noiseBurst (static_cast<int> (0.5 * rate), static_cast<int> (0.2 * rate), 0.5f, 8);
            auto b = a;
            size_t call = 0;
            for (int start = 0, segment = 0; start < a.getNumSamples(); ++segment)
            {
                const auto length = std::min (1 + (segment * 97) % 700, a.getNumSamples() - start);
                for (auto* engine : { whole.get(), cut.get() })
                    engine->setParameters (2, segment < 3 ? 0.2f : 1.0f, 5000.0f);
                const auto mono = segment % 5 == 4;
                whole->process (a.getWritePointer (0, start), mono ? nullptr : a.getWritePointer (1, start), length);
                for (int done = 0; done < length; ++call)
                {
                    const auto n = std::min (callLengths[call % callLengths.size()], length - done);
                    cut->process (b.getWritePointer (0, start + done), mono ? nullptr : b.getWritePointer (1, start + done), n);
                    done += n;
                }
                start += length;
            }
            const auto name = std::string (wide ? "AVX2" : "baseline") + " build, lines "
                              + (path == NadrelReverbClassic::NetworkPath::sideBySide ? "side by side" : "one by one");
            EXPECT_TRUE (identical (a, b)) << name;
            EXPECT_GT (rms (a, static_cast<int> (0.3 * rate)), 1.0e-3) << name << ": the tail still rings";
        }
    }
}
