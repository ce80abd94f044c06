#include "editor/menus/DesktopOpener.h"
#include "support/AudioFiles.h"
#include "support/ScopedEnvironment.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <thread>

namespace
{
// A stand-in for xdg-open that writes down its arguments and the files it was handed, then
// waits until the test lets it go (or gives up after about 20 s, and says so).
void writeFakeXdgOpen (const juce::File& bin, const juce::File& log, const juce::File& release)
{
    const auto script = bin.getChildFile ("xdg-open");
    ASSERT_TRUE (script.replaceWithText ("#!/bin/sh\n"
                                         "printf '%s\\n' \"$#\" \"$1\" > '" + log.getFullPathName() + ".args'\n"
                                         "for fd in /proc/$$/fd/*; do /bin/readlink \"$fd\"; done > '" + log.getFullPathName() + ".files'\n"
                                         "i=0\n"
                                         "while [ ! -e '" + release.getFullPathName() + "' ] && [ $i -lt 400 ]; do /bin/sleep 0.05; i=$((i+1)); done\n"
                                         "if [ -e '" + release.getFullPathName() + "' ]; then echo released; else echo 'gave up'; fi > '"
                                         + log.getFullPathName() + ".end'\n",
                                         false, false, "\n"));
    ASSERT_TRUE (script.setExecutePermission (true));
}

juce::String waitForText (const juce::File& file)
{
    for (int i = 0; i < 600 && ! file.existsAsFile(); ++i)
        std::this_thread::sleep_for (std::chrono::milliseconds (50));
    std::this_thread::sleep_for (std::chrono::milliseconds (20)); // the line may still be on its way
    return file.loadFileAsString().trim();
}
} // namespace

TEST (DesktopOpener, HandsThePathToXdgOpenAloneAndDoesNotWaitForIt)
{
    ScratchFolder scratch;
    const auto bin = scratch / "bin";
    ASSERT_TRUE (bin.createDirectory().wasOk());
    const auto log = scratch / "log";
    const auto release = scratch / "release";
    writeFakeXdgOpen (bin, log, release);
    const ScopedEnvironment path ("PATH", bin.getFullPathName().toStdString());

    // Spaces, quotes and shell syntax are part of the name, not commands: a shell that ran the
    // command in it would leave a file named oops.
    const auto touch = bin.getChildFile ("touch");
    ASSERT_TRUE (touch.replaceWithText ("#!/bin/sh\n: > '" + (scratch / "oops").getFullPathName() + "'\n", false, false, "\n"));
    ASSERT_TRUE (touch.setExecutePermission (true));
    const auto folder = scratch.folder.getChildFile ("Kolvane Audio").getChildFile ("it's \"here\" $(touch oops) `x`");
    ASSERT_TRUE (folder.createDirectory().wasOk());

    // A file the host has open, as hosts do (audio devices, project files, sockets).
    const auto hostFile = scratch / "host-file";
    ASSERT_TRUE (hostFile.replaceWithText ("x"));
    const int hostDescriptor = ::open (hostFile.getFullPathName().toRawUTF8(), O_RDONLY);
    ASSERT_GE (hostDescriptor, 0);

    EXPECT_TRUE (DesktopOpener::showFolder (folder));
    ASSERT_TRUE (release.create().wasOk()); // only now may the stand-in finish

    EXPECT_EQ (waitForText (juce::File (log.getFullPathName() + ".end")), "released")
        << "showing the folder waited for the file manager";
    EXPECT_EQ (juce::File (log.getFullPathName() + ".args").loadFileAsString(), "1\n" + folder.getFullPathName() + "\n");
    const auto files = juce::File (log.getFullPathName() + ".files").loadFileAsString();
    EXPECT_FALSE (files.contains (hostFile.getFullPathName())) << files;
    EXPECT_FALSE ((scratch / "oops").exists());
    ::close (hostDescriptor);
}

TEST (DesktopOpener, OpensOnlyWhatIsThere)
{
    ScratchFolder scratch;
    const ScopedEnvironment path ("PATH", scratch.folder.getFullPathName().toStdString()); // no xdg-open at all
    const auto file = scratch / "notes.txt";
    ASSERT_TRUE (file.replaceWithText ("x"));

    EXPECT_FALSE (DesktopOpener::showFolder (file));
    EXPECT_FALSE (DesktopOpener::showFolder (scratch / "missing"));
    EXPECT_FALSE (DesktopOpener::openDocument (scratch.folder));
    EXPECT_FALSE (DesktopOpener::openDocument (scratch / "missing.txt"));
    EXPECT_TRUE (DesktopOpener::openDocument (file)) << "started, though nothing will open it";
}
