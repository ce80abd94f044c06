#pragma once

#include <juce_core/juce_core.h>

#include <linux/capability.h>

// Takes from the calling thread, while the object lives, the capabilities that let root read,
// write and delete any file whatever its permissions (CI runs as root), so that permissions
// apply as they would to a user.
class WithoutRootOverride
{
public:
    WithoutRootOverride();
    ~WithoutRootOverride();

private:
    __user_cap_header_struct header {};
    __user_cap_data_struct capabilities[2] {};
    bool lowered = false;

    JUCE_DECLARE_NON_COPYABLE (WithoutRootOverride)
};

// Makes a folder unwritable for the calling thread while the object lives; its write
// permission comes back afterwards.
class ReadOnlyFolder
{
public:
    explicit ReadOnlyFolder (const juce::File& folder);
    ~ReadOnlyFolder();

private:
    juce::File folder;
    WithoutRootOverride withoutOverride;

    JUCE_DECLARE_NON_COPYABLE (ReadOnlyFolder)
};
