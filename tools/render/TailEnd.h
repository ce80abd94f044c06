#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

// Decides where the tail after the track ends: once the output has stayed below the floor for
// a stretch of time, and not before the earliest end given (the pre-delay still carries the
// track's last moments into the reverb until then).
class TailEnd
{
public:
    TailEnd (double floorDb, int64_t quietFrames, int64_t earliestEnd)
        : floor (static_cast<float> (std::pow (10.0, floorDb / 20.0))), quietNeeded (quietFrames), earliest (earliestEnd)
    {
    }

    // Looks at the next frames of the tail; returns how many of them to keep (all of them
    // until the end is found).
    int keep (const float* const* channels, int numChannels, int frames) noexcept
    {
        for (int i = 0; i < frames; ++i)
        {
            float peak = 0.0f;
            for (int ch = 0; ch < numChannels; ++ch)
                peak = std::max (peak, std::abs (channels[ch][i]));
            quiet = peak < floor ? quiet + 1 : 0;
            ++position;
            if (quiet >= quietNeeded && position >= earliest)
            {
                ended = true;
                return i + 1;
            }
        }
        return frames;
    }

    bool hasEnded() const noexcept { return ended; }

private:
    float floor;
    int64_t quietNeeded;
    int64_t earliest;
    int64_t quiet = 0;
    int64_t position = 0;
    bool ended = false;
};
