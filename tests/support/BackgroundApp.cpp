/*
 * Runs a program in a child process with posix_spawn, its stdout and stderr going to the log file
 * and its stdin reading /dev/null. reap collects the exit through waitpid and caches it in ending,
 * which every later call returns; isRunning and waitForEnd poll it without blocking, and the
 * destructor kills and reaps a child not yet collected.
 */
#include "support/BackgroundApp.h"

#include <cstring>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

extern char** environ;

BackgroundApp::BackgroundApp (const juce::StringArray& command, const juce::File& log)
    : logFile (log)
{
    // The strings live until posix_spawn returns, as argv points into them.
    std::vector<std::string> args;
    for (const auto& arg : command)
        args.push_back (arg.toStdString());
    std::vector<char*> argv;
    for (auto& arg : args)
        argv.push_back (arg.data());
    argv.push_back (nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    posix_spawn_file_actions_addopen (&actions, STDOUT_FILENO, log.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2 (&actions, STDOUT_FILENO, STDERR_FILENO);
    posix_spawn_file_actions_addopen (&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    // posix_spawn does no PATH search, so the first argument must be a path to the program; on
    // failure pid is -1 and started() is false.
    if (posix_spawn (&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0)
        pid = -1;
    posix_spawn_file_actions_destroy (&actions);
}

BackgroundApp::~BackgroundApp()
{
    if (started() && ! ending)
    {
        ::kill (pid, SIGKILL);
        // Blocks until the killed child is collected.
        reap (true);
    }
}

bool BackgroundApp::reap (bool block)
{
    // A collected child's pid may not be waited on again.
    if (ending)
        return true;
    int raw = 0;
    const auto result = ::waitpid (pid, &raw, block ? 0 : WNOHANG);
    // With WNOHANG, 0 means still running and -1 an error; both count as not ended.
    if (result != pid)
        return false;
    Ending end;
    if (WIFEXITED (raw))
        end.status = WEXITSTATUS (raw);
    else if (WIFSIGNALED (raw))
        end.signal = WTERMSIG (raw);
    ending = end;
    return true;
}

bool BackgroundApp::isRunning() { return started() && ! reap (false); }

std::optional<BackgroundApp::Ending> BackgroundApp::waitForEnd (int timeoutMs)
{
    if (! started())
        return std::nullopt;
    const auto deadline = juce::Time::getMillisecondCounterHiRes() + timeoutMs;
    while (! reap (false))
    {
        if (juce::Time::getMillisecondCounterHiRes() > deadline)
            return std::nullopt;
        juce::Thread::sleep (20);
    }
    return ending;
}

juce::String BackgroundApp::Ending::describe() const
{
    return signal != 0 ? "ended by signal " + juce::String (signal) + " (" + juce::String (::strsignal (signal)) + ")"
                       : "exited with status " + juce::String (status);
}
