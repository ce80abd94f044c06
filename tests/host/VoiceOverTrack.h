#pragma once

#include <vector>

// The scene the JACK tests play into a host: five seconds of noise on both track channels and
// a voice-like sidechain from 1.5 to 3.5 s, and the track's level before, during and after
// the voice at the host's two outputs. The graph's delay of a few periods is small beside the
// stretches measured.
namespace VoiceOverTrack
{
// Track left, right, sidechain left, right.
std::vector<std::vector<float>> channels (int sampleRate);

struct Levels
{
    double trackDb = 0.0;      // the track as played, before the voice
    double aloneDb = 0.0;      // the output before the voice
    double withVoiceDb = 0.0;  // while the voice speaks (once it has had half a second)
    double afterwardsDb = 0.0; // a second after it stopped
};

Levels measure (const std::vector<std::vector<float>>& played, const std::vector<float>& outLeft, const std::vector<float>& outRight,
                int sampleRate);
} // namespace VoiceOverTrack
