/*
 * Swaps HOME for the scratch folder and restores or unsets it on destruction; the getters build
 * fixed paths under that scratch folder.
 */
#include "support/ScopedHome.h"

#include <cstdlib>

ScopedHome::ScopedHome()
{
    if (const char* old = std::getenv ("HOME"))
        previous = old;
    ::setenv ("HOME", home.folder.getFullPathName().toRawUTF8(), 1);
}

ScopedHome::~ScopedHome()
{
    if (previous)
        ::setenv ("HOME", previous->c_str(), 1);
    else
        ::unsetenv ("HOME");
}

juce::File ScopedHome::presetFolder() const
{
    return home / ".config/Audio/Presets/Kolvane Audio/Nadrel";
}

juce::File ScopedHome::settingsFile() const
{
    return home / ".config/Kolvane Audio/Nadrel/Nadrel.settings";
}
