#pragma once

#include "RenderOptions.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>

// The renderer's audio inputs, opened and checked before anything is processed: the track
// (mono or stereo) and the optional sidechain at the same rate.
struct InputFiles
{
    std::unique_ptr<juce::AudioFormatReader> track;
    std::unique_ptr<juce::AudioFormatReader> sidechain;
    int channels = 0;
    int sidechainChannels = 0;
    double sampleRate = 0.0;
    juce::int64 trackLength = 0;     // frames actually present in the track file
    juce::int64 sidechainLength = 0; // likewise for the sidechain

    int exitCode = 0; // 0 when usable, otherwise the renderer's exit status
    juce::String error;

    static InputFiles open (const RenderOptions& options, juce::AudioFormatManager& formats);
};

// A damaged header can claim far more audio than its file holds. Uncompressed files are read
// up to the data that is really there; a compressed file whose claim no encoder could reach
// is refused. Returns the usable length, or -1 when the claim is impossible.
juce::int64 plausibleLength (const juce::AudioFormatReader& reader, juce::int64 fileBytes);
