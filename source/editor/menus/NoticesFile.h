#pragma once

#include <juce_core/juce_core.h>

// The third-party notices ship as a text file beside the code of every format: in a bundle's
// Contents/Resources (VST3, and all bundles on macOS), in the LV2 bundle beside its library,
// and for the Standalone beside the program or in the user's data folder.
namespace NoticesFile
{
inline constexpr const char* fileName = "Third-Party-Notices.txt";

struct Location
{
    juce::File file;    // where the notices are, or belong when they are missing
    juce::String place; // that place in words, for the licences dialog
};

// The file that holds the running code: the plug-in's shared library when a host loaded us (a
// host's executable says nothing about where the plug-in is), else the program itself.
juce::File runningModule();

// Where the notices belong for code loaded from the given module file.
Location locate (const juce::File& module);
} // namespace NoticesFile
