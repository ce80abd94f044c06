#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <map>
#include <vector>

// What the factory table says a preset does (source/state/FactoryPresets.cpp, the table the
// plug-in itself reads): the values it lists, and for every other parameter the value the
// plug-in starts with. Plain units, by parameter ID.
namespace FactoryExpectation
{
std::vector<juce::String> presetNames();

// `freshState`: the state tree of an instance nobody has touched (PluginChunk), for the values
// a preset does not list. Bypass and listen are not part of presets.
std::map<juce::String, float> values (const juce::String& presetName, const juce::ValueTree& freshState);

// Each expected value against the parameter values in `state`; a list of the differences,
// empty when all match.
juce::StringArray differences (const std::map<juce::String, float>& expected, const std::map<juce::String, float>& actual);

// The parameter values of a state tree (its PARAM nodes).
std::map<juce::String, float> parameterValues (const juce::ValueTree& state);
} // namespace FactoryExpectation
