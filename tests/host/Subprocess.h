#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>
#include <utility>
#include <vector>

// A program a test starts and must not leave behind (a JACK server, a host). Its output goes
// to a log file for the failure message. It is stopped when the object goes, and the kernel
// kills it if the test program dies first.
class Subprocess
{
public:
    struct Options
    {
        std::vector<std::string> arguments; // the program's path first
        std::vector<std::pair<std::string, std::string>> environment; // added to or replacing ours
        std::string logFile;
        bool holdStandardInput = false; // a pipe kept open until stop(), for programs that quit at end of input
    };

    explicit Subprocess (Options options);
    ~Subprocess();

    Subprocess (const Subprocess&) = delete;
    Subprocess& operator= (const Subprocess&) = delete;

    bool started() const { return pid > 0; }
    pid_t processId() const { return pid; }
    bool isRunning();

    // Its exit code once it has ended (128 + the signal if one ended it), -1 before.
    int exitCode() const { return exitStatus; }

    // Closes its input, then asks it to end (SIGTERM), then kills it after `grace`.
    void stop (std::chrono::milliseconds grace = std::chrono::milliseconds (3000));

    // The end of what it printed, for failure messages.
    std::string logTail (std::size_t maxBytes = 2000) const;

private:
    bool waitForExit (std::chrono::milliseconds timeout);

    Options options;
    pid_t pid = -1;
    int inputPipe = -1;
    bool exited = false;
    int exitStatus = -1;
};
