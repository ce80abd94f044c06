#pragma once

#include <juce_events/juce_events.h>

// JUCE is started once per fuzzing process and never shut down: its singletons are
// function-local statics, and tearing down in the wrong order at exit would be reported as a
// double free. What stays reachable at exit is not a leak.
inline void startJuceForFuzzing()
{
    static bool started = false;
    if (! started)
    {
        juce::initialiseJuce_GUI();
        started = true;
    }
}
