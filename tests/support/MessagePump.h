#pragma once

// Delivers the messages already posted to JUCE's message queue, and those they post in turn,
// as the message loop would; returns when the queue is empty. (This build has no modal loops,
// so JUCE's own runDispatchLoopUntil is not there.)
void deliverPendingMessages();
