#include "engine/Readings.h"
#include "support/HostAudioThread.h"
#include "support/ProcessorHarness.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

// The processor as a host runs it: processing on an audio thread of its own, while the test
// plays the message thread (parameter changes, state calls, the editor's readings) and the
// Nimbus builder works in the background. Under
// ThreadSanitizer (scripts/tsan.sh) these show every unsynchronised access between them.

namespace
{
// Runs blocks on its own thread, with a pause after each so the other threads get time,
// until stopped. Counts the Nimbus hand-overs it sees (the reverb going from "waiting for
// its response" to "playing what is asked for"); only this thread looks at the reverb.
// The message thread bumps `requests` after changing parameters; `settledRequests` is the
// last such count whose parameters a block had read before the reverb was found settled.
class AudioThreadRunner
{
public:
    explicit AudioThreadRunner (ProcessorHarness& h)
        : thread ([this, &h] {
              HostAudioThread audio (h);
              bool wasSettled = true;
              while (! stopping.load())
              {
                  const auto request = requests.load();
                  audio.process (256);
                  const auto settled = h.processor.isReverbSettled();
                  if (settled && ! wasSettled)
                      handOvers.fetch_add (1);
                  if (settled)
                      settledRequests.store (request);
                  wasSettled = settled;
                  blocks.fetch_add (1);
                  std::this_thread::sleep_for (std::chrono::microseconds (500));
              }
          })
    {
    }

    ~AudioThreadRunner()
    {
        stopping.store (true);
        thread.join();
    }

    // Waits (on the message thread) until the condition holds; false after the cap.
    static bool waitFor (const std::function<bool()>& condition)
    {
        for (int i = 0; i < 60000 && ! condition(); ++i)
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        return condition();
    }

    std::atomic<int> requests { 0 };
    std::atomic<int> settledRequests { 0 };
    std::atomic<int> handOvers { 0 };
    std::atomic<long> blocks { 0 };

private:
    std::atomic<bool> stopping { false };
    std::thread thread;
};

void selectNimbus (ProcessorHarness& h, int sizeClass)
{
    h.set ("reverbCharacter", 5.0f);
    h.set ("reverbType", static_cast<float> (sizeClass));
}
} // namespace

// Nimbus plays while the size and damping knobs are turned on the message thread: builds
// start, finish and are handed to the convolution while the knobs keep moving, round after
// round; each round ends with the knob held still until its response has been handed over.
TEST (ConcurrentProcessing, NimbusKnobSweepsHandResponsesOver)
{
    ProcessorHarness h;
    selectNimbus (h, 1);
    ASSERT_TRUE (h.settleReverb());

    constexpr int rounds = 6;
    {
        AudioThreadRunner audio (h);
        for (int round = 0; round < rounds; ++round)
        {
            const auto* knob = round % 2 == 0 ? "reverbSize" : "damping";
            for (int step = 0; step < 6; ++step)
            {
                h.setNormalised (knob, static_cast<float> ((round * 7 + step * 3) % 11) / 10.0f);
                std::this_thread::sleep_for (std::chrono::milliseconds (60));
            }

            const auto request = audio.requests.fetch_add (1) + 1;
            EXPECT_TRUE (AudioThreadRunner::waitFor ([&] { return audio.settledRequests.load() >= request; })) << "round " << round;
        }
        // Every round's last position differs from the one before it, so each round ends
        // with at least one response handed over.
        EXPECT_GE (audio.handOvers.load(), rounds);
    }
}

// State saved and restored, readings taken and the character switched on the message
// thread while audio runs, as a host does when the user opens a project or an editor.
TEST (ConcurrentProcessing, StateCallsAndReadingsWhileAudioRuns)
{
    ProcessorHarness h;
    juce::MemoryBlock saved;
    h.processor.getStateInformation (saved);

    AudioThreadRunner audio (h);
    for (int step = 0; step < 40; ++step)
    {
        h.set ("reverbCharacter", static_cast<float> (step % 6));
        h.set ("depth", static_cast<float> ((step * 37) % 100));
        juce::MemoryBlock chunk;
        h.processor.getStateInformation (chunk);
        if (step % 5 == 4)
            h.processor.setStateInformation (saved.getData(), static_cast<int> (saved.getSize()));

        Readings::take (h.processor.duckPeak, 0.0f);
        Readings::take (h.processor.inputPeak, 0.0f);
        Readings::take (h.processor.outputPeak, 0.0f);
        Readings::take (h.processor.sidechainLevelDb, -120.0f);
        h.processor.autoGainDb.load();
        h.processor.autoThresholdDb.load();
        h.processor.sidechainActive.load();

        const auto blocksBefore = audio.blocks.load();
        ASSERT_TRUE (AudioThreadRunner::waitFor ([&] { return audio.blocks.load() > blocksBefore + 4; }));
    }
}
