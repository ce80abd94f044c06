#include "support/ProcessorHarness.h"
#include "support/RealtimeGuard.h"

#include <gtest/gtest.h>

#include <memory>
#include <mutex>

TEST (RealtimeGuard, SeesAllocationsAndLocks)
{
    if (! RealtimeGuard::available())
        GTEST_SKIP() << "sanitizer build: the allocator is the sanitizer's";

    std::mutex m;
    RealtimeGuard::Scope scope;
    {
        auto p = std::make_unique<int[]> (64);
        std::lock_guard<std::mutex> lock (m);
        p[0] = 1;
    }
    EXPECT_GE (scope.counts().allocations, 1);
    EXPECT_GE (scope.counts().frees, 1);
    EXPECT_GE (scope.counts().locks, 1);
}

TEST (RealtimeSafety, ProcessingAndResetNeitherAllocateNorLock)
{
    if (! RealtimeGuard::available())
        GTEST_SKIP() << "sanitizer build: the allocator is the sanitizer's";

    ProcessorHarness h (2, 2, 48000.0, 512);
    const auto track = sine (220.0, 48000.0, 512, 0.5f);
    const auto voice = noise (512, 0.5f);
    juce::AudioBuffer<float> io (4, 2048);
    juce::MidiBuffer midi;
    for (int ch = 0; ch < 4; ++ch)
        for (int i = 0; i < 2048; ++i)
            io.setSample (ch, i, ch < 2 ? track[static_cast<size_t> (i % 512)] : voice[static_cast<size_t> (i % 512)]);

    h.processor.processBlock (io, midi); // warm-up outside the guard

    RealtimeGuard::Scope scope;
    for (int block : { 512, 64, 1, 2048, 333 })
    {
        juce::AudioBuffer<float> view (io.getArrayOfWritePointers(), 4, block);
        h.processor.processBlock (view, midi);
    }
    h.processor.reset();
    const auto c = scope.counts();
    EXPECT_EQ (c.allocations, 0);
    EXPECT_EQ (c.frees, 0);
    EXPECT_EQ (c.locks, 0);
}
