/*
 * Builds the fixed audio that the whole-processor benchmarks play: a synthetic voice made from a
 * pulse train shaped by moving formants, and a stereo bed of two sines plus uniform noise.
 * benchMaterial calls voiceLike once and copies its output to every channel from 2 up, and those
 * channels exist only with a sidechain. Both random generators use fixed seeds, so the same length
 * always yields the same samples.
 */
#include "BenchMaterial.h"

#include <array>
#include <cmath>
#include <random>
#include <vector>

namespace
{
constexpr double rate = 48000.0;
constexpr double twoPi = juce::MathConstants<double>::twoPi;

// A glottal pulse train (gliding around 130 Hz) through three formants that move from
// syllable to syllable, four syllables a second, with a breath pause after every fifth, and a
// little breath noise.
std::vector<float> voiceLike (int length)
{
    constexpr std::array<std::array<double, 3>, 5> vowels { {
        { 730.0, 1090.0, 2440.0 }, { 270.0, 2290.0, 3010.0 }, { 530.0, 1840.0, 2480.0 }, { 570.0, 840.0, 2410.0 }, { 300.0, 870.0, 2240.0 },
    } };
    std::mt19937 gen (11);
    std::normal_distribution<float> breath (0.0f, 1.0f);
    std::vector<float> voice (static_cast<size_t> (length));
    double phase = 0.0;
    for (int i = 0; i < length; ++i)
    {
        const auto t = i / rate;
        const auto syllable = static_cast<int> (t * 4.0);
        const auto within = t * 4.0 - syllable;
        // Every sixth syllable index is silent: at t = 1.3 s the syllable is 5, 5 % 6 == 5, so
        // both the envelope and the breath noise are zero.
        const auto pause = syllable % 6 == 5;
        const auto envelope = pause ? 0.0 : std::pow (std::sin (juce::MathConstants<double>::pi * within), 0.6);
        // The formant set cycles every five syllables while pauses cycle every six, so the order
        // drifts: syllable 6 takes set 1.
        const auto& formants = vowels[static_cast<size_t> (syllable % 5)];

        const auto f0 = 130.0 + 18.0 * std::sin (twoPi * 0.7 * t) + 10.0 * within;
        // The phase is accumulated sample by sample so the gliding pitch stays continuous instead
        // of jumping as f0 changes.
        phase += twoPi * f0 / rate;
        double sum = 0.0;
        // Harmonics stop below 5 kHz: at f0 = 130 Hz that is k = 1 to 38.
        for (int k = 1; k * f0 < 5000.0; ++k)
        {
            double weight = 0.0;
            for (const auto formant : formants)
            {
                // The distance is measured in units of 12 % of the formant: for 730 Hz, a harmonic
                // at 817.6 Hz gives distance 1 and adds 0.5 to the weight.
                const auto distance = (k * f0 - formant) / (0.12 * formant);
                weight += 1.0 / (1.0 + distance * distance);
            }
            sum += weight * std::sin (k * phase) / std::sqrt (static_cast<double> (k));
        }
        voice[static_cast<size_t> (i)] = static_cast<float> (envelope * (0.12 * sum)) + (pause ? 0.0f : 0.004f * breath (gen));
    }
    return voice;
}
} // namespace

juce::AudioBuffer<float> benchMaterial (int length, bool withSidechain)
{
    std::mt19937 gen (3);
    std::uniform_real_distribution<float> dist (-1.0f, 1.0f);
    juce::AudioBuffer<float> material (withSidechain ? 4 : 2, length);
    const auto voice = voiceLike (length);
    for (int i = 0; i < length; ++i)
    {
        const auto t = i / rate;
        material.setSample (0, i, 0.3f * static_cast<float> (std::sin (twoPi * 220.0 * t)) + 0.05f * dist (gen));
        material.setSample (1, i, 0.3f * static_cast<float> (std::sin (twoPi * 330.0 * t)) + 0.05f * dist (gen));
        for (int ch = 2; ch < material.getNumChannels(); ++ch)
            material.setSample (ch, i, voice[static_cast<size_t> (i)]);
    }
    return material;
}
