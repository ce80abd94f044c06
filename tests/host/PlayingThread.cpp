/*
 * Plays a looped source into a plug-in instance on a thread of its own. The constructor starts
 * run(), which copies each block out of the source, processes it under the plug-in's callback
 * lock, inspects the output into seen and then counts it in played. stop() clears running and
 * joins, and waitForBlocks polls played from another thread.
 */
#include "PlayingThread.h"

#include <chrono>

PlayingThread::PlayingThread (juce::AudioPluginInstance& pluginIn, double sampleRate, int blockSize, Pace paceIn)
    : plugin (pluginIn), block (blockSize), blockSeconds (blockSize / sampleRate), pace (paceIn), source (HostedAudio::noiseTrackWithVoice (sampleRate, 1.0, 0.5f, 7)),
      thread ([this] { run(); })
{
}

PlayingThread::~PlayingThread() { stop(); }

void PlayingThread::stop()
{
    running = false;
    if (thread.joinable())
        thread.join();
}

void PlayingThread::waitForBlocks (int blocks) const
{
    using namespace std::chrono_literals;
    const auto target = blocksPlayed() + blocks;
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (blocksPlayed() < target && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for (1ms);
}

void PlayingThread::run()
{
    juce::AudioBuffer<float> work (source.getNumChannels(), block);
    juce::MidiBuffer midi;
    const auto started = std::chrono::steady_clock::now();
    // The start wraps modulo the source length minus one block, so each copy stays inside the
    // source; with 48000 samples and blocks of 512, starts run from 0 to 47487.
    for (int start = 0; running; start = (start + block) % (source.getNumSamples() - block))
    {
        if (pace == Pace::realTime)
            std::this_thread::sleep_until (started + std::chrono::duration<double> (played.load() * blockSeconds));
        for (int ch = 0; ch < work.getNumChannels(); ++ch)
            work.copyFrom (ch, 0, source, ch, start, block);
        {
            const juce::ScopedLock lock (plugin.getCallbackLock());
            plugin.processBlock (work, midi);
        }
        seen.add (HostedAudio::inspect (work, 2));
        ++played;
    }
}
