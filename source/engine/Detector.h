#pragma once

#include "dsp/EnvelopeFollower.h"
#include "dsp/OnePole.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>

// Listens to the sidechain inside the focus band and decides how far the track moves back:
// the level above the threshold (set by hand or following the sidechain's own average)
// becomes an amount from 0 to 1 with attack and release ballistics; depth scales it into
// the distance amount.
class Detector
{
public:
    struct Settings
    {
        float focusLowHz = 150.0f;
        float focusHighHz = 6000.0f;
        float attackMs = 12.0f;
        float releaseMs = 280.0f;

        bool operator== (const Settings& other) const noexcept
        {
            return focusLowHz == other.focusLowHz && focusHighHz == other.focusHighHz && attackMs == other.attackMs
                   && releaseMs == other.releaseMs;
        }
    };

    struct Amount
    {
        float smoothed = 0.0f; // S: how much the sidechain stands out, after the ballistics
        float distance = 0.0f; // D = depth · S: how far the track moves back
    };

    static constexpr float floorDb = -120.0f;

    void prepare (double sampleRate) noexcept;
    void reset (float thresholdDb) noexcept;

    // Once per block; the edges may come in either order.
    void setSettings (const Settings& settings) noexcept;
    void setDepthTarget (float depth) noexcept { depthSmoother.setTargetValue (depth); }
    void snapDepth (float depth) noexcept { depthSmoother.setCurrentAndTargetValue (depth); }

    // Once per sub-block, before its samples.
    void beginSubBlock (float manualThresholdDb, bool automaticThreshold) noexcept;

    // n samples of the mono sidechain (0 when the sidechain is not used): each sample's
    // amounts, as one call per sample would give them.
    void process (const float* sidechain, float* smoothed, float* distance, int n) noexcept;

    // One sample.
    Amount process (float sidechain) noexcept
    {
        Amount amount;
        process (&sidechain, &amount.smoothed, &amount.distance, 1);
        return amount;
    }

    // Silence: true (with every state that has died away set to 0) when a silent sidechain
    // would leave this detector exactly as it is, sample after sample.
    bool settle() noexcept;

    // n samples of a silent sidechain on a settled detector: only the readings move.
    void rest (int n) noexcept;

    float levelDb() const noexcept { return level; }
    float thresholdDb() const noexcept { return threshold; }
    float subBlockMaximumDb() const noexcept { return subBlockMaximum; }

    // The automatic threshold as the editor shows it: not limited the way the detector limits it.
    float autoThresholdDb() const noexcept;

private:
    // The three steps of process over a piece of at most `piece` samples: the focus band's
    // envelope (one chain of filters, sample after sample), its level in dB (four samples at a
    // time), and what the level makes of the threshold and the amounts.
    // fixedLength: 1 for a one-sample call (its loops then fold into straight code), 0 for any.
    static constexpr int piece = 64;
    void processPieces (const float* sidechain, float* smoothed, float* distance, int n) noexcept;
    template <int fixedLength>
    void processPiece (const float* sidechain, float* smoothed, float* distance, int n) noexcept;
    void processPieceBaseline (const float* sidechain, float* smoothed, float* distance, int n) noexcept;
    void processPieceWide (const float* sidechain, float* smoothed, float* distance, int n) noexcept;
    // Pieces of more than one sample, in functions of their own: a one-sample call then does not
    // pay for saving the registers the longer loops take.
    void processLongPieceBaseline (const float* sidechain, float* smoothed, float* distance, int n) noexcept;
    void processLongPieceWide (const float* sidechain, float* smoothed, float* distance, int n) noexcept;

    float thresholdFor (float trackerDb) const noexcept;

    float fs = 44100.0f;

    // What the filters and ballistics were last tuned for: the host hands the settings over
    // with every block, and tuning them again costs a handful of transcendental functions.
    Settings tunedFor;
    bool tuned = false;

    std::array<OnePole, 2> lowEdge;  // two high-pass stages: 12 dB per octave below the band
    std::array<OnePole, 2> highEdge; // two low-pass stages: 12 dB per octave above it
    EnvelopeFollower envelope;
    EnvelopeFollower ballistics; // rise = attack, fall = release, on the raw amount

    // The sidechain's average level in dB, which the automatic threshold follows.
    float tracker = -14.0f;
    float trackerCoefficient = 0.0f;

    float manualThreshold = -24.0f;
    bool automatic = true;

    float level = floorDb;
    float threshold = -24.0f;
    float subBlockMaximum = floorDb;

    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> depthSmoother;
};
