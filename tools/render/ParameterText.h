#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// Setting parameters from typed text, the way a host's text entry does: through each
// parameter's own text-to-value function, after checking that the text means something.
namespace ParameterText
{
// Returns an empty string on success, otherwise a message saying what is accepted.
juce::String set (juce::AudioProcessorValueTreeState& state, const juce::String& id, const juce::String& text);

// One line per parameter: ID, name, range, default, default's display text (tab-separated).
juce::StringArray describeAll (juce::AudioProcessorValueTreeState& state);
} // namespace ParameterText
