#pragma once

#include "support/AudioFiles.h"

#include <optional>
#include <string>

// Points HOME at a fresh scratch folder for the object's lifetime, so settings and user
// presets of one test never meet another's (ctest runs tests in parallel). Create it before
// any processor, which reads both when it is built. Child processes started meanwhile
// inherit it.
struct ScopedHome
{
    ScopedHome();
    ~ScopedHome();

    juce::File presetFolder() const; // the user preset folder under this home
    juce::File settingsFile() const; // the settings file under this home

    ScratchFolder home;

private:
    std::optional<std::string> previous;
};
