#pragma once

#include "editor/widgets/Clickable.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <vector>

class StateManager;

namespace Widgets
{
// A row of keys for a choice parameter ("ROOM", "CHAMBER", "HALL"): keys of fixed widths side
// by side from x 0, the selected one lit with a cyan bar. Left and Right arrows step through
// them; Space and Return do nothing here.
class Softkeys : public Clickable
{
public:
    Softkeys (juce::AudioProcessorValueTreeState& parameters, StateManager& state, const juce::String& parameterId,
              const juce::StringArray& labels, std::vector<int> keyWidths);

    int getSelectedKey() const;
    // The key under the mouse, or -1.
    int getHoveredKey() const noexcept { return hoveredKey; }

    void paint (juce::Graphics& g) override;
    void mouseMove (const juce::MouseEvent& event) override;
    void mouseExit (const juce::MouseEvent& event) override;
    bool keyPressed (const juce::KeyPress& key) override;

private:
    void activate() override {} // keys are chosen by position or by arrow, never by Space or Return
    void clickedAt (juce::Point<float> position) override;

    int keyAt (float x) const;
    void select (int key);

    juce::RangedAudioParameter* parameter;
    StateManager* state;
    juce::StringArray labels;
    std::vector<int> keyWidths;
    juce::ParameterAttachment attachment;
    int hoveredKey = -1;
};
} // namespace Widgets
