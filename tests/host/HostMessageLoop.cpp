#include "HostMessageLoop.h"

// The host's own connection to the X server, which JUCE keeps to itself.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_events/native/juce_linux_EventLoopInternal.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <chrono>
#include <thread>

namespace juce
{
// JUCE's own step of its message loop (juce_events).
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace HostMessageLoop
{
bool deliverOnce() { return juce::dispatchNextMessageOnSystemQueue (true); }

bool runUntil (const std::function<bool()>& done, double timeoutSeconds)
{
    const auto deadline = juce::Time::getMillisecondCounterHiRes() + timeoutSeconds * 1000.0;
    while (! done() && juce::Time::getMillisecondCounterHiRes() < deadline)
        if (! deliverOnce())
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
    return done();
}

void runFor (double seconds)
{
    runUntil ([] { return false; }, seconds);
}

void settle()
{
    auto* x11 = juce::X11Symbols::getInstance();
    auto* display = juce::XWindowSystem::getInstance()->getDisplay();
    if (display == nullptr)
        return;

    for (int round = 0; round < 3; ++round)
    {
        {
            const juce::XWindowSystemUtilities::ScopedXLock lock;
            x11->xSync (display, False);
        }
        // What the sync read is queued inside Xlib, where the loop's wait on the connection
        // does not see it: hand it to the loop's handler directly.
        juce::LinuxEventLoopInternal::invokeEventLoopCallbackForFd (x11->xConnectionNumber (display));
        for (int i = 0; i < 1000 && deliverOnce(); ++i)
        {
        }
    }
}
} // namespace HostMessageLoop
