#pragma once

#include "editor/widgets/Clickable.h"

#include <juce_audio_processors/juce_audio_processors.h>

class StateManager;

namespace Widgets
{
// "LISTEN" with headphones, in the graph's header: plays only the reverb while on. The graph
// repaints it every frame, hover included.
class ListenButton : public Clickable
{
public:
    ListenButton (juce::AudioProcessorValueTreeState& parameters, StateManager& state);

    void paint (juce::Graphics& g) override;

private:
    void activate() override;

    juce::RangedAudioParameter* parameter;
    StateManager* state;
    juce::ParameterAttachment attachment;
};
} // namespace Widgets
