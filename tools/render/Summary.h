#pragma once

#include <juce_core/juce_core.h>

// What a render did, for the lines printed at its end.
struct RenderSummary
{
    juce::File track;
    juce::File output;
    juce::String outputFormat; // "WAV, 24-bit", "MP3, 192 kb/s"
    double sampleRate = 0.0;
    int writtenRate = 0; // the output's rate when the format needed another one
    int channels = 0;
    double trackSeconds = 0.0;
    double tailSeconds = 0.0;

    // EBU R128 over the track's own length (the output's tail apart).
    double inputLufs = 0.0, inputTruePeakDb = 0.0;
    double outputLufs = 0.0, outputTruePeakDb = 0.0;
    double outputPeakDb = 0.0; // sample peak over everything written
    double tailPeakDb = 0.0;   // sample peak of the tail alone

    float largestDistance = 0.0f; // highest distance applied, 0 to 1 (0 while bypassed)
    juce::String character, sizeClass, reverbSize;
    juce::String preset;    // empty when none was asked for
    juce::String sidechain; // how the sidechain was used; empty when none was given
    double speed = 0.0;     // times real time
    juce::int64 clippedSamples = 0;
};

// The lines printed at the end of a render (no trailing newline).
juce::String describe (const RenderSummary& summary);

// "-12.3" with one decimal, "-inf" for silence.
juce::String decibelText (double db);
