// The per-sample level arithmetic uses the natural log and exp instead of log10 and pow. Here
// it is held to the definitions within float rounding: at most a unit in the last place from
// the exact value rounded to float (juce::Decibels itself is up to three units off).

#include "dsp/LevelMath.h"
#include "dsp/WideBuild.h"
#include "engine/DistanceGain.h"

#include <gtest/gtest.h>
#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>

// Eight lanes in the AVX2 build, inlined into one function: see dsp/Octets.h.
#pragma GCC diagnostic ignored "-Wpsabi"

namespace
{
// Distance in units of the last place between two floats of the same sign.
long ulpsApart (float a, float b)
{
    if (a == b)
        return 0;
    int32_t ia = 0, ib = 0;
    std::memcpy (&ia, &a, sizeof (a));
    std::memcpy (&ib, &b, sizeof (b));
    return std::labs (static_cast<long> (ia) - static_cast<long> (ib));
}
} // namespace

TEST (LevelMath, MatchesTheDecibelDefinitionsWithinRounding)
{
    long worstLevel = 0, worstGain = 0, worstRatio = 0;
    for (float gain = 1.0e-7f; gain < 100.0f; gain *= 1.00037f)
    {
        const auto exactLevel = 20.0 * std::log10 (static_cast<double> (gain));
        worstLevel = std::max (worstLevel, ulpsApart (LevelMath::gainToDb (gain, -200.0f), static_cast<float> (exactLevel)));
        worstRatio = std::max (worstRatio, ulpsApart (LevelMath::powerRatioToDb (gain), static_cast<float> (0.5 * exactLevel)));
    }
    for (float db = -100.0f; db < 24.0f; db += 0.00731f)
        worstGain = std::max (worstGain, ulpsApart (LevelMath::dbToGain (db), static_cast<float> (std::pow (10.0, db / 20.0))));

    EXPECT_LE (worstLevel, 1);
    EXPECT_LE (worstRatio, 1);
    EXPECT_LE (worstGain, 1);

    EXPECT_EQ (LevelMath::gainToDb (0.0f, -120.0f), -120.0f);
    EXPECT_EQ (LevelMath::gainToDb (1.0e-9f, -120.0f), -120.0f);
    EXPECT_EQ (LevelMath::gainToDb (1.0f, -120.0f), 0.0f);
    EXPECT_EQ (LevelMath::dbToGain (0.0f), 1.0f);
    EXPECT_EQ (LevelMath::dbToGain (-100.0f, -100.0f), 0.0f);
}

// Calls of a sample or two take the level arithmetic one value at a time, longer ones four at a
// time (eight in the AVX2 build): every form must give the same bits for every float, or a host's
// call size or the processor would be heard. Every 2039th bit pattern of the whole float range
// (negative, zero, subnormal, infinite and not-a-number included), through each conversion and
// the bells' exponential.
namespace
{
constexpr double bellScale = 2.302585092994045684;

// The conversions on eight lanes, built for AVX2 as the processor's level arithmetic is: the
// body is inlined into the AVX2 function, as in the processor (Clang refuses a call that passes
// eight lanes from an AVX2 function to one built without it).
template <typename = void>
[[gnu::always_inline]] inline void convertEightBody (int conversion, const float* in, float* out) noexcept
{
    Octet x, y;
    std::memcpy (&x, in, sizeof (x));
    switch (conversion)
    {
        case 0: y = LevelMath::gainToDb (x, -120.0f); break;
        case 1: y = LevelMath::powerRatioToDb (x); break;
        case 2: y = LevelMath::dbToGain (x); break;
        case 3: y = LevelMath::dbToGain (x, -100.0f); break;
        default: y = LogExp::expScaled (x, bellScale); break;
    }
    std::memcpy (out, &y, sizeof (y));
}

NADREL_WIDE_TARGET void convertEight (int conversion, const float* in, float* out) noexcept
{
    convertEightBody (conversion, in, out);
}
} // namespace

TEST (LevelMath, OneValueGivesTheSameBitsAsFourOrEightLanes)
{
    auto same = [] (float a, float b) { return std::memcmp (&a, &b, sizeof (a)) == 0 || (std::isnan (a) && std::isnan (b)); };
    struct Conversion
    {
        const char* name;
        float (*one) (float);
        LevelMath::Floats (*four) (LevelMath::Floats);
    };
    const Conversion conversions[] {
        { "gainToDb", [] (float x) { return LevelMath::gainToDb (x, -120.0f); }, [] (LevelMath::Floats x) { return LevelMath::gainToDb (x, -120.0f); } },
        { "powerRatioToDb", [] (float x) { return LevelMath::powerRatioToDb (x); }, [] (LevelMath::Floats x) { return LevelMath::powerRatioToDb (x); } },
        { "dbToGain", [] (float x) { return LevelMath::dbToGain (x); }, [] (LevelMath::Floats x) { return LevelMath::dbToGain (x); } },
        { "dbToGain above -100", [] (float x) { return LevelMath::dbToGain (x, -100.0f); },
          [] (LevelMath::Floats x) { return LevelMath::dbToGain (x, -100.0f); } },
        { "bell gain", [] (float x) { return LogExp::expScaled (x, bellScale); }, [] (LevelMath::Floats x) { return LogExp::expScaled (x, bellScale); } },
    };
    const auto eightLanes = WideBuild::enabled(); // on a processor with AVX2
    for (int c = 0; c < 5; ++c)
    {
        const auto& conversion = conversions[c];
        long differingFour = 0, differingEight = 0;
        for (uint64_t bits = 0; bits <= 0xffffffffu; bits += 8 * 2039)
        {
            float values[8], eight[8];
            for (uint32_t k = 0; k < 8; ++k)
            {
                const auto pattern = static_cast<uint32_t> (bits + k * 2039);
                std::memcpy (&values[k], &pattern, sizeof (float));
            }
            if (eightLanes)
                convertEight (c, values, eight);
            for (int half = 0; half < 2; ++half)
            {
                LevelMath::Floats four;
                std::memcpy (&four, values + 4 * half, sizeof (four));
                const auto lanes = conversion.four (four);
                for (int k = 0; k < 4; ++k)
                {
                    const auto one = conversion.one (four[k]);
                    differingFour += same (one, lanes[k]) ? 0 : 1;
                    differingEight += ! eightLanes || same (one, eight[4 * half + k]) ? 0 : 1;
                }
            }
        }
        EXPECT_EQ (differingFour, 0) << conversion.name;
        EXPECT_EQ (differingEight, 0) << conversion.name << ", eight lanes";
    }
}

// DistanceGain skips the presence logarithm for tracks clearly inside or outside the -66 to
// -54 dB range and takes the attack from one logarithm of the envelopes' ratio. Against the
// formulas as written, with juce::Decibels, over a second of a track with attacks, pauses and
// fades through every range: the same gains and readings within rounding.
TEST (LevelMath, DistanceGainMatchesItsFormulas)
{
    constexpr float fs = 48000.0f;
    DistanceGain distance;
    distance.prepare (fs);
    distance.reset();

    EnvelopeFollower fast, slow, presence;
    fast.setTimes (0.0005f, 0.060f, fs);
    slow.setTimes (0.020f, 0.060f, fs);
    presence.setTimes (0.001f, 0.300f, fs);

    std::mt19937 gen (12);
    std::uniform_real_distribution<float> unit (0.0f, 1.0f);
    float worstGain = 0.0f, worstVisible = 0.0f;
    for (int i = 0; i < 48000; ++i)
    {
        // A level sweeping from -110 to 0 dB and back, with a 5 ms burst every 50 ms.
        const auto sweep = -110.0f + 110.0f * std::abs (std::sin (static_cast<float> (i) / 9000.0f));
        const auto burst = (i % 2400) < 240 ? 12.0f : 0.0f;
        const auto peak = juce::Decibels::decibelsToGain (juce::jmin (0.0f, sweep + burst)) * (0.5f + 0.5f * unit (gen));
        const auto d = 0.5f + 0.5f * std::sin (static_cast<float> (i) / 3000.0f);

        auto track = peak;
        float* channels[] { &track };
        const auto visible = distance.process (channels, 1, &d, 1);
        const auto p = presence.process (peak), f = fast.process (peak), s = slow.process (peak);

        const auto presenceDb = juce::Decibels::gainToDecibels (p, -120.0f) + 66.0f;
        const auto expectedVisible = juce::jlimit (0.0f, 1.0f, presenceDb / 12.0f) * d;
        const auto fastDb = juce::Decibels::gainToDecibels (f + 1.0e-9f, -100.0f);
        const auto slowDb = juce::Decibels::gainToDecibels (s + 1.0e-9f, -100.0f);
        const auto attack = fastDb - slowDb < 0.0f ? 0.0f : juce::jmin (fastDb - slowDb, 12.0f) / 12.0f;
        const auto expectedHigh = juce::Decibels::decibelsToGain (-9.0f * d, -100.0f);
        const auto expectedOverall = juce::Decibels::decibelsToGain (-4.0f * d - 6.0f * d * attack, -100.0f);

        worstVisible = std::max (worstVisible, std::abs (visible - expectedVisible));
        worstGain = std::max (worstGain, std::abs (distance.gains().overall - expectedOverall) / expectedOverall);
        worstGain = std::max (worstGain, std::abs (distance.gains().highBand - expectedHigh) / expectedHigh);
    }
    EXPECT_LT (worstVisible, 1.0e-5f);
    EXPECT_LT (worstGain, 1.0e-6f);
}
