#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

class NadrelProcessor;

// The editor window. Until Nadrel's own editor lands it shows JUCE's generic controls for
// every parameter at the design surface's size, so the plug-in is usable in any host.
class NadrelEditor : public juce::AudioProcessorEditor
{
public:
    explicit NadrelEditor (NadrelProcessor& processor);
    ~NadrelEditor() override;

    void resized() override;

private:
    juce::GenericAudioProcessorEditor controls;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NadrelEditor)
};
