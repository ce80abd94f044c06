#pragma once

#include "RenderOptions.h"

#include <functional>

struct RenderSummary
{
    double sampleRate = 0.0;
    double trackSeconds = 0.0;
    double tailSeconds = 0.0;
    int channels = 0;
    float inputPeak = 0.0f;  // linear
    float inputRms = 0.0f;   // linear, over the track
    float outputPeak = 0.0f; // linear
    float outputRms = 0.0f;  // linear, over everything written
    float largestDistance = 0.0f; // highest visible distance amount, 0 to 1
    juce::String character;
    juce::String preset; // empty when none was asked for
    double speed = 0.0; // times real time
    juce::File output;
};

struct RenderResult
{
    int exitCode = 0; // 0 success, 1 file problem, 2 bad request
    juce::String error;
    RenderSummary summary;
};

// Runs the whole render. Nothing is written unless it succeeds: the output (and the
// readings file) go to temporary files beside their targets and are renamed at the end.
RenderResult render (const RenderOptions& options, const std::function<void (double)>& progress = {});

// The one-line summary printed at the end of a render.
juce::String describe (const RenderSummary& summary);
