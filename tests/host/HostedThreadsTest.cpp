#include "HostedPluginTest.h"
#include "PlayingThread.h"
#include "PluginChunk.h"

#include <chrono>
#include <thread>

// A host calls the plug-in from two threads at once: its audio thread processes block after
// block while its message thread restores a state (a project loads, an undo in the host) or
// moves parameters (automation written by hand, a control surface). The test's own thread is
// JUCE's message thread here.

namespace
{
using namespace std::chrono_literals;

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
        PlayingThread audio (*plugin, 48000.0, 256);
        for (int i = 0; i < 60; ++i)
        {
            const auto& state = i % 2 == 0 ? nimbusHall : classicRoom;
            plugin->setStateInformation (state.getData(), int (state.getSize()));
            audio.waitForBlocks (2);
        }
        audio.waitForBlocks (4);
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
        PlayingThread audio (*plugin, 48000.0, 256);
        for (int round = 0; round < 200; ++round)
        {
            for (auto* p : parameters)
                p->setValueNotifyingHost (random.nextFloat());
            std::this_thread::sleep_for (200us);
        }
        audio.waitForBlocks (4);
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
