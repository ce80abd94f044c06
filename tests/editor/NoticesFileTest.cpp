/*
 * Checks how NoticesFile finds the third-party notices from the path of the running module, for
 * each plug-in format and standalone layout, using files laid out under a temporary home folder.
 * Each result carries the file and a readable place, which the licences dialog quotes in its
 * message.
 */
#include "editor/menus/LicensesDialog.h"
#include "editor/menus/NoticesFile.h"
#include "support/ScopedHome.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace
{
juce::File put (const juce::File& file)
{
    // juce::File::create also makes missing parent folders. A failure is recorded but the test
    // goes on, and the file is returned so a case can keep its path.
    EXPECT_TRUE (file.create().wasOk()) << file.getFullPathName();
    return file;
}
} // namespace

// Module files laid out as each format installs them; the notices belong in the format's place.
TEST (NoticesFile, IsFoundInEachFormatsPlace)
{
    ScopedHome home;
    const auto root = home.home.folder;
    // Where every standalone case points when the notices are not beside the program.
    const auto installed = root.getChildFile (".local/share/Nadrel/Third-Party-Notices.txt");

    struct Case
    {
        const char* layout;
        juce::String module;   // relative to the home folder
        juce::String notices;  // where the notices belong, relative to the home folder
        const char* place;
    };
    // Bundle formats keep the notices in the bundle's Resources folder, or in the bundle's root
    // for LV2. Standalone layouts keep them beside the program, or in a share folder next to the
    // bin folder of a prefix.
    const Case cases[] = {
        { "VST3 on Linux", ".vst3/Nadrel.vst3/Contents/x86_64-linux/Nadrel.so", ".vst3/Nadrel.vst3/Contents/Resources/Third-Party-Notices.txt",
          "inside the Nadrel plug-in (Nadrel.vst3/Contents/Resources)" },
        { "VST3 on macOS", "VST3/Nadrel.vst3/Contents/MacOS/Nadrel", "VST3/Nadrel.vst3/Contents/Resources/Third-Party-Notices.txt",
          "inside the Nadrel plug-in (Nadrel.vst3/Contents/Resources)" },
        { "Audio Unit", "Components/Nadrel.component/Contents/MacOS/Nadrel",
          "Components/Nadrel.component/Contents/Resources/Third-Party-Notices.txt", "inside the Nadrel plug-in (Nadrel.component/Contents/Resources)" },
        { "LV2", ".lv2/Nadrel.lv2/libNadrel.so", ".lv2/Nadrel.lv2/Third-Party-Notices.txt", "inside the Nadrel plug-in (Nadrel.lv2)" },
        { "Standalone as installed", ".local/bin/Nadrel", ".local/share/Nadrel/Third-Party-Notices.txt", "in the folder ~/.local/share/Nadrel" },
        { "Standalone as built", "build/Standalone/Nadrel", "build/Standalone/Third-Party-Notices.txt", "in the folder ~/build/Standalone" },
        { "Standalone in a prefix", "usr/bin/Nadrel", "usr/share/Nadrel/Third-Party-Notices.txt", "in the folder ~/usr/share/Nadrel" },
    };
    for (const auto& c : cases)
    {
        const auto module = put (root.getChildFile (c.module));
        const auto notices = root.getChildFile (c.notices);

        // Missing, the notices are still placed where they belong (the dialog says where);
        // a program copied elsewhere is sent to the installed place.
        const auto missing = NoticesFile::locate (module);
        // With no notices on disk, plug-in cases still report their own place, while every
        // standalone case reports the installed path.
        EXPECT_EQ (missing.file, juce::String (c.layout).startsWith ("Standalone") ? installed : notices) << c.layout;

        put (notices);
        const auto found = NoticesFile::locate (module);
        EXPECT_EQ (found.file, notices) << c.layout;
        EXPECT_EQ (found.place, c.place) << c.layout;
        // Deleting the notices keeps one case from finding another's file; module files are left
        // in place.
        notices.deleteFile();
    }
}

TEST (NoticesFile, TheRunningModuleIsThisProgram)
{
    char path[4096] = {};
    // /proc/self/exe is the Linux link to this test program. readlink writes no terminator, so the
    // buffer starts zeroed and one byte is held back.
    ASSERT_GT (::readlink ("/proc/self/exe", path, sizeof (path) - 1), 0);
    EXPECT_EQ (NoticesFile::runningModule(), juce::File (path));
}

TEST (NoticesFile, TheLicencesMessageSaysWhereTheNoticesAre)
{
    // A made-up location shows that the message names only the file and then appends the place
    // text unchanged.
    const NoticesFile::Location lv2 { juce::File ("/x/Nadrel.lv2/Third-Party-Notices.txt"), "inside the Nadrel plug-in (Nadrel.lv2)" };
    EXPECT_EQ (LicensesDialog::message (lv2),
               "Nadrel 1.0.0 by Kolvane Audio.\n\nNadrel uses third-party software and material under their own licences. "
               "The full notices are in the file \"Third-Party-Notices.txt\" inside the Nadrel plug-in (Nadrel.lv2).");
}
