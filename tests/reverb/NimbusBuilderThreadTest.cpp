#include "reverb/ReverbCharacters.h"
#include "reverb/ReverbMeasure.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

// The Nimbus builder seen from the reverb host, the way the processor drives it: a hand-off
// and a sub-block per processing call. A build takes a large part of a second; the audio
// thread never waits for it, and stopping the builder (release, prepare, destruction) never
// waits for a build to finish.

namespace
{
using ReverbMeasure::block;
using ReverbMeasure::rate;
constexpr float damping = 6500.0f;

struct NimbusHost
{
    NimbusHost() : left (block, 0.0f), right (block, 0.0f)
    {
        host->handOff (ReverbCharacters::nimbus, 0, 0.0f, damping);
        host->prepare (rate, block);
    }

    // One processing call asking for this size class and size.
    void process (int sizeClass, float size)
    {
        std::fill (left.begin(), left.end(), 0.01f);
        std::fill (right.begin(), right.end(), -0.01f);
        host->handOff (ReverbCharacters::nimbus, sizeClass, size, damping);
        host->processSubBlock (left.data(), right.data(), block);
    }

    // Processing calls with a pause between them, until the builder has started on the
    // request; false if it never does.
    bool processUntilBuilding (int sizeClass, float size)
    {
        for (int i = 0; i < 30000; ++i)
        {
            if (host->nimbusEngine().isBuilding())
                return true;
            process (sizeClass, size);
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        }
        return false;
    }

    std::unique_ptr<ReverbCharacters> host = std::make_unique<ReverbCharacters>();
    std::vector<float> left, right;
};
} // namespace

// Caught at the start of a Hall build at full size (the longest there is): an audio thread
// that waited for the builder would get through one block at most before it ends.
TEST (NimbusBuilderThread, AudioKeepsRunningWhileAResponseIsBuilt)
{
    NimbusHost nimbus;
    ASSERT_TRUE (nimbus.processUntilBuilding (2, 1.0f));

    int blocksDuringBuild = 0;
    while (nimbus.host->nimbusEngine().isBuilding() && blocksDuringBuild < 1000)
    {
        nimbus.process (2, 1.0f);
        ++blocksDuringBuild;
    }

    EXPECT_GE (blocksDuringBuild, 10);
}

// Release, prepare and destruction each stop the builder in the middle of a build; the
// stop comes back within its 4 s allowance and the unfinished response is never played.
TEST (NimbusBuilderThread, StoppingInTheMiddleOfABuildNeverWaitsForIt)
{
    NimbusHost nimbus;

    ASSERT_TRUE (nimbus.processUntilBuilding (2, 1.0f));
    EXPECT_TRUE (nimbus.host->releaseResources());
    EXPECT_FALSE (nimbus.host->nimbusEngine().isThreadRunning());
    for (int i = 0; i < 20; ++i)
        nimbus.process (2, 1.0f);
    EXPECT_EQ (nimbus.host->nimbusEngine().loadedSizeClass(), 0);

    // A prepare during a build stops it, then builds what is asked for on the spot.
    nimbus.host->prepare (rate, block);
    ASSERT_TRUE (nimbus.processUntilBuilding (1, 0.5f));
    nimbus.host->prepare (rate, block);
    EXPECT_EQ (nimbus.host->nimbusEngine().loadedSizeClass(), 1);
    EXPECT_TRUE (nimbus.host->nimbusEngine().isThreadRunning());

    // Destroyed during a build: the destructor stops the thread (the test ends).
    ASSERT_TRUE (nimbus.processUntilBuilding (0, 0.9f));
    nimbus.host.reset();
}
