#include "HostedPluginTest.h"

#include <chrono>
#include <iterator>
#include <thread>
#include <vector>

// What strict plug-in validators put a plug-in through: every common sample rate, calls from
// zero samples up, sizes that change from call to call, a second prepare at another rate
// without a release in between, a reset while audio flows; here with every reverb character
// in every size class, fed by a sidechain that pushes the track back. No output sample may
// be infinite, NaN or subnormal (not even while the input is), and the reverb must be heard.

namespace
{
// Plays buffers through the plug-in in calls of the pattern's sizes, continuing the pattern
// from one buffer to the next as a host's stream does.
class BlockPattern
{
public:
    explicit BlockPattern (std::vector<int> sizesIn) : sizes (std::move (sizesIn)) {}

    void play (juce::AudioPluginInstance& plugin, juce::AudioBuffer<float>& buffer)
    {
        juce::MidiBuffer midi;
        for (int start = 0; start < buffer.getNumSamples();)
        {
            const auto length = juce::jmin (sizes[next], buffer.getNumSamples() - start);
            next = (next + 1) % sizes.size();
            juce::AudioBuffer<float> block (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), start, length);
            plugin.processBlock (block, midi);
            start += length;
        }
    }

private:
    std::vector<int> sizes;
    size_t next = 0;
};

struct RateCase
{
    double rate;
    int preparedBlockSize;
    std::vector<int> blocks;
};

// Hosts split blocks at automation points and loop ends: runs of single samples between
// full blocks, and empty calls that only carry parameter changes.
std::vector<int> singlesThenFull()
{
    std::vector<int> sizes (31, 1);
    sizes.push_back (481);
    sizes.push_back (512);
    return sizes;
}

// Between them the rates use every block size a validator tries (1, 16, 64, 511, 512, 1024,
// 4096); the odd ones are where sub-blocks and convolution partitions go wrong.
const RateCase rateCases[] = {
    { 44100.0, 512, singlesThenFull() },
    { 48000.0, 4096, { 4096, 1, 0, 16, 64, 511, 512, 1024 } },
    { 88200.0, 64, { 64, 16 } },
    { 96000.0, 1024, { 1024, 511 } },
    { 192000.0, 512, { 512 } },
};

constexpr int numCharacters = 6;
constexpr int numSizeClasses = 3;

// Every character once at every rate; the size class it uses moves on with the rate, so each
// character meets all three size classes, and the room size alternates between its extremes
// (the longest and the shortest delay lines).
int sizeClassFor (int rateIndex, int character)
{
    return (character + rateIndex) % numSizeClasses;
}

const char* roomSizeFor (int rateIndex, int character)
{
    return (character + rateIndex) % 2 == 0 ? "100" : "0";
}

// The track fades to nothing: a host's fade-out leaves values below the smallest normal
// float, and a filter fed with them without flush-to-zero passes them on.
juce::AudioBuffer<float> fadedOut (double rate, double seconds, juce::int64 seed, int trackChannels, int sidechainChannels)
{
    juce::AudioBuffer<float> buffer (trackChannels + sidechainChannels, juce::roundToInt (rate * seconds));
    buffer.clear();
    for (int ch = 0; ch < trackChannels; ++ch)
        HostedAudio::fillNoise (buffer.getWritePointer (ch), buffer.getNumSamples(), 1.0e-38f, seed + ch);
    return buffer;
}
} // namespace

class HostedProcessing : public HostedPluginTest
{
protected:
    // One character in one size class: switched to while playing, then the host restarts
    // (as at a transport stop: release and prepare; JUCE's LV2 host instantiates anew and
    // restores the state), plays the track with the voice, resets between two blocks (a VST3
    // host stops processing, which resets the plug-in, then deactivates and activates it; LV2
    // has no reset), listens to the reverb alone, and lets the track fade out.
    void playSegment (BlockPattern& blocks, double rate, int blockSize, int rateIndex, int character)
    {
        const auto sizeClass = sizeClassFor (rateIndex, character);
        SCOPED_TRACE (juce::String ("character ") + juce::String (character) + ", size class " + juce::String (sizeClass)
                      + ", size " + roomSizeFor (rateIndex, character));

        const auto choice = [] (int index, int count) { return float (index) / float (count - 1); };
        parameterWithId ("reverbCharacter")->setValueNotifyingHost (choice (character, numCharacters));
        parameterWithId ("reverbType")->setValueNotifyingHost (choice (sizeClass, numSizeClasses));
        ASSERT_TRUE (setText ("reverbSize", roomSizeFor (rateIndex, character)));
        ASSERT_TRUE (setText ("listen", "Off"));

        // Whatever layout the host has set: the main bus first, then the sidechain.
        const auto trackChannels = plugin->getChannelCountOfBus (true, 0);
        const auto sidechainChannels = plugin->getTotalNumInputChannels() - trackChannels;
        const auto trackWithVoice = [&] (double seconds, juce::int64 seed) {
            return HostedAudio::noiseTrackWithVoice (rate, seconds, 0.5f, seed, trackChannels, sidechainChannels);
        };

        const auto seed = juce::int64 (100 * rateIndex + 10 * character);
        HostedAudio::SampleFaults faults;
        const auto play = [&] (juce::AudioBuffer<float> buffer) {
            blocks.play (*plugin, buffer);
            faults.add (HostedAudio::inspect (buffer, trackChannels));
            return buffer;
        };

        play (trackWithVoice (0.03, seed));

        plugin->releaseResources();
        ASSERT_TRUE (prepare (rate, blockSize));
        play (trackWithVoice (0.08, seed + 3));

        plugin->reset();
        play (trackWithVoice (0.08, seed + 6));

        // Nimbus stays silent until the builder thread has made its response (LV2 hosts
        // restart by instantiating anew, so the response is built after the state arrives).
        // Played at the pace of a real host meanwhile, for at most a few seconds of audio.
        ASSERT_TRUE (setText ("listen", "Reverb"));
        bool heard = false;
        for (int chunk = 0; chunk < 60 && ! heard; ++chunk)
        {
            if (chunk > 0)
                std::this_thread::sleep_for (std::chrono::milliseconds (50));
            const auto reverbAlone = play (trackWithVoice (0.05, seed + 9 + chunk));
            heard = HostedAudio::rms (reverbAlone.getReadPointer (0), reverbAlone.getNumSamples()) > 1.0e-3f;
        }
        EXPECT_TRUE (heard) << "the reverb stays silent while the voice pushes the track back";

        // Bypassed, the output is the input alone once the crossfade is over, with no reverb
        // tail to cover what the track's fade-out leaves.
        ASSERT_TRUE (setText ("listen", "Off"));
        plugin->getBypassParameter()->setValueNotifyingHost (1.0f);
        play (fadedOut (rate, 0.1, seed + 12, trackChannels, sidechainChannels));
        plugin->getBypassParameter()->setValueNotifyingHost (0.0f);

        expectCleanOutput (faults);
    }

    // Every character in turn at one rate, in calls of the pattern's sizes; prepared again
    // first, without a release if the host had already prepared.
    void playEveryCharacter (const RateCase& c, int rateIndex)
    {
        SCOPED_TRACE (juce::String (c.rate) + " Hz, prepared for " + juce::String (c.preparedBlockSize));
        ASSERT_TRUE (prepare (c.rate, c.preparedBlockSize));
        BlockPattern blocks (c.blocks);
        for (int character = 0; character < numCharacters; ++character)
            playSegment (blocks, c.rate, c.preparedBlockSize, rateIndex, character);
    }
};

TEST_P (HostedProcessing, EveryRateBlockSizeAndCharacter)
{
    // Each rate follows the last without a release: the host only prepares again.
    for (int rateIndex = 0; rateIndex < int (std::size (rateCases)); ++rateIndex)
        playEveryCharacter (rateCases[rateIndex], rateIndex);
    plugin->releaseResources();
}

INSTANTIATE_TEST_SUITE_P (Formats, HostedProcessing, allBundleFormats, BundleFormatName());

// Some hosts call with more samples than they prepared for. Only LV2 gets here: a VST3 host
// must keep to the maxSamplesPerBlock it set up, and JUCE 7.0.5's VST3 wrapper copies every
// call into scratch channels of the prepared length, so a longer call overruns the wrapper's
// own buffer before the plug-in sees it. The LV2 wrapper grows its buffer and passes the call on.
class HostedLongerBlocks : public HostedProcessing
{
};

TEST_P (HostedLongerBlocks, MoreSamplesThanPreparedFor)
{
    playEveryCharacter ({ 48000.0, 512, { 4096, 513, 1024, 1 } }, 1);
    plugin->releaseResources();
}

INSTANTIATE_TEST_SUITE_P (Formats, HostedLongerBlocks, ::testing::Values (BundleFormat::lv2), BundleFormatName());

// A mono track sends its one channel into the reverb and gets the reverb back on it; here
// with a mono sidechain. Only VST3: an LV2 host can only use the ports the bundle declares.
class HostedMonoTrack : public HostedProcessing
{
};

TEST_P (HostedMonoTrack, EveryCharacter)
{
    juce::AudioProcessor::BusesLayout mono;
    mono.inputBuses.add (juce::AudioChannelSet::mono());
    mono.inputBuses.add (juce::AudioChannelSet::mono());
    mono.outputBuses.add (juce::AudioChannelSet::mono());
    ASSERT_TRUE (plugin->setBusesLayout (mono));

    playEveryCharacter ({ 48000.0, 1024, { 1024, 1, 511, 64 } }, 1);
    plugin->releaseResources();
}

INSTANTIATE_TEST_SUITE_P (Formats, HostedMonoTrack, ::testing::Values (BundleFormat::vst3), BundleFormatName());
