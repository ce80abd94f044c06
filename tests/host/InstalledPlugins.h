#pragma once

#include <juce_core/juce_core.h>

// The plug-ins as a user has them after scripts/install.sh: installed by scripts/install-files.sh
// into a home folder of the tests' own, once per test program. (Not the folder the tests run
// in: an installed LV2 bundle there would shadow the build's for JUCE's LV2 host.)
namespace InstalledPlugins
{
// That home folder, or an invalid File with the reason in `error`.
juce::File home (juce::String& error);

inline juce::File lv2Bundle (const juce::File& home)
{
    return home.getChildFile (".lv2/Nadrel.lv2");
}

inline juce::File vst3PresetFolder (const juce::File& home)
{
    return home.getChildFile (".vst3/presets/Kolvane Audio/Nadrel");
}
} // namespace InstalledPlugins
