#include "editor/PluginEditor.h"

#include "engine/PluginProcessor.h"

NadrelEditor::NadrelEditor (NadrelProcessor& p)
    : juce::AudioProcessorEditor (p),
      controls (p)
{
    addAndMakeVisible (controls);
    setSize (720, 452);
}

NadrelEditor::~NadrelEditor() = default;

void NadrelEditor::resized()
{
    controls.setBounds (getLocalBounds());
}
