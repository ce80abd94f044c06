#pragma once

#include "FactoryPresetStates.h"

// Turtle written into the LV2 bundle from the project's own tables.
namespace Lv2PresetData
{
// The URI of the factory preset at this menu position: the plug-in URI with ":preset1" for
// "Default", the URI JUCE gives a plug-in's first program, so hosts that stored it keep it.
juce::String presetUri (const juce::String& pluginUri, int index);

// presets.ttl: one pset:Preset per factory preset, in menu order, whose state holds the
// plug-in's chunk under the property JUCE's LV2 wrapper reads it from.
juce::String presetsTurtle (const juce::String& pluginUri, const std::vector<FactoryPresetState>& states);

// A unit for every continuous parameter, from the parameter table (dB, ms, Hz, kHz, %).
juce::String unitsTurtle (const juce::String& pluginUri);
} // namespace Lv2PresetData
