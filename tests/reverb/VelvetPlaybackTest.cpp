#include "dsp/OnePole.h"
#include "reverb/VelvetCharacter.h"
#include "support/RealtimeGuard.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>
#include <vector>

namespace
{
constexpr double rate = 48000.0;
constexpr int block = 512;
constexpr float damping = 6500.0f;
constexpr float hallLowCutHz = 90.0f;

// Plays the part of the audio thread: blocks of silence, with a pause between them so the
// builder gets time, until the condition holds. The cap only
// keeps a broken build from hanging the test run.
struct AudioThread
{
    explicit AudioThread (VelvetCharacter& v) : velvet (v), left (block, 0.0f), right (block, 0.0f) {}

    void processSilence()
    {
        std::fill (left.begin(), left.end(), 0.0f);
        std::fill (right.begin(), right.end(), 0.0f);

        RealtimeGuard::Scope watch;
        velvet.process (left.data(), right.data(), block);
        seen += watch.counts();
    }

    bool processUntil (const std::function<bool()>& condition)
    {
        for (int i = 0; i < 30000; ++i)
        {
            if (condition())
                return true;

            processSilence();
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        }

        return condition();
    }

    // Impulses into both channels, then silence; returns the two output channels.
    std::vector<std::vector<float>> impulseResponse (int length)
    {
        std::vector<std::vector<float>> out (2, std::vector<float> (static_cast<size_t> (length), 0.0f));
        out[0][0] = 1.0f;
        out[1][0] = 1.0f;

        for (int start = 0; start < length; start += block)
            velvet.process (out[0].data() + start, out[1].data() + start, std::min (block, length - start));

        return out;
    }

    VelvetCharacter& velvet;
    std::vector<float> left, right;
    RealtimeGuard::Counts seen;
};

std::unique_ptr<VelvetCharacter> preparedInRoom()
{
    auto velvet = std::make_unique<VelvetCharacter>();
    velvet->publishRequest (0, 0.0f, damping);
    velvet->prepare (rate, block);
    velvet->setLowCut (hallLowCutHz);
    velvet->reset();
    return velvet;
}

double energy (const std::vector<float>& x, int from, int to)
{
    double sum = 0.0;

    for (int n = from; n < to; ++n)
        sum += static_cast<double> (x[static_cast<size_t> (n)]) * x[static_cast<size_t> (n)];

    return sum;
}
} // namespace

// A new size class is built in the background, handed to the convolution without the audio
// thread allocating, freeing or locking, and then heard exactly: the input high-passed
// twice at the low cut, convolved with the built response, channel by channel, unscaled.
TEST (VelvetPlayback, SwitchesToANewlyBuiltResponseWithoutAllocatingOrLocking)
{
    const auto velvet = preparedInRoom();
    AudioThread audio (*velvet);
    ASSERT_EQ (velvet->loadedSizeClass(), 0);

    velvet->publishRequest (2, 1.0f, damping);
    ASSERT_TRUE (audio.processUntil ([&] { return velvet->loadedSizeClass() == 2; }));

    if (RealtimeGuard::available())
    {
        EXPECT_TRUE (audio.seen.none()) << audio.seen.allocations << " allocations, " << audio.seen.frees
                                        << " frees, " << audio.seen.locks << " locks, " << audio.seen.waits << " waits";
    }

    // The builder makes the new response's convolution; a Room response (half a second long
    // at size 0) leaves nothing after 0.7 s, the Hall one still rings there.
    const auto late = static_cast<int> (0.7 * rate), length = static_cast<int> (1.1 * rate);
    const auto hallPlays = [&]
    {
        velvet->reset();
        const auto out = audio.impulseResponse (length);
        return energy (out[0], late, length) > 1.0e-6;
    };
    ASSERT_TRUE (audio.processUntil (hallPlays));

    velvet->reset();
    const auto out = audio.impulseResponse (length);
    const auto response = velvet->build (2, 1.0f, damping);

    std::vector<double> highPassed (2400);
    OnePole first, second;
    first.setCutoff (hallLowCutHz, static_cast<float> (rate));
    second.setCutoff (hallLowCutHz, static_cast<float> (rate));

    for (size_t k = 0; k < highPassed.size(); ++k)
        highPassed[k] = second.highpass (first.highpass (k == 0 ? 1.0f : 0.0f));

    for (int ch = 0; ch < 2; ++ch)
    {
        const auto* r = response.getReadPointer (ch);
        double worst = 0.0, peak = 0.0;

        for (const auto window : { 0, 50000 })
            for (int n = window; n < window + 2000; ++n)
            {
                double expected = 0.0;

                for (int k = 0; k <= std::min (n, static_cast<int> (highPassed.size()) - 1); ++k)
                    expected += highPassed[static_cast<size_t> (k)] * r[n - k];

                worst = std::max (worst, std::abs (expected - out[static_cast<size_t> (ch)][static_cast<size_t> (n)]));
                peak = std::max (peak, std::abs (expected));
            }

        EXPECT_LT (worst, 1.0e-4 * peak) << "channel " << ch;
    }
}

TEST (VelvetPlayback, KeepsProcessingWhileAResponseIsBeingBuilt)
{
    const auto velvet = preparedInRoom();
    AudioThread audio (*velvet);

    velvet->publishRequest (2, 1.0f, damping);
    ASSERT_TRUE (audio.processUntil ([&] { return velvet->isBuilding(); }));

    // Caught at the start of a build that takes a fair fraction of a second: an audio thread
    // that waited for the builder would get through one block at most.
    int blocksDuringBuild = 0;

    while (velvet->isBuilding() && blocksDuringBuild < 100)
    {
        audio.processSilence();
        ++blocksDuringBuild;
    }

    EXPECT_GE (blocksDuringBuild, 10);
}

TEST (VelvetPlayback, StopEndsABuildInTimeAndDropsItsResult)
{
    const auto velvet = preparedInRoom();
    AudioThread audio (*velvet);

    velvet->publishRequest (2, 1.0f, damping);
    ASSERT_TRUE (audio.processUntil ([&] { return velvet->isBuilding(); }));

    EXPECT_TRUE (velvet->stop()); // false would mean the 4 s allowance ran out
    EXPECT_FALSE (velvet->isThreadRunning());

    for (int i = 0; i < 20; ++i)
        audio.processSilence();

    EXPECT_EQ (velvet->loadedSizeClass(), 0);

    // The next prepare builds what is asked for on the spot.
    velvet->prepare (rate, block);
    EXPECT_EQ (velvet->loadedSizeClass(), 2);

    // Destroyed in the middle of another build: the destructor stops the thread.
    velvet->publishRequest (1, 0.5f, damping);
    ASSERT_TRUE (audio.processUntil ([&] { return velvet->isBuilding(); }));
}

TEST (VelvetPlayback, BlocksLongerThanPreparedAreSplitNotOverrun)
{
    const auto whole = preparedInRoom();
    const auto split = preparedInRoom();
    whole->stop();
    split->stop();

    std::vector<float> wl (3 * block + 100), wr (wl.size()), sl (wl.size()), sr (wl.size());

    for (size_t n = 0; n < wl.size(); ++n)
        wl[n] = wr[n] = sl[n] = sr[n] = static_cast<float> ((n * 7919) % 101) / 101.0f - 0.5f;

    whole->process (wl.data(), wr.data(), static_cast<int> (wl.size()));

    for (size_t start = 0; start < sl.size(); start += block)
    {
        const auto count = std::min<size_t> (block, sl.size() - start);
        split->process (sl.data() + start, sr.data() + start, static_cast<int> (count));
    }

    EXPECT_EQ (wl, sl);
    EXPECT_EQ (wr, sr);
    EXPECT_GT (energy (wl, 0, static_cast<int> (wl.size())), 0.0);
}
