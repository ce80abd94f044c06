#include "TestHost.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

// The host tests run in a home folder of their own: the LV2 host reads ~/.lv2 and the
// plug-in writes its settings below the home folder, and neither may touch the user's.
int main (int argc, char** argv)
{
    std::string home = juce::File::getSpecialLocation (juce::File::tempDirectory)
                           .getChildFile ("nadrel-host-home-XXXXXX")
                           .getFullPathName()
                           .toStdString();
    if (mkdtemp (home.data()) == nullptr)
        return 2;
    setenv ("HOME", home.c_str(), 1);
    setenv ("XDG_CONFIG_HOME", (home + "/.config").c_str(), 1);

    // No display for the plug-ins loaded here and the hosts started without one of their own:
    // without DISPLAY, JUCE connects to ":0.0", where a virtual display another test started
    // may be, and when that one ends every program connected to it ends too.
    setenv ("DISPLAY", ":no-display", 1);

    int result = 0;
    {
        juce::ScopedJuceInitialiser_GUI juce;
        ::testing::InitGoogleTest (&argc, argv);
        result = RUN_ALL_TESTS();
        TestHost::shutdown();
    }

    juce::File (home).deleteRecursively();
    return result;
}
