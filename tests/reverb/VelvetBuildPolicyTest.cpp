/*
 * Drives VelvetBuildPolicy the way the builder thread does. restartFrom sets the request the last
 * build used; each poll then says whether to build now, and noteBuilt records what was built.
 * Changes under the policy's threshold never rebuild. A real change builds on the first poll that
 * repeats the previous one. No poll starts a build while a response is still waiting to be taken.
 */
#include "reverb/VelvetBuildPolicy.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
const VelvetRequest built { 1, 0.5f, 6000.0f };

// Feeds one poll after another, as the builder thread does, and lists the polls that
// started a build.
std::vector<int> buildsFor (const std::vector<VelvetRequest>& polls, bool responseWaiting = false)
{
    VelvetBuildPolicy policy;
    policy.restartFrom (built);
    std::vector<int> builds;

    for (int i = 0; i < static_cast<int> (polls.size()); ++i)
    {
        const auto& polled = polls[static_cast<size_t> (i)];

        if (policy.poll (polled, responseWaiting))
        {
            // Without noteBuilt the policy would keep comparing against the old request and build
            // again on later polls.
            policy.noteBuilt (polled);
            builds.push_back (i);
        }
    }

    return builds;
}
} // namespace

TEST (VelvetBuildPolicy, ChangesTooSmallToHearNeverRebuild)
{
    // Differences of 0.0019 in the second value and 4.9 in the third fall under the threshold,
    // while 0.0025 and 6.0 in the next test do not.
    const std::vector<VelvetRequest> nearlyTheSame[] = {
        { built, built, built, built },
        { { 1, 0.5019f, 6000.0f }, { 1, 0.5019f, 6000.0f }, { 1, 0.5019f, 6000.0f } },
        { { 1, 0.4981f, 6004.9f }, { 1, 0.4981f, 6004.9f }, { 1, 0.4981f, 6004.9f } },
    };

    for (const auto& polls : nearlyTheSame)
        EXPECT_TRUE (buildsFor (polls).empty());
}

TEST (VelvetBuildPolicy, ARealChangeIsBuiltOnceAfterHoldingStillForOnePoll)
{
    const VelvetRequest changes[] = { { 1, 0.5025f, 6000.0f }, { 1, 0.5f, 5994.0f }, { 2, 0.5f, 6000.0f } };

    for (const auto& changed : changes)
        EXPECT_EQ (buildsFor ({ changed, changed, changed, changed }), std::vector<int> { 1 });
}

TEST (VelvetBuildPolicy, AKnobBeingTurnedBuildsOnlyOnceItStops)
{
    std::vector<VelvetRequest> polls;

    // Each step moves by 0.01, so no two polls match until index 10 repeats index 9.
    for (int i = 1; i <= 10; ++i)
        polls.push_back ({ 1, 0.5f + 0.01f * static_cast<float> (i), 6000.0f });

    polls.push_back (polls.back());
    polls.push_back (polls.back());

    EXPECT_EQ (buildsFor (polls), std::vector<int> { 10 });
}

TEST (VelvetBuildPolicy, WaitsWhileTheLastResponseHasNotBeenTaken)
{
    const VelvetRequest changed { 0, 0.5f, 6000.0f };
    EXPECT_TRUE (buildsFor ({ changed, changed, changed }, true).empty());

    VelvetBuildPolicy policy;
    policy.restartFrom (built);
    EXPECT_FALSE (policy.poll (changed, false));
    // A waiting response holds back the poll that would otherwise build; the next free poll
    // builds.
    EXPECT_FALSE (policy.poll (changed, true));
    EXPECT_TRUE (policy.poll (changed, false));
}
