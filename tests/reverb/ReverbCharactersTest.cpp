#include "reverb/ReverbCharacters.h"
#include "reverb/ReverbMeasure.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace ReverbMeasure;

namespace
{
constexpr int subBlock = 100; // does not divide the 960-sample fade, so the switch waits for a block end
constexpr int fadeSamples = 960; // 20 ms at 48 kHz
constexpr float size = 0.6f;
constexpr float damping = 8000.0f;

std::unique_ptr<ReverbCharacters> makeHost (int character, int sizeClass)
{
    auto host = std::make_unique<ReverbCharacters>();
    for (int c = 0; c < 3; ++c)
        host->setRoomResponse (c, syntheticRoomResponse (c), rate);
    host->handOff (character, sizeClass, size, damping);
    host->prepare (rate, subBlock);
    return host;
}

// The raw output of a freshly reset engine for a character, fed `input` from `start` on.
juce::AudioBuffer<float> freshEngineOutput (int character, int sizeClass, const juce::AudioBuffer<float>& input, int start)
{
    juce::AudioBuffer<float> out (2, input.getNumSamples() - start);
    for (int ch = 0; ch < 2; ++ch)
        out.copyFrom (ch, 0, input, ch, start, out.getNumSamples());
    if (character == ReverbCharacters::halo)
        processInBlocks (out, processWith (*makeEngine<NadrelReverb> (sizeClass, size, damping, { 0, 1, 2 })));
    else
        processInBlocks (out, processWith (*makeEngine<NadrelReverbClassic> (sizeClass, size, damping, { 0, 1, 2 })));
    return out;
}

float trim (int character, int sizeClass)
{
    return std::pow (10.0f, ReverbCharacters::levelDb[static_cast<size_t> (character)][static_cast<size_t> (sizeClass)] / 20.0f);
}

float smoothstep (float g) { return g * g * (3.0f - 2.0f * g); }

struct Request
{
    int fromBlock, character, sizeClass;
};

// Runs the host over `input` in sub-blocks, handing off the latest request before each.
juce::AudioBuffer<float> runHost (ReverbCharacters& host, const juce::AudioBuffer<float>& input, std::initializer_list<Request> requests)
{
    auto out = input;
    for (int b = 0; b * subBlock < out.getNumSamples(); ++b)
    {
        for (const auto& r : requests)
            if (b >= r.fromBlock)
                host.handOff (r.character, r.sizeClass, size, damping);
        host.processSubBlock (out.getWritePointer (0, b * subBlock), out.getWritePointer (1, b * subBlock), subBlock);
    }
    return out;
}
} // namespace

// A change fades the old engine out over 20 ms along the smoothstep, keeps silence until
// the sub-block ends, then fades in the new engine from a cleared state: its output is
// exactly that of a fresh engine, so nothing of the old one is left in it.
TEST (ReverbCharacters, SwitchFadesOutClearsAndFadesIn)
{
    struct Case
    {
        const char* name;
        int fromCharacter, fromSize;
        std::vector<Request> later; // requests after the first one
        int finalCharacter, finalSize;
    };
    const Case cases[] = {
        { "character", ReverbCharacters::classic, 0, { { 10, ReverbCharacters::halo, 0 } }, ReverbCharacters::halo, 0 },
        { "size class", ReverbCharacters::classic, 0, { { 10, ReverbCharacters::classic, 2 } }, ReverbCharacters::classic, 2 },
        { "halo to classic hall", ReverbCharacters::halo, 1, { { 10, ReverbCharacters::classic, 2 } }, ReverbCharacters::classic, 2 },
        // Changing back during the fade-out still completes it and clears the engine.
        { "change back", ReverbCharacters::classic, 0, { { 10, ReverbCharacters::halo, 0 }, { 13, ReverbCharacters::classic, 0 } }, ReverbCharacters::classic, 0 },
    };

    const int start = 10 * subBlock;
    const int switchAt = start + 1000; // the end of the sub-block in which the fade reaches 0
    const auto input = noiseBurst (4000, 4000, 0.5f, 11);

    for (const auto& c : cases)
    {
        auto host = makeHost (c.fromCharacter, c.fromSize);
        juce::AudioBuffer<float> out = input;
        for (int b = 0; b * subBlock < out.getNumSamples(); ++b)
        {
            auto request = Request { 0, c.fromCharacter, c.fromSize };
            for (const auto& r : c.later)
                if (b >= r.fromBlock)
                    request = r;
            host->handOff (request.character, request.sizeClass, size, damping);
            host->processSubBlock (out.getWritePointer (0, b * subBlock), out.getWritePointer (1, b * subBlock), subBlock);
        }

        const auto before = freshEngineOutput (c.fromCharacter, c.fromSize, input, 0);
        const auto after = freshEngineOutput (c.finalCharacter, c.finalSize, input, switchAt);
        const auto oldTrim = trim (c.fromCharacter, c.fromSize);
        const auto newTrim = trim (c.finalCharacter, c.finalSize);

        int mismatches = 0;
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < out.getNumSamples(); ++i)
            {
                float expected = 0.0f;
                if (i < start + fadeSamples)
                {
                    const auto g = i < start ? 1.0f : 1.0f - static_cast<float> (i - start + 1) / fadeSamples;
                    expected = before.getSample (ch, i) * oldTrim * smoothstep (g);
                }
                else if (i >= switchAt)
                {
                    const auto g = std::min (1.0f, static_cast<float> (i - switchAt + 1) / fadeSamples);
                    expected = after.getSample (ch, i - switchAt) * newTrim * smoothstep (g);
                }
                const auto y = out.getSample (ch, i);
                const bool silentGap = i > start + fadeSamples && i < switchAt;
                if (silentGap ? y != 0.0f : std::abs (y - expected) > 1.0e-5f + 3.0e-4f * std::abs (expected))
                    ++mismatches;
            }
        EXPECT_EQ (mismatches, 0) << c.name;
        EXPECT_EQ (host->currentCharacter(), c.finalCharacter) << c.name;
        EXPECT_EQ (host->currentSizeClass(), c.finalSize) << c.name;
        EXPECT_FALSE (host->isSwitching()) << c.name;
        EXPECT_GT (out.getMagnitude (switchAt + 100, 500), 0.01f) << c.name;
    }
}

// A new request during the fade-in turns back from the gain reached, without a jump, and
// the second switch completes. One-sample sub-blocks expose the gain after every sample.
TEST (ReverbCharacters, RequestDuringFadeInFadesOutFromReachedGain)
{
    auto host = makeHost (ReverbCharacters::classic, 0);
    auto samples = noiseBurst (4000, 4000, 0.5f, 12);
    const int turnBack = 1500;
    std::vector<float> gains;
    for (int i = 0; i < samples.getNumSamples(); ++i)
    {
        const auto character = i >= 100 && i < turnBack ? ReverbCharacters::halo : ReverbCharacters::classic;
        host->handOff (character, 0, size, damping);
        host->processSubBlock (samples.getWritePointer (0, i), samples.getWritePointer (1, i), 1);
        gains.push_back (host->fadeGain());
    }

    float largestStep = 0.0f;
    for (size_t i = 1; i < gains.size(); ++i)
        largestStep = std::max (largestStep, std::abs (gains[i] - gains[i - 1]));
    EXPECT_LE (largestStep, 1.0f / fadeSamples + 1.0e-6f);

    const auto reached = gains[turnBack - 1];
    EXPECT_GT (reached, 0.3f); // part way up: faded out (960), switched, faded in for about 440
    EXPECT_LT (reached, 0.6f);
    EXPECT_LT (gains[turnBack], reached);
    const auto zeroAt = std::find (gains.begin() + turnBack, gains.end(), 0.0f) - gains.begin();
    EXPECT_NEAR (static_cast<double> (zeroAt - turnBack + 1), reached * fadeSamples, 2.0);

    EXPECT_EQ (host->currentCharacter(), ReverbCharacters::classic);
    EXPECT_EQ (gains.back(), 1.0f);
}

// Steady state: the host's output is the engine's raw output times the character's trim.
TEST (ReverbCharacters, LevelTrimsApplied)
{
    struct Case
    {
        int character, sizeClass;
        float expectedDb;
    };
    const auto input = noiseBurst (static_cast<int> (0.3 * rate), static_cast<int> (0.3 * rate), 0.5f, 13);
    for (const auto& c : { Case { ReverbCharacters::halo, 2, -1.82f }, Case { ReverbCharacters::halo, 0, 0.09f }, Case { ReverbCharacters::classic, 1, 0.0f } })
    {
        auto host = makeHost (c.character, c.sizeClass);
        const auto out = runHost (*host, input, { { 0, c.character, c.sizeClass } });
        const auto raw = freshEngineOutput (c.character, c.sizeClass, input, 0);
        EXPECT_NEAR (20.0 * std::log10 (rms (out) / rms (raw)), c.expectedDb, 0.001) << c.character << " " << c.sizeClass;
        EXPECT_FLOAT_EQ (host->levelGain(), std::pow (10.0f, c.expectedDb / 20.0f));
    }
}

// Mono send: the left channel comes back as the average of the engine's two outputs.
TEST (ReverbCharacters, MonoSendReturnsAverage)
{
    for (int character : { static_cast<int> (ReverbCharacters::classic), static_cast<int> (ReverbCharacters::halo) })
    {
        auto stereoHost = makeHost (character, 1);
        auto monoHost = makeHost (character, 1);
        auto both = noiseBurst (4000, 2000, 0.5f, 14);
        both.copyFrom (1, 0, both, 0, 0, both.getNumSamples());
        auto single = both;

        const auto stereoOut = runHost (*stereoHost, both, { { 0, character, 1 } });
        for (int b = 0; b * subBlock < single.getNumSamples(); ++b)
        {
            monoHost->handOff (character, 1, size, damping);
            monoHost->processSubBlock (single.getWritePointer (0, b * subBlock), nullptr, subBlock);
        }
        float worst = 0.0f;
        for (int i = 0; i < single.getNumSamples(); ++i)
            worst = std::max (worst, std::abs (single.getSample (0, i) - 0.5f * (stereoOut.getSample (0, i) + stereoOut.getSample (1, i))));
        EXPECT_LT (worst, 1.0e-6f) << character;
        EXPECT_EQ (single.getSample (1, 100), both.getSample (1, 100)) << "the absent right channel is not written";
    }
}

// The processor's reset takes the requested character and size class at once, unfaded.
TEST (ReverbCharacters, ResetAppliesRequestAtOnce)
{
    auto host = makeHost (ReverbCharacters::classic, 0);
    host->handOff (ReverbCharacters::halo, 2, size, damping);
    host->reset();
    EXPECT_EQ (host->currentCharacter(), ReverbCharacters::halo);
    EXPECT_EQ (host->currentSizeClass(), 2);
    EXPECT_EQ (host->fadeGain(), 1.0f);
    EXPECT_FALSE (host->isSwitching());
    EXPECT_EQ (host->haloEngine().appliedSizeClass(), 2);
}

// Loudness after the trims, from the response to a fixed noise burst (0.5 s, then 2.5 s of
// tail) with room responses of the real ones' energy: Classic and Halo sit within 3 dB of
// each other in every size class and near the send's own level.
TEST (ReverbCharacters, OutputLevelsAfterTrims)
{
    for (int sizeClass = 0; sizeClass < 3; ++sizeClass)
    {
        double levelDb[2] {};
        for (int e = 0; e < 2; ++e)
        {
            const auto character = e == 0 ? ReverbCharacters::classic : ReverbCharacters::halo;
            auto host = makeHost (character, sizeClass);
            const auto burst = noiseBurst (static_cast<int> (3 * rate), static_cast<int> (0.5 * rate), 0.5f, 22);
            const auto out = runHost (*host, burst, { { 0, character, sizeClass } });
            levelDb[e] = 20.0 * std::log10 (rms (out) / rms (burst));
            EXPECT_GT (levelDb[e], -6.0) << character << " " << sizeClass;
            EXPECT_LT (levelDb[e], 3.0) << character << " " << sizeClass;
        }
        EXPECT_NEAR (levelDb[0], levelDb[1], 3.0) << sizeClass;
        std::printf ("size class %d: Classic %+.2f dB, Halo %+.2f dB (burst response against burst)\n", sizeClass, levelDb[0], levelDb[1]);
    }
}
