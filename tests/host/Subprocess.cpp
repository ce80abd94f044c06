/*
 * Starts a program with fork and execve, sending its output and errors to a log file and its input
 * to either /dev/null or a pipe the parent holds. isRunning reaps the program with waitpid and
 * caches its exit status. stop closes the pipe, then escalates from SIGTERM to SIGKILL. A failed
 * open, pipe or fork leaves pid at -1, so started() is false and stop does nothing.
 */
#include "Subprocess.h"

#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace
{
std::vector<std::string> mergedEnvironment (const std::vector<std::pair<std::string, std::string>>& overrides)
{
    std::vector<std::string> result;
    for (char** entry = environ; *entry != nullptr; ++entry)
    {
        const std::string text (*entry);
        bool replaced = false;
        for (const auto& [name, value] : overrides)
            replaced = replaced || text.rfind (name + "=", 0) == 0;
        if (! replaced)
            result.push_back (text);
    }
    for (const auto& [name, value] : overrides)
        result.push_back (name + "=" + value);
    return result;
}

std::vector<char*> pointersTo (std::vector<std::string>& strings)
{
    std::vector<char*> result;
    for (auto& s : strings)
        result.push_back (s.data());
    result.push_back (nullptr);
    return result;
}
} // namespace

Subprocess::Subprocess (Options optionsIn)
    : options (std::move (optionsIn))
{
    // Everything the child needs is built before fork: after it, only exec-safe calls.
    auto arguments = options.arguments;
    auto environment = mergedEnvironment (options.environment);
    // argv and envp point into these local strings, so both vectors must stay alive until execve
    // has run in the child.
    const auto argv = pointersTo (arguments);
    const auto envp = pointersTo (environment);

    // O_CLOEXEC keeps the log descriptor out of any program exec'd later; the child's dup2 copies
    // onto 1 and 2 do not inherit the flag.
    const int log = open (options.logFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (log < 0)
        return;

    int pipeEnds[2] = { -1, -1 };
    if (options.holdStandardInput && pipe2 (pipeEnds, O_CLOEXEC) != 0)
    {
        close (log);
        return;
    }

    const pid_t parent = getpid();
    pid = fork();

    if (pid < 0)
    {
        close (log);
        if (options.holdStandardInput)
        {
            close (pipeEnds[0]);
            close (pipeEnds[1]);
        }
        return;
    }

    if (pid == 0)
    {
        prctl (PR_SET_PDEATHSIG, SIGKILL);
        // If the parent died between fork and prctl, the death signal would never come, so the
        // child exits instead.
        if (getppid() != parent)
            _exit (127);

        const int input = options.holdStandardInput ? pipeEnds[0] : open ("/dev/null", O_RDONLY);
        dup2 (input, STDIN_FILENO);
        dup2 (log, STDOUT_FILENO);
        dup2 (log, STDERR_FILENO);
        execve (argv[0], argv.data(), envp.data());
        static const char failed[] = "exec failed\n";
        [[maybe_unused]] const auto written = write (STDERR_FILENO, failed, sizeof (failed) - 1);
        _exit (127);
    }

    close (log);
    if (options.holdStandardInput)
    {
        close (pipeEnds[0]);
        inputPipe = pipeEnds[1];
    }
}

Subprocess::~Subprocess()
{
    stop();
}

bool Subprocess::isRunning()
{
    if (! started() || exited)
        return false;

    int status = 0;
    if (waitpid (pid, &status, WNOHANG) == pid)
    {
        exited = true;
        // A death by signal is reported as 128 plus its number, so SIGKILL (9) gives 137.
        exitStatus = WIFSIGNALED (status) ? 128 + WTERMSIG (status) : WEXITSTATUS (status);
    }
    return ! exited;
}

bool Subprocess::waitForExit (std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (isRunning())
    {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for (std::chrono::milliseconds (20));
    }
    return true;
}

void Subprocess::stop (std::chrono::milliseconds grace)
{
    if (inputPipe >= 0)
    {
        close (inputPipe);
        inputPipe = -1;
        // Closing the pipe first gives the child end of input, so programs that quit on it need no
        // signal.
        waitForExit (grace);
    }

    if (! isRunning())
        return;

    kill (pid, SIGTERM);
    if (! waitForExit (grace))
    {
        kill (pid, SIGKILL);
        waitForExit (grace);
    }
}

std::string Subprocess::logTail (std::size_t maxBytes) const
{
    std::ifstream in (options.logFile, std::ios::binary);
    const std::string text ((std::istreambuf_iterator<char> (in)), std::istreambuf_iterator<char>());
    return text.size() > maxBytes ? "..." + text.substr (text.size() - maxBytes) : text;
}
