#pragma once

#include "dsp/EnvelopeFollower.h"
#include "dsp/OnePole.h"

#include <array>

// Moves the track back by the distance amount the way a receding source sounds: quieter
// overall, duller above about 3 kHz, and softer on its attacks. It also measures whether
// the track is present at all, so the editor does not show a distance for silence.
class DistanceGain
{
public:
    void prepare (double sampleRate) noexcept;
    void reset() noexcept;

    // n samples of each channel (at most two), in place, at the distance amounts D (0 to 1)
    // given per sample: each sample's gains follow the track's peak across the channels and
    // that sample's distance. Returns the largest visible distance, D scaled by the track's
    // presence; it is a reading only and changes nothing in the audio.
    float process (float* const* channels, int numChannels, const float* distance, int n) noexcept;

    // Silence: true (with every state that has died away set to 0) when a silent track at no
    // distance would leave this exactly as it is.
    bool settle() noexcept;

    // n samples of a silent track at no distance, once settled.
    void rest() noexcept { highBandGain = overallGain = 1.0f; }

    static constexpr float toneSplitHz = 3000.0f;

    struct Gains
    {
        float highBand = 1.0f;
        float overall = 1.0f;
    };
    // The gains of the last sample.
    Gains gains() const noexcept { return { highBandGain, overallGain }; }

private:
    // process over pieces of at most `piece` samples: the envelopes sample after sample, the
    // gains several samples at a time, then the tone split and the gains on each channel.
    // fixedLength: 1 for a one-sample call (its loops then fold into straight code), 0 for any.
    static constexpr int piece = 64;
    float processPieces (float* const* channels, int numChannels, const float* distance, int n) noexcept;
    // Wide: the lanes of the level arithmetic (four floats, or eight in the AVX2 build).
    template <int fixedLength, typename Wide>
    float processPiece (float* const* channels, int numChannels, const float* distance, int n) noexcept;
    float processPieceBaseline (float* const* channels, int numChannels, const float* distance, int n) noexcept;
    float processPieceWide (float* const* channels, int numChannels, const float* distance, int n) noexcept;
    // Pieces of more than one sample, in functions of their own: a one-sample call then does not
    // pay for saving the registers the longer loops take.
    float processLongPieceBaseline (float* const* channels, int numChannels, const float* distance, int n) noexcept;
    float processLongPieceWide (float* const* channels, int numChannels, const float* distance, int n) noexcept;

    std::array<OnePole, 2> toneSplit;
    EnvelopeFollower fastTransient; // follows attacks within half a millisecond
    EnvelopeFollower slowTransient; // lags them by 20 ms: the gap between the two is the attack
    EnvelopeFollower presence;

    float highBandGain = 1.0f;
    float overallGain = 1.0f;
};
