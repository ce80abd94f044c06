#pragma once

#include <algorithm>
#include <cmath>

// A parameter that follows its target once per block with an exponential glide, so a size
// or damping move bends the comb and tank lengths smoothly instead of stepping them. The
// first target after construction is taken at once: there is nothing to glide from yet.
class BlockGlide
{
public:
    explicit constexpr BlockGlide (double timeConstantSeconds) noexcept : timeConstant (timeConstantSeconds) {}

    // Returns true when this call jumped (the first target after construction).
    bool setTarget (float newTarget) noexcept
    {
        target = newTarget;
        if (hasTarget)
            return false;
        hasTarget = true;
        current = target;
        return true;
    }

    void jumpToTarget() noexcept { current = target; }

    // Moves one block of n samples towards the target; true when the value moved.
    bool advance (int numSamples, double sampleRate) noexcept
    {
        if (current == target || numSamples <= 0)
            return false;

        const auto k = std::exp (-static_cast<double> (numSamples) / (timeConstant * sampleRate));
        current = target + (current - target) * static_cast<float> (k);

        // Close enough to be inaudible: land exactly so coefficients stop being recomputed.
        if (std::abs (current - target) < (std::abs (target) + 1.0f) * 1.0e-4f)
            current = target;
        return true;
    }

    float value() const noexcept { return current; }
    float targetValue() const noexcept { return target; }

private:
    double timeConstant;
    float current = 0.0f;
    float target = 0.0f;
    bool hasTarget = false;
};

// The two glides every lean character runs: size with 80 ms, damping with 30 ms per block.
struct SizeAndDampingGlide
{
    BlockGlide size { 0.08 };
    BlockGlide damping { 0.03 };

    // True when the values jumped (the first hand-over after construction). Sizes outside
    // 0 to 1 would run the delay lines past their buffers, so they are held to that range.
    bool setTargets (float size01, float dampingHz) noexcept
    {
        const auto sizeJumped = size.setTarget (std::clamp (size01, 0.0f, 1.0f));
        const auto dampingJumped = damping.setTarget (dampingHz);
        return sizeJumped || dampingJumped;
    }

    // One block; true when either value moved and the coefficients need recomputing.
    bool advance (int numSamples, double sampleRate) noexcept
    {
        const auto sizeMoved = size.advance (numSamples, sampleRate);
        const auto dampingMoved = damping.advance (numSamples, sampleRate);
        return sizeMoved || dampingMoved;
    }

    void jumpToTargets() noexcept
    {
        size.jumpToTarget();
        damping.jumpToTarget();
    }
};
