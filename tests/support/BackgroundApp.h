#pragma once

#include <juce_core/juce_core.h>

#include <optional>

#include <sys/types.h>

// A program started beside the test as a user would start it (the test's environment, so its
// HOME too), its output going to a log file. One still running when the object goes is killed,
// so a hanging program never outlives its test.
class BackgroundApp
{
public:
    BackgroundApp (const juce::StringArray& command, const juce::File& log);
    ~BackgroundApp();

    bool started() const noexcept { return pid > 0; }
    bool isRunning();

    // How the program ended: its exit status, or the signal that ended it.
    struct Ending
    {
        int status = 0;
        int signal = 0;
        bool clean() const noexcept { return signal == 0 && status == 0; }
        juce::String describe() const;
    };
    // Waits up to the timeout for the program to end; nothing when it is still running.
    std::optional<Ending> waitForEnd (int timeoutMs);

    juce::String log() const { return logFile.loadFileAsString(); }

    BackgroundApp (const BackgroundApp&) = delete;
    BackgroundApp& operator= (const BackgroundApp&) = delete;

private:
    bool reap (bool block);

    juce::File logFile;
    pid_t pid = -1;
    std::optional<Ending> ending;
};
