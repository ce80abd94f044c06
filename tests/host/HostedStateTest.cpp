#include "HostedPluginTest.h"
#include "PluginChunk.h"

#include <cmath>

namespace
{
// The parameters a host restores through the plug-in's state. An LV2 host keeps its bypass
// on the "enabled" port, which JUCE's wrapper copies into the plug-in's bypass every block,
// so both belong to the host's state there, not to the plug-in's.
juce::Array<juce::AudioProcessorParameter*> stateParameters (juce::AudioPluginInstance& plugin, BundleFormat format)
{
    juce::Array<juce::AudioProcessorParameter*> result;
    for (auto* p : plugin.getParameters())
    {
        const auto id = dynamic_cast<juce::HostedAudioProcessorParameter&> (*p).getParameterID();
        if (format == BundleFormat::lv2 && (id == "sym:enabled" || id == hostParameterId (format, "bypass")))
            continue;
        result.add (p);
    }
    return result;
}

// A normalised value away from the parameter's default, on its own grid of steps.
float awayFromDefault (const juce::AudioProcessorParameter& p)
{
    const auto target = p.getDefaultValue() > 0.5f ? 0.2f : 0.8f;
    const auto steps = p.getNumSteps();
    if (steps >= juce::AudioProcessor::getDefaultNumParameterSteps() || steps < 2)
        return target;
    const auto last = float (steps - 1);
    return std::round (target * last) / last;
}
} // namespace

class HostedState : public HostedPluginTest
{
};

TEST_P (HostedState, RoundTripIntoASecondInstance)
{
    ASSERT_TRUE (prepare());
    const auto parameters = stateParameters (*plugin, format());
    ASSERT_EQ (parameters.size(), isVst3() ? 19 : 18);

    for (auto* p : parameters)
        p->setValueNotifyingHost (awayFromDefault (*p));
    HostedAudio::runBlocks (*plugin, 4);

    juce::MemoryBlock state;
    plugin->getStateInformation (state);
    ASSERT_GT (state.getSize(), 0u);

    auto second = load();
    ASSERT_NE (second, nullptr) << loadError;
    ASSERT_TRUE (HostedAudio::prepare (*second, 48000.0, 512));
    second->setStateInformation (state.getData(), int (state.getSize()));
    HostedAudio::runBlocks (*second, 4);

    const auto restored = stateParameters (*second, format());
    ASSERT_EQ (restored.size(), parameters.size());
    for (int i = 0; i < parameters.size(); ++i)
    {
        const auto name = parameters[i]->getName (128);
        ASSERT_EQ (restored[i]->getName (128), name);
        EXPECT_NEAR (restored[i]->getValue(), parameters[i]->getValue(), 1e-4f) << name;
        EXPECT_NE (restored[i]->getText (restored[i]->getValue(), 64), restored[i]->getText (restored[i]->getDefaultValue(), 64))
            << name << " came back at its default";
    }

    // Saved again, the second instance gives back the very bytes it was given. For VST3 that
    // is the component and controller state; for LV2 it is the host's whole saved state: the
    // port values ("enabled", "freeWheeling") and the plug-in's own chunk in its state string,
    // under a state URI made from the plug-in's URI, so two instances of one bundle compare.
    juce::MemoryBlock savedAgain;
    second->getStateInformation (savedAgain);
    EXPECT_TRUE (savedAgain == state) << "saved " << state.getSize() << " bytes, restored and saved again " << savedAgain.getSize();
    EXPECT_TRUE (PluginChunk::inHostState (savedAgain, format()).isEquivalentTo (PluginChunk::inHostState (state, format())));
    EXPECT_TRUE (PluginChunk::inHostState (state, format()).hasType ("Nadrel"));

    second->releaseResources();
    plugin->releaseResources();
}

TEST_P (HostedState, HostBypassReachesTheBypassParameter)
{
    auto* hostBypass = plugin->getBypassParameter();
    ASSERT_NE (hostBypass, nullptr) << "the host finds no bypass control";
    EXPECT_EQ (hostBypass->getNumSteps(), 2);

    auto* pluginBypass = parameterWithId ("bypass");
    ASSERT_NE (pluginBypass, nullptr);
    if (isVst3())
    {
        EXPECT_EQ (hostBypass, pluginBypass) << "a VST3 host should bypass through the plug-in's own parameter";
    }

    ASSERT_TRUE (prepare());
    hostBypass->setValueNotifyingHost (1.0f);
    HostedAudio::runBlocks (*plugin, 4);
    EXPECT_EQ (pluginBypass->getText (pluginBypass->getValue(), 64), "On");

    hostBypass->setValueNotifyingHost (0.0f);
    HostedAudio::runBlocks (*plugin, 4);
    EXPECT_EQ (pluginBypass->getText (pluginBypass->getValue(), 64), "Off");
    plugin->releaseResources();
}

INSTANTIATE_TEST_SUITE_P (Formats, HostedState, allBundleFormats, BundleFormatName());
