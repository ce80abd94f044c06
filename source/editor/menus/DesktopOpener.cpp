#include "editor/menus/DesktopOpener.h"

#if JUCE_LINUX || JUCE_BSD
 #include <cerrno>
 #include <csignal>
 #include <spawn.h>
 #include <sys/wait.h>

extern char** environ;
#endif

namespace DesktopOpener
{
#if JUCE_LINUX || JUCE_BSD
namespace
{
// JUCE 7 opens things on Linux by forking a shell that nobody waits for (a zombie in the host
// until it quits), which inherits every file the host has open (audio devices included) and,
// without xdg-open, tries a row of web browsers. Here the path goes to xdg-open as an argument
// of its own, with no inherited files, in a session of its own, started in the background by a
// shell that exits at once: the host waits only for that shell, and xdg-open belongs to init.
bool startXdgOpen (const juce::File& target)
{
    const auto path = target.getFullPathName().toStdString();
    const char* const arguments[] = { "/bin/sh", "-c", "xdg-open \"$1\" </dev/null >/dev/null 2>&1 &", "nadrel-open",
                                      path.c_str(), nullptr };

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
 #if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 34))
    posix_spawn_file_actions_addclosefrom_np (&actions, 3);
 #endif

    // A host's blocked or ignored signals are no business of the desktop's programs.
    posix_spawnattr_t attributes;
    posix_spawnattr_init (&attributes);
    sigset_t signals;
    sigemptyset (&signals);
    posix_spawnattr_setsigmask (&attributes, &signals);
    sigfillset (&signals);
    posix_spawnattr_setsigdefault (&attributes, &signals);
    short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
 #ifdef POSIX_SPAWN_SETSID
    flags |= POSIX_SPAWN_SETSID;
 #endif
    posix_spawnattr_setflags (&attributes, flags);

    pid_t shell = 0;
    const bool started = posix_spawn (&shell, arguments[0], &actions, &attributes, const_cast<char* const*> (arguments), environ) == 0;
    posix_spawnattr_destroy (&attributes);
    posix_spawn_file_actions_destroy (&actions);

    if (started)
    {
        int status = 0;
        while (waitpid (shell, &status, 0) < 0 && errno == EINTR)
        {
        }
    }
    return started;
}
} // namespace

bool showFolder (const juce::File& folder)
{
    return folder.isDirectory() && startXdgOpen (folder);
}

bool openDocument (const juce::File& document)
{
    return document.existsAsFile() && startXdgOpen (document);
}
#else
bool showFolder (const juce::File& folder)
{
    if (! folder.isDirectory())
        return false;
    folder.revealToUser();
    return true;
}

bool openDocument (const juce::File& document)
{
    return document.existsAsFile() && juce::Process::openDocument (document.getFullPathName(), {});
}
#endif
} // namespace DesktopOpener
