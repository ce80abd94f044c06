#pragma once

#include "dsp/PartitionedConvolution.h"
#include "dsp/SharedBuffer.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <memory>

// A response recorded at one rate, made ready to play at another exactly as the framework's
// convolution does it: its first two channels, resampled by JUCE's resampling source and scaled
// by the ratio of the rates (a response at the processing rate is copied as it is).
juce::AudioBuffer<float> responseAtRate (const juce::AudioBuffer<float>& response, double responseRate, double sampleRate);

// A convolution playing responseAtRate's result (at the processing rate, the response itself),
// sharing its transformed response with every other convolution of the same samples.
std::unique_ptr<PartitionedConvolution> convolutionAtRate (const SharedBuffer& response, double responseRate, double sampleRate);
