#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// Driving a loaded instance the way a host does.
namespace HostedAudio
{
// All buses enabled (the sidechain too), the rate and block size set, then prepared.
// False if the host could not enable every bus.
bool prepare (juce::AudioPluginInstance& plugin, double sampleRate, int blockSize);

// Processes the whole buffer in place, in host blocks of at most `blockSize` samples.
// The buffer holds every input and output channel of the prepared layout.
void processInBlocks (juce::AudioPluginInstance& plugin, juce::AudioBuffer<float>& buffer, int blockSize);

// Silence through every channel for `numBlocks` blocks of the prepared size. Parameter
// changes, state and the plug-in's answers travel with the audio calls (VST3 parameter queues,
// LV2 patch messages), so a test lets the host run a while, as it does when playing, before
// looking. (A VST3 host must never call with more samples than it prepared for.)
void runBlocks (juce::AudioPluginInstance& plugin, int numBlocks);

// A parameter by the ID the host knows it under (see hostParameterId), or null.
juce::HostedAudioProcessorParameter* parameterWithHostId (juce::AudioPluginInstance& plugin, const juce::String& hostId);

// Sets a parameter the way a user types a value into a host: the text ("-24", "Hall", "On")
// goes through the parameter's own text-to-value conversion.
void setFromText (juce::AudioProcessorParameter& parameter, const juce::String& text);

// Deterministic white noise in [-amplitude, amplitude]; a different seed gives an unrelated signal.
void fillNoise (float* samples, int length, float amplitude, juce::int64 seed);

// Noise shaped like speech for a detector: the band a voice fills (about 250 Hz to 3 kHz)
// and a syllable rhythm of about four a second that never quite drops to silence, scaled
// so that its RMS over the whole length is `rmsDb` dBFS.
void fillVoiceLikeNoise (float* samples, int length, double sampleRate, float rmsDb, juce::int64 seed);

void fillSine (float* samples, int length, double sampleRate, double hz, float amplitude, double startPhase = 0.0);

// The channels of the main and sidechain buses: unrelated noise on each track channel and a
// voice-like sidechain at -10 dBFS on every sidechain channel, loud enough to push the track back.
juce::AudioBuffer<float> noiseTrackWithVoice (double sampleRate, double seconds, float trackAmplitude, juce::int64 seed,
                                              int trackChannels = 2, int sidechainChannels = 2);

// What a plug-in validator looks for in every output sample.
struct SampleFaults
{
    int nonFinite = 0;
    int subnormal = 0;
    float peak = 0.0f; // of the finite samples

    void add (const SampleFaults& other);
};
SampleFaults inspect (const juce::AudioBuffer<float>& buffer, int numChannels, int start = 0, int length = -1);

bool allFinite (const juce::AudioBuffer<float>& buffer, int numChannels);
float rms (const float* samples, int length);
} // namespace HostedAudio
