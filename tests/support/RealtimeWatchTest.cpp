/*
 * Checks that a Scope counts allocations, frees and mutex locks made on its own thread, and none
 * of those made by another thread.
 */
#include "support/RealtimeWatch.h"

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <thread>
#include <vector>

TEST (RealtimeWatch, CountsAllocationsFreesAndLocksOnItsOwnThreadOnly)
{
    if (! RealtimeWatch::available())
        GTEST_SKIP() << "sanitizer build: the allocator is not ours to watch";

    std::mutex mutex;
    RealtimeWatch::Scope watch;
    EXPECT_TRUE (watch.counts().none());

    // The vector and the lock here belong to the other thread, so neither may show in this
    // thread's counts.
    std::thread other ([&] { std::vector<int> elsewhere (1000); const std::lock_guard<std::mutex> lock (mutex); });
    other.join();
    const auto afterOtherThread = watch.counts();

    auto owned = std::make_unique<std::vector<float>> (1000);
    owned.reset();
    { const std::lock_guard<std::mutex> lock (mutex); }
    const auto afterOwnWork = watch.counts();

    // Starting a thread allocates its bookkeeping here; what it does itself is not counted.
    EXPECT_EQ (afterOtherThread.mutexLocks, 0);
    // make_unique allocates the vector object and its 1000-float buffer, two allocations; reset
    // frees both.
    EXPECT_EQ (afterOwnWork.allocations - afterOtherThread.allocations, 2);
    EXPECT_EQ (afterOwnWork.frees - afterOtherThread.frees, 2);
    EXPECT_EQ (afterOwnWork.mutexLocks, 1);
}
