#pragma once

#include <cmath>

// Exponential glides of the Classic and Halo engines: the size moves over about 0.25 s so
// the line lengths sweep instead of jumping (no zipper noise), the output gain over 0.05 s.
struct ReverbSmoothing
{
    float sizeTarget = 0.45f;
    float size = 0.45f;
    float sizeCoefficient = 0.0f;

    float gainTarget = 0.0f;
    float gain = 0.0f;
    float gainCoefficient = 0.0f;

    void prepare (double sampleRate) noexcept
    {
        sizeCoefficient = static_cast<float> (std::exp (-1.0 / (0.25 * sampleRate)));
        gainCoefficient = static_cast<float> (std::exp (-1.0 / (0.05 * sampleRate)));
    }

    float nextSize() noexcept
    {
        size = sizeTarget + (size - sizeTarget) * sizeCoefficient;
        return size;
    }

    float nextGain() noexcept
    {
        gain = gainTarget + (gain - gainTarget) * gainCoefficient;
        return gain;
    }

    void jumpSize() noexcept { size = sizeTarget; }
    void jumpGain() noexcept { gain = gainTarget; }
};
