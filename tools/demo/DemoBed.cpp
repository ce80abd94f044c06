/*
 * Builds a deterministic stereo backing track on a cleared buffer: addChords sums a repeating
 * four-chord pad and addDrums adds kick, snare and hats on top, then make scales the mix so its
 * peak is 0.7. Both generators take their timing from bpm and the sample time alone. The noise
 * generator starts again from its fixed seed on each call, so the same length and sample rate
 * always give the same samples.
 */
#include "DemoBed.h"

#include <cmath>
#include <cstdint>

namespace DemoBed
{
namespace
{
    struct Noise
    {
        uint32_t state = 0x1234567u;
        // Each call advances the state once. The top 24 bits divided by 2^23 give a value in [0,
        // 2), and subtracting 1 moves it into [-1, 1).
        float next()
        {
            state = state * 1664525u + 1013904223u;
            return static_cast<float> (state >> 8) / 8388608.0f - 1.0f;
        }
    };

    // Note 69 is 440 Hz and each step of 12 doubles the frequency, so note 57 gives 220 Hz.
    double midiToHz (int note) { return 440.0 * std::pow (2.0, (note - 69) / 12.0); }

    void addChords (juce::AudioBuffer<float>& bed, double sampleRate)
    {
        // Am – F – C – G, one bar each, as soft sawtooth pads with a slight stereo detune.
        const int chords[4][3] = { { 57, 60, 64 }, { 53, 57, 60 }, { 48, 52, 55 }, { 55, 59, 62 } };
        double chordHz[4][3];
        for (int c = 0; c < 4; ++c)
            for (int n = 0; n < 3; ++n)
                chordHz[c][n] = midiToHz (chords[c][n]);
        // At 96 bpm a beat lasts 0.625 s, so a bar of four beats lasts 2.5 s and the four chords
        // repeat every 10 s.
        const auto barSeconds = 4.0 * 60.0 / bpm;
        for (int ch = 0; ch < 2; ++ch)
        {
            auto* out = bed.getWritePointer (ch);
            const auto detune = ch == 0 ? 0.998 : 1.002;
            for (int i = 0; i < bed.getNumSamples(); ++i)
            {
                const auto t = i / sampleRate;
                const auto bar = static_cast<int> (t / barSeconds);
                const auto inBar = t - bar * barSeconds;
                // Each bar fades in over 0.15 s and out over its last 0.05 s. For example, 0.075 s
                // into a bar the envelope is 0.5.
                const auto env = std::min (1.0, inBar / 0.15) * std::min (1.0, (barSeconds - inBar) / 0.05);
                double v = 0.0;
                for (double hz : chordHz[bar % 4])
                    for (int h = 1; h <= 6; ++h)
                        v += std::sin (juce::MathConstants<double>::twoPi * hz * detune * h * t) / (h * h);
                out[i] += static_cast<float> (0.06 * env * v);
            }
        }
    }

    void addDrums (juce::AudioBuffer<float>& bed, double sampleRate)
    {
        Noise noise;
        const auto beat = 60.0 / bpm;
        const auto total = bed.getNumSamples();
        float hatState = 0.0f;
        for (int i = 0; i < total; ++i)
        {
            const auto t = i / sampleRate;
            const auto beatIndex = static_cast<int> (t / beat);
            const auto inBeat = t - beatIndex * beat;
            // The time since the last half-beat restarts the hat's decay on every eighth note.
            const auto eighth = std::fmod (t, beat * 0.5);

            float kick = 0.0f, snare = 0.0f, hat = 0.0f;
            if (beatIndex % 2 == 0)
            {
                // The kick falls in pitch from 120 Hz at its onset towards 50 Hz, and it plays
                // only on even beats. Snares take the odd beats.
                const auto f = 50.0 + 70.0 * std::exp (-inBeat * 30.0);
                kick = static_cast<float> (0.8 * std::exp (-inBeat * 9.0) * std::sin (juce::MathConstants<double>::twoPi * f * inBeat));
            }
            // One noise value is drawn on every sample, whether or not a snare is sounding, so the
            // hats' noise sequence does not depend on the beat.
            const auto n = noise.next();
            if (beatIndex % 2 == 1)
                snare = static_cast<float> (std::exp (-inBeat * 22.0) * (0.35 * n + 0.25 * std::sin (juce::MathConstants<double>::twoPi * 185.0 * inBeat)));
            hatState = 0.6f * hatState + n;
            // hatState is a one-pole low-pass of the noise, and taking a scaled part of it away
            // from the noise leaves a brighter hiss.
            hat = static_cast<float> (0.12 * std::exp (-eighth * 60.0)) * (n - 0.6f * hatState * 0.3f);

            bed.addSample (0, i, kick + snare + hat * 0.8f);
            bed.addSample (1, i, kick + snare * 0.9f + hat);
        }
    }
} // namespace

juce::AudioBuffer<float> make (int length, double sampleRate)
{
    juce::AudioBuffer<float> bed (2, length);
    bed.clear();
    addChords (bed, sampleRate);
    addDrums (bed, sampleRate);
    // A silent or empty bed is returned unscaled, which avoids dividing by a zero peak.
    if (const auto peak = bed.getMagnitude (0, length); peak > 0.0f)
        bed.applyGain (0.7f / peak);
    return bed;
}
} // namespace DemoBed
