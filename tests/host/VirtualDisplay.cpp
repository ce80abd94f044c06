#include "VirtualDisplay.h"

#include "Waiting.h"

#include <cstdlib>
#include <fstream>
#include <unistd.h>

namespace
{
bool exists (const std::string& path)
{
    return access (path.c_str(), F_OK) == 0;
}

// The process that holds a display number, from the X server's lock file.
pid_t lockHolder (int number)
{
    std::ifstream in ("/tmp/.X" + std::to_string (number) + "-lock");
    long pid = 0;
    in >> pid;
    return static_cast<pid_t> (pid);
}
} // namespace

// Display numbers from 64 up: JUCE connects a plug-in loaded without DISPLAY to ":0.0", so a
// virtual display there would catch the plug-ins of every other test running at the same time
// (and take them down when it goes).
VirtualDisplay::VirtualDisplay()
{
    using namespace std::chrono_literals;
    const auto home = std::string (std::getenv ("HOME"));

    for (int number = 64; number < 256 && display.empty(); ++number)
    {
        const auto name = ":" + std::to_string (number);
        const auto socket = "/tmp/.X11-unix/X" + std::to_string (number);
        if (exists (socket) || exists ("/tmp/.X" + std::to_string (number) + "-lock"))
            continue;

        server = std::make_unique<Subprocess> (Subprocess::Options {
            { NADREL_XVFB, name, "-screen", "0", "1280x1024x24", "-nolisten", "tcp" }, {}, home + "/xvfb" + name.substr (1) + ".log" });

        // Ready once its socket is there and the number is its own (two tests may try the same
        // number at once; the one that did not get it exits).
        const auto ours = [&] { return exists (socket) && lockHolder (number) == server->processId(); };
        waitFor (15s, [&] { return ours() || ! server->isRunning(); });
        if (server->isRunning() && ours())
            display = name;
    }
}
