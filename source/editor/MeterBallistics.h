#pragma once

// How a meter follows the peaks the audio thread publishes: it jumps up at once, falls
// 20 dB every 0.3 s, holds the highest peak for 1.5 s, and latches a clip mark at full scale.
struct MeterBallistics
{
    float levelDb = -100.0f;
    float peakDb = -100.0f;
    double peakTime = 0.0;
    double lastUpdate = 0.0;
    bool clip = false;

    // peak: the largest linear sample since the last frame; now in seconds.
    void update (float peak, double now);
};
