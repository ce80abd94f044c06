#include "HostMessageLoop.h"

#include <juce_events/juce_events.h>

#include <chrono>
#include <thread>

namespace juce
{
// JUCE's own step of its message loop (juce_events).
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace HostMessageLoop
{
bool deliverOnce() { return juce::dispatchNextMessageOnSystemQueue (true); }

bool runUntil (const std::function<bool()>& done, double timeoutSeconds)
{
    const auto deadline = juce::Time::getMillisecondCounterHiRes() + timeoutSeconds * 1000.0;
    while (! done() && juce::Time::getMillisecondCounterHiRes() < deadline)
        if (! deliverOnce())
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
    return done();
}

void runFor (double seconds)
{
    runUntil ([] { return false; }, seconds);
}
} // namespace HostMessageLoop
