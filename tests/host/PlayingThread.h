#pragma once

#include "HostedAudio.h"

#include <atomic>
#include <thread>

// A host's audio thread: a noise track and a voice-like sidechain (HostedAudio::
// noiseTrackWithVoice), looped block after block into a prepared instance until stopped. It
// holds the plug-in's callback lock around each call, as JUCE's own hosts do, and inspects
// every output block.
class PlayingThread
{
public:
    enum class Pace
    {
        asFastAsItCan, // as many calls as possible against what the other threads do
        realTime       // a block per block of time, as a host playing to a sound card (when
                       // the plug-in keeps up); leaves the message thread its share of the cores
    };

    PlayingThread (juce::AudioPluginInstance& plugin, double sampleRate, int blockSize, Pace pace = Pace::asFastAsItCan);
    ~PlayingThread();

    void stop();

    // Read once stopped.
    const HostedAudio::SampleFaults& faults() const { return seen; }
    int blocksPlayed() const { return played.load(); }

    // Until at least `blocks` more blocks have been played (a generous time-out only guards
    // against a hang).
    void waitForBlocks (int blocks) const;

private:
    void run();

    juce::AudioPluginInstance& plugin;
    const int block;
    const double blockSeconds;
    const Pace pace;
    const juce::AudioBuffer<float> source;
    HostedAudio::SampleFaults seen;
    std::atomic<int> played { 0 };
    std::atomic<bool> running { true };
    std::thread thread; // last: starts once everything it uses is there
};
