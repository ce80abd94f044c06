#pragma once

#include <cmath>

// What the Nimbus builder is asked to synthesise.
struct VelvetRequest
{
    int sizeClass = 0;
    float size = 0.0f;
    float dampingHz = 0.0f;

    // Closer than this, two requests give responses nobody can tell apart; a build costs
    // a fraction of a second of a core, so such changes are not worth one.
    static constexpr float sizeTolerance = 0.002f;
    static constexpr float dampingToleranceHz = 5.0f;

    bool isCloseTo (const VelvetRequest& other) const noexcept
    {
        return sizeClass == other.sizeClass
            && std::abs (size - other.size) < sizeTolerance
            && std::abs (dampingHz - other.dampingHz) < dampingToleranceHz;
    }
};

// Decides, poll by poll, when the builder thread starts a build. A knob being turned
// changes the request on every poll; only once it holds still for one poll, differs from
// what was built last and the previous response has been taken is a build worth it.
class VelvetBuildPolicy
{
public:
    void restartFrom (const VelvetRequest& built) noexcept
    {
        lastBuilt = built;
        previousPoll = built;
    }

    // Once per poll: true when this request should be built now (then call noteBuilt).
    bool poll (const VelvetRequest& polled, bool responseWaiting) noexcept
    {
        const auto heldStill = polled.isCloseTo (previousPoll);
        previousPoll = polled;
        return heldStill && ! polled.isCloseTo (lastBuilt) && ! responseWaiting;
    }

    void noteBuilt (const VelvetRequest& built) noexcept { lastBuilt = built; }

private:
    VelvetRequest lastBuilt, previousPoll;
};
