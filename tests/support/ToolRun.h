#pragma once

#include <juce_core/juce_core.h>

// A command-line tool run as a user would run it, in the test's environment.
struct ToolRun
{
    int status; // the exit status; -1 when the program could not be started
    juce::String output; // standard output and error together
};

ToolRun runTool (const juce::StringArray& command, int timeoutMs = 60000);
