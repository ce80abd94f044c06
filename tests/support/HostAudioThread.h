#pragma once

#include "support/ProcessorHarness.h"
#include "support/RealtimeGuard.h"

#include <juce_audio_basics/juce_audio_basics.h>

// Plays a host's audio thread for a prepared processor: a looped stereo track (a tone with
// some noise) and a looped voice that speaks in bursts, so the detector, the carve and the
// reverb go on and off. Every processBlock and reset runs inside a RealtimeGuard scope and
// what the guard saw is added up in `seen`. Parameters are changed between blocks, outside
// the guard, as a host's message thread would.
class HostAudioThread
{
public:
    static constexpr int maximumBlock = 8192;

    explicit HostAudioThread (ProcessorHarness& harness);

    void process (int blockSize);
    void processSamples (int totalSamples, int blockSize);
    void reset();

    // Blocks with a short pause between them, so the Nimbus builder and the convolution's
    // loader get time, until the reverb that plays is the one the parameters ask for.
    // False if that never happens (the cap only keeps a broken build from hanging a run).
    bool processUntilSettled (int blockSize);

    // The last block's output on the main bus, channel by channel.
    const float* output (int channel) const noexcept { return io.getReadPointer (channel); }
    int lastBlockSize() const noexcept { return lastBlock; }

    RealtimeGuard::Counts seen;

private:
    void fill (int blockSize);

    ProcessorHarness& h;
    juce::AudioBuffer<float> track, voice, io;
    juce::MidiBuffer midi;
    int position = 0;
    int lastBlock = 0;
};

// "3 allocations, 0 frees, 1 locks, 0 waits", for failure messages.
std::string describe (const RealtimeGuard::Counts& counts);
