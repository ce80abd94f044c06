#pragma once

#include <juce_core/juce_core.h>

#include <vector>

// The factory presets as states of the plug-in: for each one, the chunk the plug-in saves
// right after the preset is chosen in its own preset menu. A host that restores that chunk
// gets the preset's values, its name and an unmodified mark, exactly as the menu gives them.
struct FactoryPresetState
{
    juce::String name;
    juce::MemoryBlock chunk;
};

std::vector<FactoryPresetState> factoryPresetStates();
