#pragma once

#include "TestHost.h"

#include <optional>

// What the plug-in itself reports: its own state chunk inside the state a host saves (the
// VST3 component state, or the string JUCE's LV2 wrapper stores in the LV2 state), read as
// the plug-in's state tree.
namespace PluginChunk
{
juce::ValueTree inHostState (const juce::MemoryBlock& hostState, BundleFormat format);

// The plain value the plug-in holds for one of its parameter IDs, if the tree has it.
std::optional<float> parameterValue (const juce::ValueTree& state, const juce::String& id);

// Both at once, from the instance's current state.
std::optional<float> parameterValue (juce::AudioPluginInstance& plugin, BundleFormat format, const juce::String& id);
} // namespace PluginChunk
