#pragma once

#include "RenderOptions.h"

class NadrelProcessor;
class StateManager;

struct ChoiceResult
{
    int exitCode = 0; // 0 done, 1 a preset file could not be read, 2 a bad request
    juce::String error;
    juce::String presetName; // the preset that was loaded or saved, if any
    juce::File file;         // the preset file written by save
    bool replaced = false;   // save replaced a file that was there
};

namespace PresetChoice
{
// Loads a factory or user preset by its listed name (exact, else ignoring case), or else the
// preset file at the given path.
ChoiceResult load (StateManager& state, const juce::String& nameOrPath);

// The --set values and the --preset in command-line order, so a --set after --preset changes
// one value of the preset and a --set before it is overridden by the preset.
ChoiceResult applyAll (NadrelProcessor& processor, const RenderOptions& options);

// Saves the processor's sound as a user preset under a name, or as the preset file given by
// a path (one ending in the preset extension or naming a folder), replacing what was there.
ChoiceResult save (StateManager& state, const juce::String& nameOrFile);

// Every preset: "factory<TAB>name" and "user<TAB>name<TAB>file" lines, then
// "folder<TAB>the user preset folder".
juce::StringArray listAll (StateManager& state);
} // namespace PresetChoice
