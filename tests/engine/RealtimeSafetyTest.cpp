#include "support/HostAudioThread.h"
#include "support/ProcessorHarness.h"
#include "support/RealtimeGuard.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

// The audio thread never allocates, frees, locks or waits: not in processBlock, not in the
// host's reset, whatever the parameters do between blocks. Each case plays a host: a track,
// a voice in bursts (so the detector, the carve and the reverb go on and off), parameters
// changed between blocks.
//
// Nimbus's builder thread makes each response's convolution, memory included; the audio
// thread only takes it over through an atomic flag, swaps two pointers, crossfades, and hands
// the one it no longer plays back through an atomic pointer for the builder to free.

namespace
{
constexpr int characters = 6;
constexpr int sizeClasses = 3;
const char* const characterNames[] { "Classic", "Cirrus", "Halo", "Cumulus", "Stratus", "Nimbus" };

// Sanitizer builds have no guard (the allocator is the sanitizer's); the cases still run
// there, the Nimbus ones under ThreadSanitizer (scripts/tsan.sh).
class RealtimeSafety : public ::testing::Test
{
protected:
    // Reports what the audio thread did since the last check, under the name of the step.
    static void expectClean (HostAudioThread& audio, const std::string& step)
    {
        if (RealtimeGuard::available())
        {
            EXPECT_TRUE (audio.seen.none()) << step << ": " << describe (audio.seen);
        }
        audio.seen = {};
    }

    static void select (ProcessorHarness& h, int character, int sizeClass)
    {
        h.set ("reverbCharacter", static_cast<float> (character));
        h.set ("reverbType", static_cast<float> (sizeClass));
    }
};
} // namespace

TEST (RealtimeGuard, SeesAllocationsLocksAndWaits)
{
    if (! RealtimeGuard::available())
        GTEST_SKIP() << "sanitizer build: the allocator is the sanitizer's";

    std::mutex m;
    std::condition_variable cv;
    RealtimeGuard::Scope scope;
    {
        auto p = std::make_unique<int[]> (64);
        std::unique_lock<std::mutex> lock (m);
        cv.wait_for (lock, std::chrono::microseconds (1));
        p[0] = 1;
    }
    std::this_thread::yield();
    const auto c = scope.counts();
    EXPECT_GE (c.allocations, 1);
    EXPECT_GE (c.frees, 1);
    EXPECT_GE (c.locks, 1);
    EXPECT_GE (c.waits, 2);
}

// Every character in every size class, reached one after the other the way a user clicks
// through them (each switch fades out, clears the new engine and fades in; Nimbus waits for
// its responses), then a second of sound and the host's reset.
TEST_F (RealtimeSafety, EveryCharacterAndSizeClass)
{
    ProcessorHarness h;
    HostAudioThread audio (h);
    audio.processSamples (4800, 512);
    expectClean (audio, "first blocks");

    for (int character = 0; character < characters; ++character)
        for (int sizeClass = 0; sizeClass < sizeClasses; ++sizeClass)
        {
            const auto name = std::string (characterNames[character]) + " size class " + std::to_string (sizeClass);
            select (h, character, sizeClass);
            ASSERT_TRUE (audio.processUntilSettled (512)) << name;
            audio.processSamples (48000, 512);
            audio.reset();
            audio.processSamples (4800, 512);
            expectClean (audio, name);
        }
}

// Switches while the old engine still fades out, while the new one fades in, back and forth,
// and into Nimbus with a size class no response exists for yet (the reverb stays silent
// until the builder has made it and the convolution has taken it).
TEST_F (RealtimeSafety, SwitchesMidFadeAndIntoNimbusBeforeItsResponseExists)
{
    ProcessorHarness h;
    HostAudioThread audio (h);
    audio.processSamples (24000, 256);

    // Nimbus and Hall in the same gap between blocks: nothing was built for Hall before.
    select (h, 5, 2);
    audio.process (256);
    EXPECT_FALSE (h.processor.isReverbSettled());
    ASSERT_TRUE (audio.processUntilSettled (256));
    expectClean (audio, "into Nimbus Hall before its response");

    // A new request every 5 ms: most switches start before the last one has finished.
    for (int step = 0; step < 60; ++step)
    {
        select (h, (step * 7) % characters, (step * 5) % sizeClasses);
        audio.processSamples (240, 64);
        if (step % 13 == 0)
            audio.reset();
    }
    ASSERT_TRUE (audio.processUntilSettled (256));
    expectClean (audio, "rapid switches");

    // Changing only the size class runs the same fade and switch, Nimbus included.
    for (int sizeClass : { 1, 0, 2, 1 })
    {
        h.set ("reverbType", static_cast<float> (sizeClass));
        audio.processSamples (2400, 128);
        ASSERT_TRUE (audio.processUntilSettled (128));
    }
    expectClean (audio, "size class changes while Nimbus plays");
}

// Nimbus while the size and damping knobs turn: a step every ~100 ms of wall time, long
// enough for the builder to start, so finished responses arrive while the knobs keep moving
// and each arrival is handed to the convolution on the audio thread, which then crossfades
// to it.
TEST_F (RealtimeSafety, NimbusResponsesArriveWhileKnobsMove)
{
    ProcessorHarness h;
    HostAudioThread audio (h);
    select (h, 5, 1);
    ASSERT_TRUE (audio.processUntilSettled (256));

    for (const auto* knob : { "reverbSize", "damping" })
    {
        for (int step = 0; step <= 8; ++step)
        {
            h.setNormalised (knob, static_cast<float> (step) / 8.0f);
            for (int block = 0; block < 100; ++block)
            {
                audio.process (256);
                std::this_thread::sleep_for (std::chrono::milliseconds (1));
            }
        }
        // The last position is built and handed over too.
        ASSERT_TRUE (audio.processUntilSettled (256)) << knob;
        expectClean (audio, std::string ("Nimbus while ") + knob + " moves");
    }
}

// Bypass, listen, auto gain and carve switched on and off while the voice comes and goes,
// so the carve's bells go active and flat again and the smoothers ramp in both directions.
TEST_F (RealtimeSafety, TogglesAndTheCarveComingAndGoing)
{
    ProcessorHarness h;
    HostAudioThread audio (h);
    h.set ("carve", 100.0f);
    audio.processSamples (2 * 144000, 512); // two voice bursts and the pauses after them
    expectClean (audio, "carve on, voice coming and going");

    for (int step = 0; step < 16; ++step)
    {
        h.set ("bypass", static_cast<float> (step & 1));
        h.set ("listen", static_cast<float> ((step >> 1) & 1));
        h.set ("autoGain", static_cast<float> ((step >> 2) & 1));
        h.set ("carve", (step >> 3) & 1 ? 0.0f : 100.0f);
        audio.processSamples (6000, 500);
    }
    expectClean (audio, "bypass, listen, auto gain and carve toggles");
}

// Every parameter swept across its whole range and back, a new value every 128 samples,
// as a host plays automation.
TEST_F (RealtimeSafety, AutomationSweepsOfEveryParameter)
{
    ProcessorHarness h;
    HostAudioThread audio (h);
    h.set ("carve", 50.0f);
    audio.processSamples (4800, 128);

    for (const auto& definition : ParamLayout::definitions)
    {
        auto* parameter = h.processor.parameters.getParameter (definition.id);
        const auto before = parameter->getValue();
        for (int step = 0; step <= 80; ++step)
        {
            const auto v = static_cast<float> (step <= 40 ? step : 80 - step) / 40.0f;
            h.setNormalised (definition.id, v);
            audio.process (128);
        }
        h.setNormalised (definition.id, before);
        ASSERT_TRUE (audio.processUntilSettled (128)) << definition.id;
        expectClean (audio, std::string ("sweep of ") + definition.id);
    }
}

// Host blocks of any length from 1 to 4096 samples on a processor prepared for 512 (the
// longer ones are split into sub-blocks), for every character; then prepared for small and
// large blocks and fed blocks longer than announced.
TEST_F (RealtimeSafety, EveryBlockLengthAndBlocksLongerThanPrepared)
{
    ProcessorHarness h;
    HostAudioThread audio (h);

    const int lengths[] { 1, 2, 3, 7, 31, 64, 100, 127, 128, 255, 256, 441, 511, 512, 513, 1000, 1023, 1024, 2047, 2048, 3001, 4095, 4096 };
    for (int character = 0; character < characters; ++character)
    {
        select (h, character, character % sizeClasses);
        ASSERT_TRUE (audio.processUntilSettled (512));
        for (const auto length : lengths)
            audio.processSamples (juce::jmax (length, 2048), length);
        expectClean (audio, std::string (characterNames[character]) + " in blocks of 1 to 4096");
    }

    for (const auto prepared : { 16, 1024 })
    {
        h.processor.prepareToPlay (48000.0, prepared);
        ASSERT_TRUE (audio.processUntilSettled (prepared));
        for (int character = 0; character < characters; ++character)
        {
            select (h, character, 2);
            audio.processSamples (8192, prepared);
            for (const auto length : { 4096, 8192 })
                audio.processSamples (4 * length, length);
            ASSERT_TRUE (audio.processUntilSettled (prepared));
            expectClean (audio, std::string (characterNames[character]) + " prepared for " + std::to_string (prepared)
                                    + ", fed longer blocks");
        }
    }
}

// The layouts a host may choose: mono track, no sidechain, mono sidechain.
TEST_F (RealtimeSafety, EveryAcceptedLayout)
{
    struct Layout
    {
        int main, sidechain;
    };
    for (const auto layout : { Layout { 1, 1 }, Layout { 1, 2 }, Layout { 2, 1 }, Layout { 2, 0 }, Layout { 1, 0 } })
    {
        ProcessorHarness h (layout.main, layout.sidechain);
        HostAudioThread audio (h);
        h.set ("carve", 100.0f);
        for (int character = 0; character < characters; ++character)
        {
            select (h, character, 1);
            ASSERT_TRUE (audio.processUntilSettled (512));
            audio.processSamples (24000, 512);
            audio.reset();
        }
        expectClean (audio, std::to_string (layout.main) + " main and " + std::to_string (layout.sidechain) + " sidechain channels");
    }
}
