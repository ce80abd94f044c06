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

    // Once per sample, before the channels: follows the track's peak and sets this sample's
    // gains from the distance amount D (0 to 1). Returns the visible distance, D scaled by
    // the track's presence; it is a reading only and changes nothing in the audio.
    float update (float trackPeak, float distance) noexcept;

    // Silence: true (with every state that has died away set to 0) when a silent track at no
    // distance would leave this exactly as it is.
    bool settle() noexcept;

    // n samples of a silent track at no distance, once settled.
    void rest() noexcept { highBandGain = overallGain = 1.0f; }

    // One channel's sample through the 3 kHz tone split and the two gains.
    float process (int channel, float x) noexcept
    {
        const auto low = toneSplit[static_cast<size_t> (channel)].lowpass (x);
        return (low + (x - low) * highBandGain) * overallGain;
    }

    static constexpr float toneSplitHz = 3000.0f;

    struct Gains
    {
        float highBand = 1.0f;
        float overall = 1.0f;
    };
    Gains gains() const noexcept { return { highBandGain, overallGain }; }

private:
    std::array<OnePole, 2> toneSplit;
    EnvelopeFollower fastTransient; // follows attacks within half a millisecond
    EnvelopeFollower slowTransient; // lags them by 20 ms: the gap between the two is the attack
    EnvelopeFollower presence;

    float highBandGain = 1.0f;
    float overallGain = 1.0f;
};
