#pragma once

#include <juce_core/juce_core.h>

// A VST3 preset file (.vstpreset) as Steinberg's SDK reads it: the header with the processor
// component's class ID, the component state the host hands to setState, and the chunk list.
namespace Vst3PresetFile
{
// The class ID as the file stores it: 32 hexadecimal digits of the component's four words.
juce::String classIdText (juce::uint32 a, juce::uint32 b, juce::uint32 c, juce::uint32 d);

juce::MemoryBlock create (const juce::String& classId, const juce::MemoryBlock& componentState);
} // namespace Vst3PresetFile
