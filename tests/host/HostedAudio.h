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

// Silence through every channel for `numBlocks` blocks. Parameter changes, state and the
// plug-in's answers travel with the audio calls (VST3 parameter queues, LV2 patch messages),
// so a test lets the host run a while, as it does when playing, before looking.
void runBlocks (juce::AudioPluginInstance& plugin, int numBlocks, int blockSize = 512);

// A parameter by the ID the host knows it under (see hostParameterId), or null.
juce::HostedAudioProcessorParameter* parameterWithHostId (juce::AudioPluginInstance& plugin, const juce::String& hostId);

// Deterministic white noise in [-amplitude, amplitude]; a different seed gives an unrelated signal.
void fillNoise (float* samples, int length, float amplitude, juce::int64 seed);

bool allFinite (const juce::AudioBuffer<float>& buffer, int numChannels);
float rms (const float* samples, int length);
} // namespace HostedAudio
