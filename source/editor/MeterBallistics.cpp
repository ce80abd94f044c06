/*
 * Converts each frame's linear peak to dB, floored at -100, then updates level, held peak and clip
 * flag. The fall uses the time since the previous update, capped at 0.2 s.
 */
#include "editor/MeterBallistics.h"

#include <algorithm>
#include <cmath>

void MeterBallistics::update (float peak, double now)
{
    const auto dt = lastUpdate > 0.0 ? std::clamp (now - lastUpdate, 0.0, 0.2) : 0.0;
    lastUpdate = now;

    const auto g = peak > 0.0f ? std::max (-100.0f, 20.0f * std::log10 (peak)) : -100.0f;

    if (g > levelDb)
        levelDb = g;
    else
        levelDb = std::max (g, levelDb - (float) (dt / 0.3) * 20.0f);

    if (g >= peakDb || now - peakTime > 1.5)
    {
        peakDb = g;
        peakTime = now;
    }

    clippedNow = peak >= 1.0f;
}
