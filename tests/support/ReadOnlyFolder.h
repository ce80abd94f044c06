#pragma once

#include <juce_core/juce_core.h>

#include <linux/capability.h>

// Makes a folder unwritable for the calling thread while the object lives: its write
// permission goes, and so, for root (as in CI containers), does the capability that lets
// root write anywhere. Both come back afterwards.
class ReadOnlyFolder
{
public:
    explicit ReadOnlyFolder (const juce::File& folder);
    ~ReadOnlyFolder();

private:
    juce::File folder;
    __user_cap_header_struct header {};
    __user_cap_data_struct capabilities[2] {};
    bool capabilitiesLowered = false;

    JUCE_DECLARE_NON_COPYABLE (ReadOnlyFolder)
};
