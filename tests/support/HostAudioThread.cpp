/*
 * Feeds the processor from two loops built once: the track goes to the main channels and the voice
 * to the sidechain ones. Both are copied into one buffer that serves as input and output. Each
 * process call fills that buffer, then runs processBlock over only blockSize samples of it, so
 * output() shows the last block's result.
 */
#include "support/HostAudioThread.h"

#include <chrono>
#include <string>
#include <thread>

namespace
{
constexpr int loopLength = 144000; // three seconds at 48 kHz: half a second of voice, then a pause
constexpr int voiceLength = 24000; // the pause is long enough for the carve to go flat again
} // namespace

HostAudioThread::HostAudioThread (ProcessorHarness& harness)
    : h (harness), track (2, loopLength), voice (2, loopLength), io (harness.mainChannels + harness.sidechainChannels, maximumBlock)
{
    const auto tone = sine (220.0, 48000.0, loopLength, 0.4f);
    // Each channel gets its own noise seed, so the two channels differ. The voice is noise for its
    // first voiceLength samples and silent after that.
    for (int ch = 0; ch < 2; ++ch)
    {
        const auto hiss = noise (loopLength, 0.05f, static_cast<unsigned> (11 + ch));
        const auto speech = noise (loopLength, 0.5f, static_cast<unsigned> (21 + ch));
        for (int i = 0; i < loopLength; ++i)
        {
            const auto n = static_cast<size_t> (i);
            track.setSample (ch, i, tone[n] + hiss[n]);
            voice.setSample (ch, i, i < voiceLength ? speech[n] : 0.0f);
        }
    }
}

void HostAudioThread::fill (int blockSize)
{
    for (int i = 0; i < blockSize; ++i)
    {
        // The read point wraps, so a block can straddle the loop's end. From position 143900, a
        // 512-sample block reads 100 samples and then starts again at 0, leaving position at 412.
        const auto at = (position + i) % loopLength;
        for (int ch = 0; ch < h.mainChannels; ++ch)
            io.setSample (ch, i, track.getSample (ch, at));
        for (int ch = 0; ch < h.sidechainChannels; ++ch)
            io.setSample (h.mainChannels + ch, i, voice.getSample (ch, at));
    }
    position = (position + blockSize) % loopLength;
}

void HostAudioThread::process (int blockSize)
{
    jassert (blockSize > 0 && blockSize <= maximumBlock);
    fill (blockSize);
    juce::AudioBuffer<float> view (io.getArrayOfWritePointers(), io.getNumChannels(), blockSize);

    // The scope opens after fill, so only the processor's own calls are counted. It clears the
    // thread's counts, which are then added to seen.
    RealtimeGuard::Scope scope;
    h.processor.processBlock (view, midi);
    seen += scope.counts();
    lastBlock = blockSize;
}

void HostAudioThread::processSamples (int totalSamples, int blockSize)
{
    for (int done = 0; done < totalSamples; done += blockSize)
        process (juce::jmin (blockSize, totalSamples - done));
}

void HostAudioThread::reset()
{
    RealtimeGuard::Scope scope;
    h.processor.reset();
    seen += scope.counts();
}

bool HostAudioThread::processUntilSettled (int blockSize)
{
    for (int i = 0; i < 20000; ++i)
    {
        if (h.processor.isReverbSettled())
            return true;
        process (blockSize);
        // The sleep comes after the block's scope has closed, so it adds nothing to seen.
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }
    return h.processor.isReverbSettled();
}

std::string describe (const RealtimeGuard::Counts& c)
{
    return std::to_string (c.allocations) + " allocations, " + std::to_string (c.frees) + " frees, " + std::to_string (c.locks)
           + " locks, " + std::to_string (c.waits) + " waits";
}
