#pragma once

#include <functional>

// The host's message loop, run by hand on the test's thread (JUCE's message thread here; this
// build has no modal loops, so JUCE's runDispatchLoopUntil is not there). It delivers the
// host's messages, X events and, through the run loop a VST3 host lends its plug-ins, the
// plug-in's own messages and timer callbacks.
namespace HostMessageLoop
{
// Delivers whatever is pending now, once; false if nothing was.
bool deliverOnce();

// Runs the loop for `seconds`.
void runFor (double seconds);

// Runs the loop until `done` holds or `timeoutSeconds` have passed; returns `done()`.
bool runUntil (const std::function<bool()>& done, double timeoutSeconds);

// Lets the display and the loop finish what is under way: the X server has answered every
// request the host made, every event that caused has been handled and every message those
// posted has been delivered.
void settle();
} // namespace HostMessageLoop
