#pragma once

#include "editor/widgets/Clickable.h"

#include <juce_audio_processors/juce_audio_processors.h>

class StateManager;

namespace Widgets
{
// A toggle pill ("AUTO", "AUTO GAIN"): a dot and a label, cyan while on.
class Chip : public Clickable
{
public:
    Chip (juce::AudioProcessorValueTreeState& parameters, StateManager& state, const juce::String& parameterId,
          const juce::String& label, const juce::String& tooltip);

    const juce::String& getLabel() const noexcept { return label; }

    void paint (juce::Graphics& g) override;

private:
    void activate() override;

    juce::RangedAudioParameter* parameter;
    StateManager* state;
    juce::String label;
    juce::ParameterAttachment attachment;
};
} // namespace Widgets
