#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

// JACK for the standalone app, beside JUCE's ALSA. JUCE's own JACK device opens as many
// ports as some other client has and names them in_1, in_2...; this one registers the ports
// Nadrel has, named after its buses, so a patchbay (qjackctl, Carla, PipeWire's) shows
// "Nadrel:Input L", "Nadrel:Input R", "Nadrel:Sidechain L", "Nadrel:Sidechain R",
// "Nadrel:Output L" and "Nadrel:Output R". The outputs connect to the first two playback
// ports of the system; the inputs wait for the user's routing (a voice to the sidechain).
// The rate and block size are the server's.
class JackDeviceType : public juce::AudioIODeviceType
{
public:
    static constexpr const char* typeName = "JACK";

    JackDeviceType();

    void scanForDevices() override;
    juce::StringArray getDeviceNames (bool wantInputNames) const override;
    int getDefaultDeviceIndex (bool forInput) const override;
    int getIndexOfDevice (juce::AudioIODevice* device, bool asInput) const override;
    bool hasSeparateInputsAndOutputs() const override { return false; }
    juce::AudioIODevice* createDevice (const juce::String& outputDeviceName, const juce::String& inputDeviceName) override;

    // True when a JACK server answers (PipeWire's JACK included).
    static bool serverIsRunning();

private:
    bool serverFound = false;
};
