#pragma once

#include <juce_core/juce_core.h>

#include <utility>
#include <vector>

// Command line of nadrel-render, parsed without touching any file.
struct RenderOptions
{
    juce::File track;
    juce::File output;
    juce::File sidechain; // none when it is juce::File()
    juce::File readings;  // none when it is juce::File()
    std::vector<std::pair<juce::String, juce::String>> settings; // ID, value text, in order given
    juce::String preset;             // a preset name or a preset file; empty for none
    size_t settingsBeforePreset = 0; // how many --set came before --preset (applied first)
    int blockSize = 512;
    double tailSeconds = -1.0; // negative: the plug-in's own tail length
    bool floatOutput = false;
    bool help = false;
    bool listParameters = false;
};

struct ParsedOptions
{
    RenderOptions options;
    juce::String error; // empty when the command line was understood
};

ParsedOptions parseRenderOptions (const juce::StringArray& args);

juce::String renderUsage();
