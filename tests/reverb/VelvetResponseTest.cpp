#include "dsp/WideBuild.h"
#include "reverb/ReverbCharDetail.h"
#include "reverb/ReverbMeasure.h"
#include "reverb/VelvetCharacter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdint>
#include <cstring>
#include <vector>

namespace
{
constexpr double rate = 48000.0;
constexpr float defaultDampingHz = 6500.0f;

int samplesAt (double seconds) { return static_cast<int> (seconds * rate); }

double energy (const juce::AudioBuffer<float>& b, int from, int to)
{
    double sum = 0.0;

    for (int ch = 0; ch < b.getNumChannels(); ++ch)
        for (int n = std::max (0, from); n < std::min (to, b.getNumSamples()); ++n)
            sum += static_cast<double> (b.getSample (ch, n)) * b.getSample (ch, n);

    return sum;
}

// Schroeder backward integration over the channels given, straight-line fit from -5 to
// -35 dB, extrapolated to 60 dB.
double schroederRt60 (const std::vector<std::vector<double>>& channels)
{
    const auto length = channels.front().size();
    std::vector<double> remaining (length + 1, 0.0);

    for (size_t n = length; n-- > 0;)
    {
        remaining[n] = remaining[n + 1];

        for (const auto& ch : channels)
            remaining[n] += ch[n] * ch[n];
    }

    double sx = 0.0, sy = 0.0, sxx = 0.0, sxy = 0.0, count = 0.0;

    for (size_t n = 0; n < length; ++n)
    {
        const auto db = 10.0 * std::log10 (remaining[n] / remaining[0]);

        if (db > -5.0 || db < -35.0)
            continue;

        const auto t = static_cast<double> (n) / rate;
        sx += t;
        sy += db;
        sxx += t * t;
        sxy += t * db;
        count += 1.0;
    }

    const auto slope = (count * sxy - sx * sy) / (count * sxx - sx * sx);
    return -60.0 / slope;
}

std::vector<std::vector<double>> asDoubles (const juce::AudioBuffer<float>& b)
{
    std::vector<std::vector<double>> channels;

    for (int ch = 0; ch < b.getNumChannels(); ++ch)
        channels.emplace_back (b.getReadPointer (ch), b.getReadPointer (ch) + b.getNumSamples());

    return channels;
}

// Table times, written out here so a slip in the source table shows.
double expectedDecaySeconds (int sizeClass, double size)
{
    const double atSize0[] = { 0.3, 0.6, 1.2 };
    const double atSize1[] = { 1.0, 2.0, 4.0 };
    const double multiplier[] = { 0.799, 0.846, 0.798 };
    const auto c = static_cast<size_t> (sizeClass);
    return atSize0[c] * std::pow (atSize1[c] / atSize0[c], size) * multiplier[c];
}

const double onsetMs[] = { 12.0, 15.0, 20.0 };
} // namespace

TEST (VelvetResponse, SameRequestAlwaysGivesTheSameResponse)
{
    VelvetCharacter first, second;

    for (int sizeClass = 0; sizeClass < 3; ++sizeClass)
    {
        const auto a = first.build (sizeClass, 0.3f, defaultDampingHz);
        const auto b = second.build (sizeClass, 0.3f, defaultDampingHz);
        EXPECT_TRUE (ReverbMeasure::identical (a, b)) << sizeClass;
        ASSERT_EQ (a.getNumChannels(), 2);

        const auto t = expectedDecaySeconds (sizeClass, 0.3);
        EXPECT_NEAR (a.getNumSamples(), std::floor ((1.6 * t + onsetMs[sizeClass] / 1000.0 + 0.1) * rate), 1.0) << sizeClass;

        // Each channel has its own noise, or the reverb would sound mono.
        EXPECT_NE (std::memcmp (a.getReadPointer (0), a.getReadPointer (1), sizeof (float) * 4800), 0) << sizeClass;
    }
}

TEST (VelvetResponse, TailIsSilentBeforeTheOnsetAndAtFullLevel25msLater)
{
    VelvetCharacter velvet;

    for (int sizeClass = 0; sizeClass < 3; ++sizeClass)
    {
        // A slow decay with no damping: across the windows compared the level falls only by
        // the known amount removed below, and what remains is the onset ramp (and noise).
        const auto r = velvet.build (sizeClass, 1.0f, 1.0e6f);
        const auto fallPerWindow = std::pow (10.0, -6.0 * 0.025 / expectedDecaySeconds (sizeClass, 1.0));
        const auto onset = samplesAt (onsetMs[sizeClass] / 1000.0);
        const auto window = samplesAt (0.025);

        EXPECT_EQ (energy (r, 0, onset + 1), 0.0) << sizeClass;

        const auto rising = energy (r, onset, onset + window) * fallPerWindow;
        const auto full = energy (r, onset + window, onset + 2 * window);
        const auto next = energy (r, onset + 2 * window, onset + 3 * window) / fallPerWindow;

        // A w² ramp over 25 ms keeps a fifth of the energy in its window.
        EXPECT_GT (rising / full, 0.1) << sizeClass;
        EXPECT_LT (rising / full, 0.3) << sizeClass;
        EXPECT_GT (next / full, 0.75) << sizeClass;
        EXPECT_LT (next / full, 1.4) << sizeClass;
    }
}

TEST (VelvetResponse, EarlyPartComesFromAUsableRoomCopyOnly)
{
    constexpr int sizeClass = 1;
    const auto tailAlone = VelvetCharacter().build (sizeClass, 0.5f, defaultDampingHz);

    struct Case
    {
        const char* name;
        int channels, samples;
        double rate;
        bool usable;
    };

    const Case cases[] = {
        { "stereo, 48 kHz", 2, 480, 48000.0, true },
        { "stereo, 47999.2 Hz", 2, 480, 47999.2, true },
        { "stereo, 48001.5 Hz", 2, 480, 48001.5, false },
        { "stereo, 44.1 kHz", 2, 480, 44100.0, false },
        { "mono, 48 kHz", 1, 480, 48000.0, false },
        { "empty", 2, 0, 48000.0, false },
    };

    // Chamber: early-reflection gain 0.423 times make-up gain 1.88.
    const auto earlyGain = 0.423 * 1.88;

    for (const auto& c : cases)
    {
        juce::AudioBuffer<float> room (c.channels, c.samples);
        room.clear();

        if (c.samples > 0)
        {
            room.setSample (0, 100, 1.0f);
            room.setSample (c.channels - 1, 200, 0.5f);
        }

        VelvetCharacter velvet;
        velvet.setRoomResponse (sizeClass, room, c.rate);
        velvet.setRoomResponse (0, juce::AudioBuffer<float> (2, 480), 48000.0); // another class: no effect
        const auto r = velvet.build (sizeClass, 0.5f, defaultDampingHz);

        if (! c.usable)
        {
            EXPECT_TRUE (ReverbMeasure::identical (r, tailAlone)) << c.name;
            continue;
        }

        ASSERT_EQ (r.getNumSamples(), tailAlone.getNumSamples());
        const int firstReflection[] = { 100, 200 };
        const double reflectionSize[] = { 1.0, 0.5 };

        for (int ch = 0; ch < 2; ++ch)
        {
            double before = 0.0, sum = 0.0;

            for (int n = 0; n < r.getNumSamples(); ++n)
            {
                const auto added = static_cast<double> (r.getSample (ch, n)) - tailAlone.getSample (ch, n);
                (n < firstReflection[ch] ? before : sum) += added;
            }

            const auto atReflection = r.getSample (ch, firstReflection[ch]) - tailAlone.getSample (ch, firstReflection[ch]);
            EXPECT_EQ (before, 0.0) << c.name;
            EXPECT_NEAR (sum, earlyGain * reflectionSize[ch], 1.0e-3) << c.name << " channel " << ch;
            // Low-passed: the click is spread over a few samples rather than kept whole.
            EXPECT_GT (atReflection, 0.2 * earlyGain * reflectionSize[ch]) << c.name;
            EXPECT_LT (atReflection, 0.6 * earlyGain * reflectionSize[ch]) << c.name;
        }
    }
}

TEST (VelvetResponse, BandpassIsZeroPhaseThirdOrderButterworthAppliedTwice)
{
    const auto centre = 1000.0;
    const auto low = centre / std::sqrt (2.0);
    const auto high = centre * std::sqrt (2.0);

    std::vector<double> x (1 << 15, 0.0);
    const auto middle = x.size() / 2;
    x[middle] = 1.0;
    VelvetCharacter::bandpassZeroPhase (x, low, high);

    for (size_t k = 1; k < middle; ++k)
        ASSERT_NEAR (x[middle + k], x[middle - k], 1.0e-12) << k;

    const auto warped = [] (double hz) { return std::tan (juce::MathConstants<double>::pi * hz / rate); };

    // Magnitude of a bilinear third-order Butterworth high-pass and low-pass, each passed
    // forwards and backwards (so squared).
    const auto expectedGain = [&] (double hz)
    {
        const auto h = std::pow (warped (hz) / warped (low), 6.0);
        const auto l = std::pow (warped (hz) / warped (high), 6.0);
        return h / (1.0 + h) / (1.0 + l);
    };

    for (const auto f : { centre, centre / 2.0, centre * 2.0, centre / 4.0 })
    {
        std::complex<double> response;

        for (size_t n = 0; n < x.size(); ++n)
            response += x[n] * std::polar (1.0, -2.0 * juce::MathConstants<double>::pi * f * (static_cast<double> (n) - static_cast<double> (middle)) / rate);

        EXPECT_NEAR (response.real(), expectedGain (f), 1.0e-6 * expectedGain (centre)) << f;
        EXPECT_NEAR (response.imag(), 0.0, 1.0e-9) << f;
    }

    // For the record: an octave band keeps about -2 dB at its centre (its neighbours make up the rest) and loses about 19 dB an
    // octave out.
    EXPECT_NEAR (juce::Decibels::gainToDecibels (expectedGain (centre)), -2.0, 0.1);
    EXPECT_NEAR (juce::Decibels::gainToDecibels (expectedGain (centre / 2.0)), -19.0, 0.5);
}

// The tail is nine bands with decays of their own, so a broadband decay time is a mix. With
// damping far above the audio band every band from 250 Hz up decays at the table time,
// and the two low bands (1.1 times longer) hold under 1 % of the energy, so the broadband
// time is the table time itself. A wrong row or multiplier moves it by 6 % or more.
TEST (VelvetResponse, BroadbandDecayMatchesTheTableTimeOfEachSizeClass)
{
    VelvetCharacter velvet;

    for (int sizeClass = 0; sizeClass < 3; ++sizeClass)
        for (const auto size : { 0.0f, 1.0f })
        {
            const auto expected = expectedDecaySeconds (sizeClass, size);
            const auto measured = schroederRt60 (asDoubles (velvet.build (sizeClass, size, 1.0e6f)));
            EXPECT_NEAR (measured / expected, 1.0, 0.03) << "class " << sizeClass << " size " << size;
        }

}

// The 8 kHz octave rings for 1 / (1.8 (8000 / D)² + 1) of the table time, D being the
// damping frequency times the class's scale. Its slower neighbour leaks in a little, so the
// measured figure runs a few per cent long.
TEST (VelvetResponse, DampingShortensTheHighOctaves)
{
    VelvetCharacter velvet;
    const double dampingScale[] = { 0.9, 1.0, 1.0 };

    for (int sizeClass = 0; sizeClass < 3; ++sizeClass)
    {
        auto channels = asDoubles (velvet.build (sizeClass, 1.0f, 20000.0f));

        for (auto& ch : channels)
            VelvetCharacter::bandpassZeroPhase (ch, 8000.0 / std::sqrt (2.0), 8000.0 * std::sqrt (2.0));

        const auto ratio = 8000.0 / (20000.0 * dampingScale[sizeClass]);
        const auto relativeDecay = 1.0 / (1.8 * ratio * ratio + 1.0);
        EXPECT_NEAR (schroederRt60 (channels) / expectedDecaySeconds (sizeClass, 1.0), relativeDecay, 0.06) << sizeClass;
    }
}

// The lowest two octaves ring 1.1 times the table time whatever the damping. One band-limited
// noise realisation gives a decay time only to about +-7 %, so the figure is averaged over
// the size classes and three sizes; 1.0 (no low-band lift) would land near 0.98.
TEST (VelvetResponse, LowOctavesDecayTenPercentSlower)
{
    VelvetCharacter velvet;
    double sum = 0.0;
    int count = 0;

    for (int sizeClass = 0; sizeClass < 3; ++sizeClass)
        for (const auto size : { 0.0f, 0.5f, 1.0f })
        {
            auto channels = asDoubles (velvet.build (sizeClass, size, defaultDampingHz));

            for (auto& ch : channels)
                VelvetCharacter::bandpassZeroPhase (ch, 44.0, 177.0);

            sum += schroederRt60 (channels) / expectedDecaySeconds (sizeClass, size);
            ++count;
        }

    const auto mean = sum / count;
    EXPECT_GT (mean, 1.04);
    EXPECT_LT (mean, 1.14);
}

// The synthesis is pinned to the bit: a faster form of it must give exactly these responses
// in the AVX2 build and in the one any x86-64 runs (the hashes were taken from the band-by-band
// synthesis; they rest on the C library's exp, log and tan as the renders do).
TEST (VelvetResponse, SynthesisGivesTheRecordedBitsInEveryBuild)
{
    struct Case
    {
        int sizeClass;
        float size, dampingHz;
        std::uint64_t hash;
    };
    const Case cases[] = {
        { 0, 0.45f, 6500.0f, 0x8be3eab67b7cbc36ull },
        { 1, 0.0f, 1200.0f, 0xd330fb94e916e891ull },
        { 2, 1.0f, 6500.0f, 0xd972dead141f8ffaull },
        { 2, 0.3f, 15000.0f, 0xbdc749d7a346c71aull },
    };
    VelvetCharacter velvet;
    for (int sizeClass = 0; sizeClass < 3; ++sizeClass)
        velvet.setRoomResponse (sizeClass, ReverbMeasure::syntheticRoomResponse (sizeClass), rate);

    for (const bool wide : { true, false })
    {
        WideBuild::setEnabled (wide);
        for (const auto& c : cases)
        {
            const auto h = ReverbMeasure::bitsHash (velvet.build (c.sizeClass, c.size, c.dampingHz));
            EXPECT_EQ (h, c.hash) << c.sizeClass << " " << c.size << " " << c.dampingHz << (wide ? " wide" : " baseline");
        }
    }
    WideBuild::setEnabled (true);
}
