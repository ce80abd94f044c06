#include "support/PostedMessages.h"

#include <juce_events/juce_events.h>

namespace juce
{
// JUCE's Linux event loop step (what its own run loop calls), declared there without a header.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

void deliverPostedMessages()
{
    // a delivered message may post the next one (Return, then the deletion it schedules)
    while (juce::dispatchNextMessageOnSystemQueue (true))
    {
    }
}
