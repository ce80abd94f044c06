#pragma once

#include "OutputFormat.h"

#include <juce_core/juce_core.h>

#include <optional>
#include <utility>
#include <vector>

// Command line of nadrel-render, parsed without touching any file.
struct RenderOptions
{
    std::vector<juce::File> tracks;
    juce::File output;          // the output file, or the folder when outputIsFolder
    bool outputIsFolder = false;
    std::optional<Codec> folderFormat; // --format: the outputs' format in a folder; none: each track's own
    juce::File sidechain;       // none when it is juce::File()
    juce::File readings;        // none when it is juce::File(); a folder when readingsIsFolder
    bool readingsIsFolder = false;
    std::vector<std::pair<juce::String, juce::String>> settings; // ID, value text, in order given
    juce::String preset;             // a preset name or a preset file; empty for none
    size_t settingsBeforePreset = 0; // how many --set came before --preset (applied first)
    int blockSize = 512;
    double tailSeconds = -1.0;        // negative: until the output has died away
    std::optional<Depth> depth;       // --bits or --float; none: from the track
    std::optional<double> quality;    // --quality; none: the format's default
    int jobs = 0;                     // tracks rendered at once; 0: one per core
    juce::String savePreset;          // --save-preset NAME|FILE: save and do not render
    bool help = false;
    bool version = false;
    bool listParameters = false;
    bool listPresets = false;
};

struct ParsedOptions
{
    RenderOptions options;
    juce::String error; // empty when the command line was understood
};

ParsedOptions parseRenderOptions (const juce::StringArray& args);

juce::String renderUsage();

// One track's files in a run.
struct JobFiles
{
    juce::File track;
    juce::File output;
    juce::File readings; // none when it is juce::File()
    Codec codec = Codec::wav;
};

// The files of every track in the run, or an error (a bad command line: exit status 2) when an
// output's format is unknown, two outputs collide or an output would overwrite an input.
struct JobPlan
{
    std::vector<JobFiles> jobs;
    juce::String error;
};
JobPlan planJobs (const RenderOptions& options);
