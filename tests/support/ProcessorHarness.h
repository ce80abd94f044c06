#pragma once

#include "engine/PluginProcessor.h"

#include <functional>
#include <vector>

// Drives a NadrelProcessor the way a host does: a layout, a prepare, blocks of audio.
struct ProcessorHarness
{
    explicit ProcessorHarness (int mainChannels = 2, int sidechainChannels = 2, double rate = 48000.0, int block = 512);

    // Sets a parameter by its plain value, through the host path.
    void set (const char* id, float plainValue);
    void setNormalised (const char* id, float value01);

    // Processes main (and sidechain) audio in host blocks of `block` samples; returns the
    // main output. Missing sidechain channels are silent. afterBlock, if given, is called
    // after every block (to take the readings, as the editor would).
    std::vector<std::vector<float>> run (const std::vector<std::vector<float>>& main,
                                         const std::vector<std::vector<float>>& sidechain = {}, int block = -1,
                                         const std::function<void()>& afterBlock = {});

    // The same, in calls whose lengths follow `callLengths` over and over (a host that splits
    // its blocks at automation points, or plays tiny buffers).
    std::vector<std::vector<float>> runInCalls (const std::vector<std::vector<float>>& main, const std::vector<std::vector<float>>& sidechain,
                                                const std::vector<int>& callLengths, const std::function<void()>& afterBlock = {});

    // Silent blocks, with short pauses for the Nimbus builder, until the reverb that plays is
    // the one the parameters ask for; false if that never happens.
    bool settleReverb();

    NadrelProcessor processor;
    int mainChannels;
    int sidechainChannels;
    double sampleRate;
    int blockSize;
};

std::vector<float> sine (double hz, double rate, int length, float amplitude);
std::vector<float> noise (int length, float amplitude, unsigned seed = 1);
float rmsDb (const std::vector<float>& x, int from = 0, int to = -1);
