#pragma once

#include <ebur128.h>

#include <string>
#include <vector>

// EBU R128 loudness of a stretch of audio through libebur128: integrated loudness, true peak
// (oversampled) and sample peak. Channels are taken as left and right (a mono track as one
// channel, the way loudness targets for mono programmes count it).
class LoudnessMeter
{
public:
    LoudnessMeter (int channels, double sampleRate);
    ~LoudnessMeter();

    void add (const float* const* channels, int frames);

    // Integrated loudness in LUFS; -infinity for silence or audio shorter than one 400 ms block.
    double integratedLufs() const;
    // Highest true peak and sample peak over all channels, in dB relative to full scale.
    double truePeakDb() const;
    double samplePeakDb() const;

private:
    double highestPeakDb (int (*peakOf) (ebur128_state*, unsigned int, double*)) const;

    ebur128_state* state = nullptr;
    int channelCount = 0;
    std::vector<float> interleaved;

    LoudnessMeter (const LoudnessMeter&) = delete;
    LoudnessMeter& operator= (const LoudnessMeter&) = delete;
};

// libebur128's version text, for --version.
std::string loudnessLibraryVersion();
