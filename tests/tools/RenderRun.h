#pragma once

#include "SoundFile.h"

#include <juce_core/juce_core.h>

#include <vector>

// Helpers for tests that run the renderer and look at what it wrote.
struct Run
{
    int status;
    juce::String out; // stdout
    juce::String err; // stderr
    juce::String all() const { return out + err; }
};

// Runs the built renderer as a user would, with stdout and stderr apart.
Run runRenderer (const juce::StringArray& args);

// Runs ffmpeg quietly (an encoder the renderer has no part in); true when it succeeded.
bool ffmpeg (const juce::StringArray& args);

// The format a file's first bytes show ("wav", "rf64", "aiff", "flac", "vorbis", "opus", "mp3"),
// or "unknown".
juce::String formatFromHeader (const juce::File& file);

// A whole file decoded through libsndfile, one vector per channel.
struct Decoded
{
    std::vector<std::vector<float>> channels;
    int sampleRate = 0;
    Depth depth = Depth::int16;
    AudioTags tags;
    juce::String tag (int type) const;
    size_t frames() const { return channels.empty() ? 0 : channels[0].size(); }
};
Decoded decode (const juce::File& file);

// Level in dB of the samples [from, from + count) of a channel (RMS).
double levelDb (const std::vector<float>& samples, size_t from, size_t count);
