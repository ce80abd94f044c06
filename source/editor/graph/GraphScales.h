#pragma once

#include <algorithm>
#include <cmath>

// Where the graph draws a value, in plot coordinates (418 across, 162 down): the newest moment
// at the right edge and four seconds back at the left; the sidechain level in the upper lane
// (-60 dB and below on its floor, 0 dB and above at its top); the distance in the lower lane,
// growing downwards from the divider (front) to the bottom (fully back).
namespace GraphScales
{
inline constexpr float plotWidth = 418.0f;
inline constexpr double windowSeconds = 4.0;
inline constexpr float levelFloorY = 58.0f;
inline constexpr float levelTopY = 14.0f;
inline constexpr float frontY = 74.0f;
inline constexpr float backY = 128.0f;

// The age is taken in double precision: the clock runs for hours and a float would lose the
// milliseconds between ticks.
inline float x (double now, double time) noexcept
{
    const auto age = (float) (now - time);
    return plotWidth + plotWidth * (age * (float) (-1.0 / windowSeconds));
}

inline float levelY (float decibels) noexcept
{
    const auto e = (decibels + 60.0f) / 60.0f;
    if (e < 0.0f)
        return levelFloorY;
    return levelFloorY - (levelFloorY - levelTopY) * std::min (1.0f, e);
}

inline float distanceY (float distance) noexcept
{
    if (distance < 0.0f)
        return frontY;
    return frontY + (backY - frontY) * std::min (1.0f, distance);
}

// Held on whole rows, so the dashed line does not shimmer while the automatic threshold drifts.
inline float thresholdY (float decibels) noexcept { return std::round (levelY (decibels)); }
} // namespace GraphScales
