#pragma once

#include "SnapshotOptions.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

class NadrelProcessor;

struct SnapshotResult
{
    int exitCode = 0; // 0 drawn, 1 something could not be done, 2 a bad request
    juce::String error;
    juce::Image image;
};

// Draws what the options ask for: the editor that the processor creates, as a host would show
// it at the chosen window size, or one control or the gallery. Reads the settings file under
// HOME and writes the scale into it, so HOME must be a scratch folder (main makes one).
SnapshotResult takeSnapshot (const SnapshotOptions& options);

// The --set values in order, through the parameters' own text-to-value functions; the first
// error, or an empty string.
juce::String applySettings (NadrelProcessor& processor, const SnapshotOptions& options);
