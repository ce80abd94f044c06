#pragma once

#include <chrono>
#include <thread>

// Polls a condition every 50 ms until it holds; false once the time-out passes. The time-outs
// only keep a broken build from hanging a run: the tests never measure time.
template <typename Condition>
bool waitFor (std::chrono::milliseconds timeout, Condition&& condition)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (! condition())
    {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for (std::chrono::milliseconds (50));
    }
    return true;
}
