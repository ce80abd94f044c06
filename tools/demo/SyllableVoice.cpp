#include "SyllableVoice.h"

#include <array>
#include <cmath>
#include <cstdint>

namespace SyllableVoice
{
namespace
{
    struct Formants
    {
        double f1, f2, f3;
    };

    // a, o, e, i, u as an adult voice shapes them
    constexpr std::array<Formants, 5> vowels { { { 730, 1090, 2440 }, { 570, 840, 2410 }, { 530, 1840, 2480 },
                                                 { 270, 2290, 3010 }, { 300, 870, 2240 } } };

    struct Phrase
    {
        double start;     // seconds into the loop
        int syllables;
        double firstPitch; // Hz; the pitch falls by a fifth of this over the phrase
    };

    // A long pause from the loop's end into its first second, a shorter one between the phrases.
    constexpr std::array<Phrase, 2> phrases { { { 1.0, 11, 150.0 }, { 5.5, 9, 135.0 } } };

    // Cycled through, so the syllables do not fall into one rhythm.
    constexpr std::array<double, 7> syllableSeconds { 0.18, 0.24, 0.14, 0.30, 0.20, 0.16, 0.26 };
    constexpr std::array<double, 5> gapSeconds { 0.06, 0.09, 0.05, 0.12, 0.07 };

    constexpr double attackSeconds = 0.02;
    constexpr double releaseSeconds = 0.05;
    constexpr double hissSeconds = 0.035;
    constexpr double highestHarmonicHz = 4000.0;

    double resonance (double f, double centre, double bandwidth)
    {
        const auto x = (f - centre) / bandwidth;
        return 1.0 / (1.0 + x * x);
    }

    double formantGain (double f, const Formants& v)
    {
        return resonance (f, v.f1, 90.0) + 0.5 * resonance (f, v.f2, 110.0) + 0.25 * resonance (f, v.f3, 170.0);
    }

    // Rises over the attack, falls over the release, one in between.
    double envelope (double t, double length)
    {
        const auto rise = std::min (1.0, t / attackSeconds);
        const auto fall = std::min (1.0, (length - t) / releaseSeconds);
        const auto shape = [] (double x) { return 0.5 - 0.5 * std::cos (juce::MathConstants<double>::pi * std::max (0.0, x)); };
        return shape (rise) * shape (fall);
    }

    struct Hiss
    {
        uint32_t state = 0x2468aceu;
        float previous = 0.0f;
        float next() // white noise through a first difference: the hiss of a consonant
        {
            state = state * 1664525u + 1013904223u;
            const auto white = static_cast<float> (state >> 8) / 8388608.0f - 1.0f;
            const auto out = white - previous;
            previous = white;
            return out;
        }
    };

    void addSyllable (float* out, int length, double sampleRate, double start, double seconds, double pitch,
                      const Formants& vowel, bool hissFirst, Hiss& hiss)
    {
        const auto first = static_cast<int> (std::llround (start * sampleRate));
        const auto count = static_cast<int> (std::llround (seconds * sampleRate));
        double phase = 0.0;
        for (int i = 0; i < count && first + i < length; ++i)
        {
            const auto t = i / sampleRate;
            // a slight rise and fall inside the syllable, as speech has
            const auto f0 = pitch * (1.0 + 0.04 * std::sin (juce::MathConstants<double>::pi * t / seconds));
            phase += juce::MathConstants<double>::twoPi * f0 / sampleRate;
            double v = 0.0;
            for (int h = 1; h * f0 < highestHarmonicHz; ++h)
                v += formantGain (h * f0, vowel) * std::sin (h * phase) / h;
            out[first + i] += static_cast<float> (envelope (t, seconds) * v);
        }

        if (! hissFirst)
            return;
        const auto hissStart = first - static_cast<int> (std::llround (hissSeconds * sampleRate));
        for (int i = std::max (0, -hissStart); hissStart + i < first && hissStart + i < length; ++i)
            out[hissStart + i] += 0.4f * hiss.next() * static_cast<float> (std::exp (-(first - hissStart - i) / (0.01 * sampleRate)));
    }
} // namespace

juce::AudioBuffer<float> make (int length, double sampleRate)
{
    juce::AudioBuffer<float> voice (1, length);
    voice.clear();
    auto* out = voice.getWritePointer (0);
    Hiss hiss;
    int syllableIndex = 0;

    for (const auto& phrase : phrases)
    {
        auto t = phrase.start;
        for (int s = 0; s < phrase.syllables; ++s, ++syllableIndex)
        {
            const auto seconds = syllableSeconds[static_cast<size_t> (syllableIndex) % syllableSeconds.size()];
            const auto progress = static_cast<double> (s) / phrase.syllables;
            const auto stressed = s % 3 == 0;
            const auto pitch = phrase.firstPitch * (1.0 - 0.2 * progress) * (stressed ? 1.08 : 1.0);
            const auto& vowel = vowels[static_cast<size_t> (syllableIndex) % vowels.size()];
            addSyllable (out, length, sampleRate, t, seconds, pitch, vowel, syllableIndex % 2 == 0, hiss);
            t += seconds + gapSeconds[static_cast<size_t> (syllableIndex) % gapSeconds.size()];
        }
    }

    if (const auto peak = voice.getMagnitude (0, length); peak > 0.0f)
        voice.applyGain (0.5f / peak);
    return voice;
}
} // namespace SyllableVoice
