#include "dsp/WideBuild.h"
#include "reverb/EarlySoftKernels.h"
#include "reverb/HaloEarlyResponse.h"
#include "reverb/ReverbMeasure.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

namespace
{
using Kernel = EarlySoftKernels::Kernel;

double dot (const Kernel& a, const Kernel& b, int lag = 0)
{
    double sum = 0.0;
    for (size_t i = 0; i + static_cast<size_t> (lag) < a.size(); ++i)
        sum += static_cast<double> (a[i]) * b[i + static_cast<size_t> (lag)];
    return sum;
}

const Kernel& kernel (int sizeClass, int channel)
{
    return EarlySoftKernels::data[static_cast<size_t> (sizeClass)][static_cast<size_t> (channel)];
}
} // namespace

TEST (EarlySoftKernels, OpeningTapsAsTuned)
{
    struct Case
    {
        int sizeClass, channel;
        std::array<float, 4> opening;
    };
    const Case cases[] = {
        { 0, 0, { 2.84226f, -2.93506f, -0.29667f, 1.39072f } },
        { 0, 1, { 2.3898f, -0.04668f, 0.63184f, -1.99272f } },
        { 1, 0, { 1.15006f, 0.3175f, 1.74003f, 0.84345f } },
        { 2, 0, { 2.33165f, 0.45416f, 1.51522f, 1.27945f } },
    };
    for (const auto& c : cases)
        for (size_t k = 0; k < 4; ++k)
            EXPECT_EQ (kernel (c.sizeClass, c.channel)[k], c.opening[k]) << c.sizeClass << "/" << c.channel << " tap " << k;
}

// Noise-like: energy in range, no strong correlation with itself at short lags (a smooth
// or tonal kernel would show 0.5 and more) and the two channels unlike each other.
TEST (EarlySoftKernels, NoiseLikeAndDifferentPerChannel)
{
    for (int sizeClass = 0; sizeClass < 3; ++sizeClass)
    {
        for (int channel = 0; channel < 2; ++channel)
        {
            const auto& k = kernel (sizeClass, channel);
            const auto energy = dot (k, k);
            EXPECT_GE (energy, 34.0) << sizeClass << "/" << channel;
            EXPECT_LE (energy, 61.0) << sizeClass << "/" << channel;

            double sumAbs = 0.0;
            for (int lag = 1; lag <= 16; ++lag)
            {
                const auto r = dot (k, k, lag) / energy;
                EXPECT_LT (std::abs (r), 0.35) << sizeClass << "/" << channel << " lag " << lag;
                sumAbs += std::abs (r);
            }
            EXPECT_LT (sumAbs / 16.0, 0.15) << sizeClass << "/" << channel;

            for (int tap = 0; tap < EarlySoftKernels::length; ++tap)
                ASSERT_TRUE (std::isfinite (k[static_cast<size_t> (tap)]));
        }
        const auto& left = kernel (sizeClass, 0);
        const auto& right = kernel (sizeClass, 1);
        EXPECT_LT (std::abs (dot (left, right)) / std::sqrt (dot (left, left) * dot (right, right)), 0.5) << sizeClass;
    }
}

// Halo's copy of a room response: wider, softer at the top, the same energy.
TEST (HaloEarlyResponse, WidensSoftensAndKeepsEnergy)
{
    auto sideToMid = [] (const juce::AudioBuffer<float>& b) {
        double mid = 0.0, side = 0.0;
        for (int i = 0; i < b.getNumSamples(); ++i)
        {
            const auto m = 0.5 * (b.getSample (0, i) + b.getSample (1, i));
            const auto s = 0.5 * (b.getSample (0, i) - b.getSample (1, i));
            mid += m * m;
            side += s * s;
        }
        return side / mid;
    };
    // Share of energy in the first difference: a rough high-frequency measure.
    auto brightness = [] (const juce::AudioBuffer<float>& b) {
        double diff = 0.0;
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 1; i < b.getNumSamples(); ++i)
                diff += std::pow (b.getSample (ch, i) - b.getSample (ch, i - 1), 2.0);
        return diff / HaloEarlyResponse::energy (b);
    };

    for (int sizeClass = 0; sizeClass < 3; ++sizeClass)
    {
        const auto original = ReverbMeasure::syntheticRoomResponse (sizeClass);
        auto shaped = original;
        HaloEarlyResponse::shape (shaped, ReverbMeasure::rate, sizeClass);

        EXPECT_NEAR (HaloEarlyResponse::energy (shaped), HaloEarlyResponse::energy (original), 1.0e-4 * HaloEarlyResponse::energy (original));
        EXPECT_GT (sideToMid (shaped), 1.5 * sideToMid (original)) << sizeClass;
        EXPECT_LT (brightness (shaped), 0.5 * brightness (original)) << sizeClass;
    }

    juce::AudioBuffer<float> mono (1, 100);
    mono.clear();
    mono.setSample (0, 3, 1.0f);
    auto untouched = mono;
    HaloEarlyResponse::shape (untouched, ReverbMeasure::rate, 0);
    EXPECT_EQ (untouched.getSample (0, 3), 1.0f);
}

// The shaping is pinned to the bit, in the AVX2 build and in the one any x86-64 runs (the
// hashes were taken from the tap-by-tap softening). Shaped responses are kept per process and
// input, so each build shapes inputs of its own: the room, and the room turned upside down.
TEST (HaloEarlyResponse, ShapingGivesTheRecordedBitsInEveryBuild)
{
    struct Case
    {
        int sizeClass;
        double rate;
        std::uint64_t asIs, upsideDown;
    };
    const Case cases[] = {
        { 0, 48000.0, 0x58b8acc75b9fc518ull, 0xf8edadf8eaa62a18ull },
        { 1, 48000.0, 0x58972e84a2101164ull, 0xe1a1cd96a05c5f64ull },
        { 2, 48000.0, 0x78adbf41c217c1bdull, 0x2af482f0df9afdbdull },
        { 2, 44100.0, 0x36ad69667d9f2040ull, 0x8e75d6a9e1503840ull },
    };

    for (const bool wide : { true, false })
    {
        WideBuild::setEnabled (wide);
        for (const auto& c : cases)
        {
            auto room = ReverbMeasure::syntheticRoomResponse (c.sizeClass);
            if (! wide)
                room.applyGain (-1.0f);
            HaloEarlyResponse::shape (room, c.rate, c.sizeClass);
            EXPECT_EQ (ReverbMeasure::bitsHash (room), wide ? c.asIs : c.upsideDown) << c.sizeClass << " at " << c.rate << (wide ? " wide" : " baseline");
        }
    }
    WideBuild::setEnabled (true);
}
