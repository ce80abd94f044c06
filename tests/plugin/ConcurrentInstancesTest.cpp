#include "support/HostAudioThread.h"
#include "support/ProcessorHarness.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

// A session in a DAW: eight instances, each driven from a process thread of its own, as
// Ardour does (it activates a VST3, and so prepares it, from the thread that will run it).
// Every thread prepares its instance again at a rate of its own, plays, prepares once more
// at another rate, plays until its reverb has settled there (Nimbus builds its response on its
// builder thread, Classic and Halo load theirs into their convolutions) and releases it, all
// at the same time as the others. Under AddressSanitizer and ThreadSanitizer
// (scripts/sanitize.sh, scripts/tsan.sh) this shows any state the instances share unguarded.

namespace
{
struct Instance
{
    const char* character; // reverbCharacter
    int sizeClass;         // reverbType
    double firstRate, secondRate;
    int firstBlock, secondBlock;
};

// Nimbus four times (each size class, one at the highest rates), the other characters that play
// through convolutions, and the others, across the rates a DAW may switch between.
const Instance session[] {
    { "Nimbus", 0, 44100.0, 48000.0, 256, 512 },  { "Classic", 1, 48000.0, 96000.0, 128, 64 },  { "Nimbus", 2, 48000.0, 44100.0, 512, 256 },
    { "Halo", 0, 88200.0, 48000.0, 64, 1024 },    { "Nimbus", 1, 96000.0, 48000.0, 1024, 128 }, { "Cumulus", 2, 44100.0, 48000.0, 256, 256 },
    { "Nimbus", 0, 192000.0, 96000.0, 512, 512 }, { "Stratus", 1, 48000.0, 44100.0, 32, 512 },
};

struct ThreadResult
{
    bool settled = false;
    RealtimeGuard::Counts seen;
};
} // namespace

TEST (ConcurrentInstances, EightInstancesPreparedAndPlayedFromEightProcessThreads)
{
    // The instances come from the DAW's message thread; their first prepare happens there too.
    std::vector<std::unique_ptr<ProcessorHarness>> harnesses;
    for (const auto& instance : session)
    {
        harnesses.push_back (std::make_unique<ProcessorHarness>());
        auto& parameters = harnesses.back()->processor.parameters;
        auto* character = parameters.getParameter ("reverbCharacter");
        character->setValueNotifyingHost (character->getValueForText (instance.character));
        harnesses.back()->set ("reverbType", static_cast<float> (instance.sizeClass));
        harnesses.back()->set ("reverbSize", 50.0f);
    }

    std::vector<ThreadResult> results (std::size (session));
    std::atomic<int> waiting { static_cast<int> (std::size (session)) };
    std::vector<std::thread> threads;
    for (size_t i = 0; i < std::size (session); ++i)
    {
        threads.emplace_back ([&, i] {
            const auto& instance = session[i];
            auto& harness = *harnesses[i];
            auto& processor = harness.processor;
            HostAudioThread audio (harness);

            // All start together, so the prepares and builds overlap.
            --waiting;
            while (waiting.load() > 0)
                std::this_thread::yield();

            processor.setRateAndBufferSizeDetails (instance.firstRate, instance.firstBlock);
            processor.prepareToPlay (instance.firstRate, instance.firstBlock);
            audio.processSamples (8192, instance.firstBlock);
            processor.releaseResources();

            processor.setRateAndBufferSizeDetails (instance.secondRate, instance.secondBlock);
            processor.prepareToPlay (instance.secondRate, instance.secondBlock);
            results[i].settled = audio.processUntilSettled (instance.secondBlock);
            audio.processSamples (8192, instance.secondBlock);
            processor.releaseResources();
            results[i].seen = audio.seen;
        });
    }
    for (auto& thread : threads)
        thread.join();

    for (size_t i = 0; i < std::size (session); ++i)
    {
        SCOPED_TRACE (std::string (session[i].character) + " at " + std::to_string (int (session[i].secondRate)) + " Hz");
        EXPECT_TRUE (results[i].settled) << "the reverb never played what was asked for";
        if (RealtimeGuard::available())
        {
            EXPECT_TRUE (results[i].seen.none()) << describe (results[i].seen) << " in the audio calls";
        }
    }
}
