#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <vector>

// Small WAV fixtures for tests of file-based tools.
juce::MemoryBlock wavBytes (const std::vector<std::vector<float>>& channels, double rate, int bits = 24);
bool writeWav (const juce::File& file, const std::vector<std::vector<float>>& channels, double rate, int bits = 24);
std::vector<std::vector<float>> readAudio (const juce::File& file, double* rate = nullptr, int* bits = nullptr);

// A fresh folder under the test home, removed when the object goes.
struct ScratchFolder
{
    ScratchFolder();
    ~ScratchFolder();
    juce::File operator/ (const char* name) const { return folder.getChildFile (name); }
    juce::File folder;
};
