/*
 * Starts the command with stdout and stderr captured together, reads its output, then waits up to
 * the timeout.
 */
#include "support/ToolRun.h"

ToolRun runTool (const juce::StringArray& command, int timeoutMs)
{
    juce::ChildProcess child;
    if (! child.start (command, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
        return { -1, "could not start " + command[0] };
    auto text = child.readAllProcessOutput();
    if (! child.waitForProcessToFinish (timeoutMs))
    {
        child.kill();
        // A run past the timeout is killed and reported as -1 with its output so far.
        return { -1, text + "\n(still running after " + juce::String (timeoutMs) + " ms)" };
    }
    return { static_cast<int> (child.getExitCode()), text };
}
