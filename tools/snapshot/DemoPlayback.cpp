/*
 * Plays a looped demo through a processor. A bed goes to the main inputs and a voice to any
 * sidechain inputs, both built once in the constructor as loops of loopLength samples. play
 * prepares the processor and runs it block by block for the requested seconds. Each time the
 * processed audio passes a frame boundary, it calls frame with that frame's time, so a caller can
 * capture images in step with the sound.
 */
#include "DemoPlayback.h"

#include "DemoBed.h"
#include "SyllableVoice.h"
#include "engine/PluginProcessor.h"

#include <cmath>

namespace
{
const int loopLength = static_cast<int> (std::llround (DemoBed::loopSeconds * DemoPlayback::sampleRate));

// Copies `count` samples of the looped source starting at `position` into the destination.
void copyLooped (const float* source, float* destination, juce::int64 position, int count)
{
    // The modulo wraps the read index, so playback past the loop's end starts over from its
    // beginning.
    for (int i = 0; i < count; ++i)
        destination[i] = source[(position + i) % loopLength];
}
} // namespace

DemoPlayback::DemoPlayback()
    : bedLoop (DemoBed::make (loopLength, sampleRate)),
      voiceLoop (SyllableVoice::make (loopLength, sampleRate))
{
}

bool DemoPlayback::play (NadrelProcessor& processor, double seconds, const std::function<void (double)>& frame) const
{
    // Each frame's sample position is rounded from k times the period, so rounding errors do not
    // pile up over many frames.
    auto frameSample = [] (juce::int64 k) { return static_cast<juce::int64> (std::llround (static_cast<double> (k) * framePeriod * sampleRate)); };
    // The small epsilon keeps an exact duration from losing its last frame when seconds divided by
    // the period lands just below a whole number.
    const auto lastFrame = static_cast<juce::int64> (std::floor (seconds / framePeriod + 1.0e-9));
    const auto total = static_cast<juce::int64> (std::llround (seconds * sampleRate));

    if (total > 0)
    {
        processor.setRateAndBufferSizeDetails (sampleRate, blockSize);
        processor.prepareToPlay (sampleRate, blockSize);
        // As in an offline render: a Nimbus response is built in prepare, so the audio never
        // depends on when a background thread finishes.
        for (int attempt = 0; attempt < 3 && ! processor.isReverbSettled(); ++attempt)
            processor.prepareToPlay (sampleRate, blockSize);
        // If the reverb is still unsettled after up to three more prepares, play fails before
        // reporting any frame.
        if (! processor.isReverbSettled())
            return false;
    }

    // Frame 0 is reported before any audio, and is still reported when total is zero.
    frame (0.0);

    const auto mainChannels = processor.getMainBusNumInputChannels();
    const auto sidechainChannels = processor.getTotalNumInputChannels() - mainChannels;
    juce::AudioBuffer<float> io (juce::jmax (processor.getTotalNumInputChannels(), processor.getTotalNumOutputChannels()), blockSize);
    juce::MidiBuffer midi;
    juce::int64 nextFrame = 1;

    for (juce::int64 position = 0; position < total;)
    {
        const auto n = static_cast<int> (juce::jmin (static_cast<juce::int64> (blockSize), total - position));
        // view shares io's memory but spans only n samples, so a final short block is processed at
        // its true length. Clearing it also silences channels that only carry output.
        juce::AudioBuffer<float> view (io.getArrayOfWritePointers(), io.getNumChannels(), n);
        view.clear();
        for (int ch = 0; ch < mainChannels; ++ch)
            copyLooped (bedLoop.getReadPointer (ch % bedLoop.getNumChannels()), view.getWritePointer (ch), position, n);
        for (int ch = 0; ch < sidechainChannels; ++ch)
            copyLooped (voiceLoop.getReadPointer (0), view.getWritePointer (mainChannels + ch), position, n);

        processor.processBlock (view, midi);
        position += n;

        // Several frames can fire after one block when the block spans more than one frame period.
        for (; nextFrame <= lastFrame && frameSample (nextFrame) <= position; ++nextFrame)
            frame (static_cast<double> (nextFrame) * framePeriod);
    }

    // Resources are released only when the processor was prepared above.
    if (total > 0)
        processor.releaseResources();
    return true;
}
