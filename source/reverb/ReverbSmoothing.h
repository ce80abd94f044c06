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
        size = step (size, sizeTarget, sizeCoefficient);
        return size;
    }

    float nextGain() noexcept
    {
        gain = step (gain, gainTarget, gainCoefficient);
        return gain;
    }

    // Whether a glide has come to rest: its next step gives back the value it holds, bit for
    // bit, and so will every step after it (at its target, or a rounding step short of it).
    // Until the target moves, a stretch of samples then needs no step at all.
    bool sizeAtRest() const noexcept { return atRest (size, sizeTarget, sizeCoefficient); }
    bool gainAtRest() const noexcept { return atRest (gain, gainTarget, gainCoefficient); }

    void jumpSize() noexcept { size = sizeTarget; }
    void jumpGain() noexcept { gain = gainTarget; }

private:
    static float step (float value, float target, float coefficient) noexcept { return target + (value - target) * coefficient; }
    static bool atRest (float value, float target, float coefficient) noexcept
    {
        return __builtin_bit_cast (int, step (value, target, coefficient)) == __builtin_bit_cast (int, value);
    }
};
