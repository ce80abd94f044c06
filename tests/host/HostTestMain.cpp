#include "TestHost.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include <dlfcn.h>

#if defined(__has_feature)
 #if __has_feature(address_sanitizer)
  #include <sanitizer/lsan_interface.h>
  #define NADREL_CHECK_LEAKS_IN_MAIN 1
 #endif
#endif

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
    // may be, and when that one ends every program connected to it ends too. The editor tests
    // keep the virtual display tests/display/with-xvfb.sh started for them.
    if (std::getenv ("NADREL_DISPLAY_TESTS") == nullptr)
        setenv ("DISPLAY", ":no-display", 1);

    // The plug-in's libraries stay loaded until the program ends, whatever the hosts release:
    // what they keep for the library's lifetime (FFTW's planner, for one) is still reachable
    // then, and a leak inside them is reported by name (LeakSanitizer cannot name code that
    // has been unloaded).
    for (const char* library : { NADREL_VST3_LIBRARY, NADREL_LV2_LIBRARY })
        dlopen (library, RTLD_NOW | RTLD_NODELETE);

    int result = 0;
    {
        juce::ScopedJuceInitialiser_GUI juce;
        ::testing::InitGoogleTest (&argc, argv);
        result = RUN_ALL_TESTS();
        TestHost::shutdown();
    }

#if NADREL_CHECK_LEAKS_IN_MAIN
    // Leaks are looked for here, once every instance, editor and host is gone but while the
    // plug-in's libraries are still loaded; the sanitizer stage turns the check at exit off.
    if (__lsan_do_recoverable_leak_check() != 0)
        result = 1;
#endif

    juce::File (home).deleteRecursively();
    return result;
}
