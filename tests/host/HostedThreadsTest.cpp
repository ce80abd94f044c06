#include "HostedPluginTest.h"
#include "PluginChunk.h"

#include <atomic>
#include <chrono>
#include <thread>

// A host calls the plug-in from two threads at once: its audio thread processes block after
// block while its message thread restores a state (a project loads, an undo in the host) or
// moves parameters (automation written by hand, a control surface). The test's own thread is
// JUCE's message thread here.

namespace
{
using namespace std::chrono_literals;

// The host's audio thread: the track and the voice, block after block, until stopped. It
// holds the plug-in's callback lock around each call, as JUCE's own hosts do.
class AudioThread
{
public:
    AudioThread (juce::AudioPluginInstance& pluginIn, double rate, int blockIn)
        : plugin (pluginIn), block (blockIn), source (HostedAudio::noiseTrackWithVoice (rate, 1.0, 0.5f, 7)),
          thread ([this] { run(); })
    {
    }

    ~AudioThread() { stop(); }

    void stop()
    {
        running = false;
        if (thread.joinable())
            thread.join();
    }

    // Read once stopped.
    const HostedAudio::SampleFaults& faults() const { return seen; }
    int blocksPlayed() const { return played.load(); }

private:
    void run()
    {
        juce::AudioBuffer<float> work (source.getNumChannels(), block);
        juce::MidiBuffer midi;
        for (int start = 0; running; start = (start + block) % (source.getNumSamples() - block))
        {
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

    juce::AudioPluginInstance& plugin;
    const int block;
    const juce::AudioBuffer<float> source;
    HostedAudio::SampleFaults seen;
    std::atomic<int> played { 0 };
    std::atomic<bool> running { true };
    std::thread thread; // last: starts once everything it uses is there
};

// Until the audio thread has played at least `blocks` more blocks (a generous time-out only
// guards against a hang).
void waitForBlocks (const AudioThread& audio, int blocks)
{
    const auto target = audio.blocksPlayed() + blocks;
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (audio.blocksPlayed() < target && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for (1ms);
}

std::vector<float> pluginValues (juce::AudioPluginInstance& plugin, BundleFormat format)
{
    juce::MemoryBlock state;
    plugin.getStateInformation (state);
    const auto tree = PluginChunk::inHostState (state, format);
    std::vector<float> values;
    for (const auto& child : tree)
        if (child.hasType ("PARAM"))
            values.push_back (float (double (child.getProperty ("value"))));
    return values;
}
} // namespace

class HostedThreads : public HostedPluginTest
{
protected:
    // Two distinct states of this plug-in, saved by the host: Nimbus in a hall with the
    // carve on, and Classic in a room with the output turned down.
    std::pair<juce::MemoryBlock, juce::MemoryBlock> twoStates()
    {
        std::pair<juce::MemoryBlock, juce::MemoryBlock> states;
        EXPECT_TRUE (setText ("reverbCharacter", "Nimbus") && setText ("reverbType", "Hall") && setText ("carve", "80"));
        HostedAudio::runBlocks (*plugin, 2);
        plugin->getStateInformation (states.first);
        EXPECT_TRUE (setText ("reverbCharacter", "Classic") && setText ("reverbType", "Room") && setText ("output", "-6"));
        HostedAudio::runBlocks (*plugin, 2);
        plugin->getStateInformation (states.second);
        return states;
    }
};

TEST_P (HostedThreads, StateRestoredWhileTheAudioThreadPlays)
{
    ASSERT_TRUE (prepare (48000.0, 256));
    const auto [nimbusHall, classicRoom] = twoStates();
    ASSERT_FALSE (nimbusHall == classicRoom);

    {
        AudioThread audio (*plugin, 48000.0, 256);
        for (int i = 0; i < 60; ++i)
        {
            const auto& state = i % 2 == 0 ? nimbusHall : classicRoom;
            plugin->setStateInformation (state.getData(), int (state.getSize()));
            waitForBlocks (audio, 2);
        }
        waitForBlocks (audio, 4);
        audio.stop();

        expectCleanOutput (audio.faults());
        EXPECT_GT (audio.blocksPlayed(), 120);
    }

    // The last state restored is the one that holds.
    juce::MemoryBlock now;
    plugin->getStateInformation (now);
    EXPECT_TRUE (PluginChunk::inHostState (now, format()).isEquivalentTo (PluginChunk::inHostState (classicRoom, format())));
    plugin->releaseResources();
}

// Parameters moved from the message thread while the audio runs; once the moving stops, the
// plug-in holds exactly what a quiet host would have given it.
TEST_P (HostedThreads, ParametersMovedWhileTheAudioThreadPlays)
{
    ASSERT_TRUE (prepare (48000.0, 256));
    const auto& parameters = plugin->getParameters();
    juce::Random random (11);

    {
        AudioThread audio (*plugin, 48000.0, 256);
        for (int round = 0; round < 200; ++round)
        {
            for (auto* p : parameters)
                p->setValueNotifyingHost (random.nextFloat());
            std::this_thread::sleep_for (200us);
        }
        waitForBlocks (audio, 4);
        audio.stop();

        expectCleanOutput (audio.faults());
        EXPECT_GT (audio.blocksPlayed(), 4);
    }

    auto quiet = load();
    ASSERT_NE (quiet, nullptr) << loadError;
    ASSERT_TRUE (HostedAudio::prepare (*quiet, 48000.0, 256));
    const auto& quietParameters = quiet->getParameters();
    ASSERT_EQ (quietParameters.size(), parameters.size());
    for (int i = 0; i < parameters.size(); ++i)
        quietParameters[i]->setValueNotifyingHost (parameters[i]->getValue());
    HostedAudio::runBlocks (*quiet, 2);

    const auto values = pluginValues (*plugin, format());
    EXPECT_EQ (values.size(), 19u);
    EXPECT_EQ (values, pluginValues (*quiet, format()));

    quiet->releaseResources();
    plugin->releaseResources();
}

INSTANTIATE_TEST_SUITE_P (Formats, HostedThreads, allBundleFormats, BundleFormatName());
