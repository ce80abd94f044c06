#pragma once

// How a meter follows the peaks the audio thread publishes: it jumps up at once, falls
// 20 dB every 0.3 s and holds the highest peak for 1.5 s. A frame that reached full scale
// reports it (the meter latches its clip mark until clicked).
struct MeterBallistics
{
    float levelDb = -100.0f;
    float peakDb = -100.0f;
    double peakTime = 0.0;
    double lastUpdate = 0.0;
    bool clippedNow = false;

    // peak: the largest linear sample since the last frame; now in seconds.
    void update (float peak, double now);
};
