#include "engine/Carve.h"
#include "support/ProcessorHarness.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>

namespace
{
constexpr double rate = 48000.0;
constexpr int second = 48000;

struct Tone
{
    int band;
    float levelDb;
};

struct Fixture
{
    explicit Fixture (float amount = 1.0f)
    {
        carve.prepare (rate);
        carve.snapAmount (amount);
    }

    // Sidechain tones at band centres; the detector's smoothed amount held at `strength`.
    void listen (const std::vector<Tone>& tones, int samples, float strength = 1.0f)
    {
        for (int i = 0; i < samples; ++i, ++position)
        {
            float x = 0.0f;
            for (const auto& t : tones)
                x += std::pow (10.0f, t.levelDb / 20.0f)
                     * static_cast<float> (std::sin (juce::MathConstants<double>::twoPi * carve.centreHz (t.band) * static_cast<double> (position) / rate));
            carve.analyse (x, strength);
        }
    }

    // Level change of a track tone through channel 0's bells while the carve keeps listening.
    float trackChangeDb (double hz, const std::vector<Tone>& tones)
    {
        const auto in = sine (hz, rate, second / 4, 0.25f);
        std::vector<float> out (in.size());
        for (size_t i = 0; i < in.size(); ++i)
        {
            listen (tones, 1);
            out[i] = carve.process (0, in[i]);
        }
        return rmsDb (out, second / 8) - rmsDb (in, second / 8);
    }

    Carve carve;
    juce::int64 position = 0;
};
} // namespace

// The strongest band is cut by 7.5 dB, weaker bands in proportion, bands 18 dB down not at all.
// The two tones sit at the ends of the range, where the analysis bands do not hear each other.
TEST (Carve, CutFollowsEachBandsDistanceFromTheStrongest)
{
    struct Case
    {
        float weakerByDb;
        float expectedCutDb;
        float tolerance;
    };
    const Case cases[] = { { 0.0f, -7.5f, 0.3f }, { 9.0f, -3.75f, 0.3f }, { 18.0f, 0.0f, 0.2f }, { 24.0f, 0.0f, 0.01f } };

    for (const auto& c : cases)
    {
        Fixture f;
        f.listen ({ { 15, -6.0f }, { 0, -6.0f - c.weakerByDb } }, second / 2);
        EXPECT_NEAR (f.carve.cutDb (15), -7.5f, 0.05f) << c.weakerByDb;
        EXPECT_NEAR (f.carve.cutDb (0), c.expectedCutDb, c.tolerance) << c.weakerByDb;
        EXPECT_TRUE (f.carve.isActive());
    }
}

TEST (Carve, StrengthScalesTheCut)
{
    struct Case
    {
        float amount, strength, expectedCutDb;
    };
    for (const auto& c : { Case { 1.0f, 1.0f, -7.5f }, Case { 0.5f, 1.0f, -3.75f }, Case { 1.0f, 0.2f, -1.5f }, Case { 1.0f, 0.0f, 0.0f } })
    {
        Fixture f (c.amount);
        f.listen ({ { 8, -12.0f } }, second / 2, c.strength);
        EXPECT_NEAR (f.carve.cutDb (8), c.expectedCutDb, 0.02f) << c.amount << " x " << c.strength;
    }
}

TEST (Carve, ATrackToneAtTheStrongestBandIsCutWhileOthersPass)
{
    Fixture f;
    const std::vector<Tone> voice { { 12, -6.0f } };
    f.listen (voice, second / 2);
    EXPECT_LT (f.trackChangeDb (f.carve.centreHz (12), voice), -7.5f) << "its own bell and its neighbours'";
    EXPECT_NEAR (f.trackChangeDb (f.carve.centreHz (0), voice), 0.0f, 0.1f);
}

TEST (Carve, NoCutWithoutAHeardSidechainOrWithoutCarve)
{
    struct Case
    {
        const char* name;
        float amount, levelDb;
    };
    for (const auto& c : { Case { "carve 0 %", 0.0f, -6.0f }, Case { "sidechain below -90 dB", 1.0f, -95.0f } })
    {
        Fixture f (c.amount);
        f.listen ({ { 8, c.levelDb } }, second / 2);
        EXPECT_FALSE (f.carve.isActive()) << c.name;
        for (int b = 0; b < Carve::numBands; ++b)
            EXPECT_GT (f.carve.cutDb (b), -0.01f) << c.name << ", band " << b;
        const auto tone = sine (f.carve.centreHz (8), rate, 256, 0.5f);
        for (auto x : tone)
            ASSERT_EQ (f.carve.process (0, x), x) << c.name;
    }
}

// When the sidechain stops, the band envelopes decay, the cuts fade, the carve switches
// off and then passes the track bit for bit.
TEST (Carve, ReleasesAfterTheSidechainStops)
{
    Fixture f;
    f.listen ({ { 8, -6.0f } }, second / 2);
    ASSERT_TRUE (f.carve.isActive());

    int silentSamples = 0;
    while (f.carve.isActive() && silentSamples < 3 * second)
    {
        f.carve.analyse (0.0f, 1.0f);
        ++silentSamples;
    }
    EXPECT_FALSE (f.carve.isActive());
    EXPECT_GT (silentSamples, second / 2) << "envelopes fall over 80 ms time constants";
    EXPECT_LT (silentSamples, 2 * second);

    const auto tone = sine (f.carve.centreHz (8), rate, 256, 0.5f);
    for (auto x : tone)
        ASSERT_EQ (f.carve.process (1, x), x);
}

// The carve follows the smoothed amount, not the depth, and listens to the whole sidechain:
// at depth 0 a voice-band sidechain with a strong 10 kHz part outside the focus band still
// carves the track at 10 kHz, and leaves its low end alone.
TEST (Carve, ProcessorCarvesFromTheFullBandSidechainAtDepthZero)
{
    const int length = second;
    std::vector<float> voice (static_cast<size_t> (length));
    for (int i = 0; i < length; ++i)
    {
        const auto t = static_cast<double> (i) / rate;
        voice[static_cast<size_t> (i)] = static_cast<float> (0.1 * std::sin (juce::MathConstants<double>::twoPi * 1000.0 * t)
                                                             + 0.5 * std::sin (juce::MathConstants<double>::twoPi * 10000.0 * t));
    }

    struct Case
    {
        double trackHz;
        float atMostDb, atLeastDb;
    };
    for (const auto& c : { Case { 10000.0, -7.5f, -20.0f }, Case { 200.0, 0.05f, -0.05f } })
    {
        ProcessorHarness h;
        h.set ("depth", 0.0f);
        h.set ("carve", 100.0f);
        h.set ("thresholdAuto", 0.0f);
        h.set ("threshold", -60.0f);
        h.set ("attack", 1.0f);
        h.processor.reset();

        const auto tone = sine (c.trackHz, rate, length, 0.25f);
        const auto out = h.run ({ tone, tone }, { voice });
        const auto change = rmsDb (out[1], length / 2) - rmsDb (tone, length / 2);
        EXPECT_LE (change, c.atMostDb) << c.trackHz << " Hz";
        EXPECT_GE (change, c.atLeastDb) << c.trackHz << " Hz";
    }
}

// The processor analyses spans of samples and then carves them, each sample with the cuts of
// its own time. Whatever the spans (cut short by sub-block ends or not, crossing updates or
// not), the track must come out bit for bit as if each sample had passed the bells alone,
// through the carve switching on, gliding, switching off (states cleared) and on again.
TEST (Carve, SpansOfSamplesMatchSampleBySampleExactly)
{
    for (const int longestCall : { 1, 7, 32, 100, Carve::longestSpan })
    {
        Fixture single, spans;
        const int length = 5 * second / 2;
        const auto track = noise (length, 0.3f, 4);
        const auto other = noise (length, 0.3f, 5);
        std::vector<float> voice (static_cast<size_t> (length));
        for (int i = 0; i < length; ++i)
        {
            // Two bursts of a three-tone voice with a pause long enough to release the carve.
            const auto t = static_cast<double> (i) / rate;
            const auto on = t < 0.5 || t > 1.9;
            float x = 0.0f;
            for (const auto band : { 3, 8, 13 })
                x += 0.2f * static_cast<float> (std::sin (juce::MathConstants<double>::twoPi * single.carve.centreHz (band) * t));
            voice[static_cast<size_t> (i)] = on ? x : 0.0f;
        }

        std::vector<float> expected[2] { track, other }, actual[2] { track, other };
        bool wasActive = false, wasReleased = false;
        for (size_t i = 0; i < static_cast<size_t> (length); ++i)
        {
            single.carve.analyse (voice[i], 1.0f);
            for (int ch = 0; ch < 2; ++ch)
                expected[ch][i] = single.carve.process (ch, expected[ch][i]);
            wasActive = wasActive || single.carve.isActive();
            wasReleased = wasReleased || (wasActive && ! single.carve.isActive());
        }
        ASSERT_TRUE (wasActive && wasReleased && single.carve.isActive()) << "the voice must switch the carve on, off and on";

        const std::vector<float> amounts (static_cast<size_t> (Carve::longestSpan), 1.0f);
        for (int begin = 0, call = 0; begin < length; ++call)
        {
            const auto n = juce::jmin (length - begin, 1 + (call * 13) % longestCall);
            spans.carve.analyse (voice.data() + begin, amounts.data(), n);
            std::array<float*, 2> span { actual[0].data() + begin, actual[1].data() + begin };
            spans.carve.process (span.data(), 2, n);
            begin += n;
        }

        for (int ch = 0; ch < 2; ++ch)
            for (size_t i = 0; i < static_cast<size_t> (length); ++i)
                ASSERT_EQ (actual[ch][i], expected[ch][i]) << "calls up to " << longestCall << ", channel " << ch << ", sample " << i;
    }
}
