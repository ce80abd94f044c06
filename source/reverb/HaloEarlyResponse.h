#pragma once

#include "dsp/SharedBuffer.h"

#include <juce_audio_basics/juce_audio_basics.h>

// The Halo engine's own take on a room response: wider (side raised against mid), blurred
// by a short noise kernel and rounded off above 5 kHz, with its energy unchanged so the
// early level stays that of the room. Runs once per response, outside the audio thread.
namespace HaloEarlyResponse
{
// The reshaped stereo response, made once per process for each response, rate and size class
// and shared; responses with fewer than two channels or no samples are left as they are.
SharedBuffer shaped (const SharedBuffer& response, double responseSampleRate, int sizeClass);

// The same in place.
void shape (juce::AudioBuffer<float>& response, double responseSampleRate, int sizeClass);

// Sum of squares over all channels, in double precision.
double energy (const juce::AudioBuffer<float>& buffer);
} // namespace HaloEarlyResponse
