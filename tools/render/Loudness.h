#pragma once

#include <ebur128.h>

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// EBU R128 loudness of a stretch of audio through libebur128: integrated loudness, true peak
// (oversampled) and sample peak. Channels are taken as left and right (a mono track as one
// channel, the way loudness targets for mono programmes count it).
//
// The true peak's oversampling costs about as much as the rest of a render, so the measuring
// runs on a thread of the meter's own: add() hands over chunks of audio and returns at once
// (waiting only while the previous chunk is still being measured).
class LoudnessMeter
{
public:
    LoudnessMeter (int channels, double sampleRate);
    ~LoudnessMeter();

    // One pointer per channel; call from one thread.
    void add (const float* const* channels, int frames);

    // Measures what is left and gives the results (call after the last add).
    // Integrated loudness in LUFS; -infinity for silence or audio shorter than one 400 ms block.
    double integratedLufs();
    // Highest true peak and sample peak over all channels, in dB relative to full scale.
    double truePeakDb();
    double samplePeakDb();

private:
    void handOver();
    void finish();
    void measure();
    double highestPeakDb (int (*peakOf) (ebur128_state*, unsigned int, double*));

    ebur128_state* state = nullptr;
    int channelCount = 0;
    std::vector<float> filling; // interleaved, being added to
    std::vector<float> working; // interleaved, being measured

    std::mutex mutex;
    std::condition_variable changed;
    bool busy = false;
    bool stopping = false;
    std::thread worker;

    LoudnessMeter (const LoudnessMeter&) = delete;
    LoudnessMeter& operator= (const LoudnessMeter&) = delete;
};

// libebur128's version text, for --version.
std::string loudnessLibraryVersion();
