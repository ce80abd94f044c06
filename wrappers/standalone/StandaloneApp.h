#pragma once

#include <juce_audio_plugin_client/juce_audio_plugin_client.h>
#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_gui_extra/juce_gui_extra.h>

#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

// The standalone app: JUCE's standalone window around Nadrel, with JACK beside ALSA. The
// audio settings JUCE keeps in ~/.config/Nadrel.settings remember the device chosen (from the
// moment it is chosen); on a first start with a JACK server running (PipeWire's included)
// Nadrel joins the JACK graph.
// Under JACK the input is never muted against feedback: Nadrel's ports connect only where
// the user routes them.
class StandaloneApp : public juce::JUCEApplication, private juce::ChangeListener
{
public:
    StandaloneApp();

    const juce::String getApplicationName() override { return JucePlugin_Name; }
    const juce::String getApplicationVersion() override { return JucePlugin_VersionString; }
    bool moreThanOneInstanceAllowed() override { return true; }
    void anotherInstanceStarted (const juce::String&) override {}

    void initialise (const juce::String& commandLine) override;
    void shutdown() override;
    void systemRequestedQuit() override;

private:
    void startAudio();
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    juce::ApplicationProperties settings;
    std::unique_ptr<juce::StandaloneFilterWindow> window;
};
