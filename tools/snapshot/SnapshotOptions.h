#pragma once

#include <juce_core/juce_core.h>

#include <utility>
#include <vector>

struct SnapshotOptions
{
    juce::File output;
    double scale = 1.0;
    bool advanced = false;
    std::vector<std::pair<juce::String, juce::String>> settings; // --set ID=VALUE, in order
    double playSeconds = 0.0;
    bool sidechain = true;
    juce::String widget; // empty for the whole editor
    bool help = false;
};

struct ParsedSnapshotOptions
{
    SnapshotOptions options;
    juce::String error; // empty when the command line is good
};

ParsedSnapshotOptions parseSnapshotOptions (const juce::StringArray& args);
juce::String snapshotUsage();
