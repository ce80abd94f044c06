#pragma once

#include "RenderOptions.h"

class NadrelProcessor;
class StateManager;

struct ChoiceResult
{
    int exitCode = 0; // 0 done, 1 a preset file could not be read, 2 a bad request
    juce::String error;
    juce::String presetName; // the preset that was loaded, if any
};

namespace PresetChoice
{
// Loads a factory or user preset by its listed name (exact, else ignoring case), or else the
// preset file at the given path.
ChoiceResult load (StateManager& state, const juce::String& nameOrPath);

// The --set values and the --preset in command-line order, so a --set after --preset changes
// one value of the preset and a --set before it is overridden by the preset.
ChoiceResult applyAll (NadrelProcessor& processor, const RenderOptions& options);
} // namespace PresetChoice
