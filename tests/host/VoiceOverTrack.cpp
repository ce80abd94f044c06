/*
 * Builds the four channels the JACK tests play and measures the result as mean power over fixed
 * windows. channels fills both track channels with five seconds of noise and copies one voice-like
 * burst, from 1.5 to 3.5 s, to both sidechain channels. measure compares the played track with the
 * outputs before, during and after that burst.
 */
#include "VoiceOverTrack.h"

#include "HostedAudio.h"

#include <cmath>

namespace VoiceOverTrack
{
namespace
{
    int at (double seconds, int sampleRate)
    {
        // The conversion truncates toward zero, so 1.5 s at 44100 Hz is sample 66150.
        return int (seconds * sampleRate);
    }

    double levelDb (const std::vector<float>& left, const std::vector<float>& right, int from, int to)
    {
        double sum = 0.0;
        for (const auto* channel : { &left, &right })
            for (int i = from; i < to; ++i)
                sum += double ((*channel)[size_t (i)]) * (*channel)[size_t (i)];
        // This is the mean square over both channels; the tiny offset keeps silence finite at
        // about -200 dB instead of taking the log of zero.
        return 10.0 * std::log10 (sum / (2.0 * (to - from)) + 1.0e-20);
    }
} // namespace

std::vector<std::vector<float>> channels (int sampleRate)
{
    const auto length = at (5.0, sampleRate);
    const int voiceFrom = at (1.5, sampleRate), voiceTo = at (3.5, sampleRate);

    std::vector<std::vector<float>> played (4, std::vector<float> (size_t (length), 0.0f));
    for (int ch = 0; ch < 2; ++ch)
        HostedAudio::fillNoise (played[size_t (ch)].data(), length, 0.25f, ch + 1);
    HostedAudio::fillVoiceLikeNoise (played[2].data() + voiceFrom, voiceTo - voiceFrom, sampleRate, -10.0f, 3);
    played[3] = played[2];
    return played;
}

Levels measure (const std::vector<std::vector<float>>& played, const std::vector<float>& outLeft, const std::vector<float>& outRight,
                int sampleRate)
{
    const auto span = [sampleRate] (double from, double to) { return std::make_pair (at (from, sampleRate), at (to, sampleRate)); };
    const auto before = span (0.5, 1.5), during = span (2.0, 3.5), after = span (4.5, 5.0);

    Levels levels;
    levels.trackDb = levelDb (played[0], played[1], before.first, before.second);
    levels.aloneDb = levelDb (outLeft, outRight, before.first, before.second);
    levels.withVoiceDb = levelDb (outLeft, outRight, during.first, during.second);
    levels.afterwardsDb = levelDb (outLeft, outRight, after.first, after.second);
    return levels;
}
} // namespace VoiceOverTrack
