#include "HostedPluginTest.h"

namespace
{
using Set = juce::AudioChannelSet;

struct LayoutCase
{
    const char* name;
    Set mainIn, mainOut, sidechain;
    bool vst3Accepts;
    // LV2 ports are fixed in the bundle's metadata: a host can only use the declared layout.
    bool lv2Accepts;
};

const LayoutCase layoutCases[] = {
    { "stereo with stereo sidechain", Set::stereo(), Set::stereo(), Set::stereo(), true, true },
    { "stereo with mono sidechain", Set::stereo(), Set::stereo(), Set::mono(), true, false },
    { "stereo without sidechain", Set::stereo(), Set::stereo(), Set::disabled(), true, false },
    { "mono with stereo sidechain", Set::mono(), Set::mono(), Set::stereo(), true, false },
    { "mono with mono sidechain", Set::mono(), Set::mono(), Set::mono(), true, false },
    { "mono without sidechain", Set::mono(), Set::mono(), Set::disabled(), true, false },
    { "mono in, stereo out", Set::mono(), Set::stereo(), Set::stereo(), false, false },
    { "stereo in, mono out", Set::stereo(), Set::mono(), Set::stereo(), false, false },
    { "no main input", Set::disabled(), Set::stereo(), Set::stereo(), false, false },
    { "5.1 main", Set::create5point1(), Set::create5point1(), Set::stereo(), false, false },
    { "three-channel sidechain", Set::stereo(), Set::stereo(), Set::createLCR(), false, false },
};

juce::AudioProcessor::BusesLayout layoutOf (const LayoutCase& c)
{
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (c.mainIn);
    layout.inputBuses.add (c.sidechain);
    layout.outputBuses.add (c.mainOut);
    return layout;
}
} // namespace

class HostedLayouts : public HostedPluginTest
{
};

// The host asks for each layout the way a DAW does when the user changes the track or the
// sidechain routing; an accepted layout is then played.
TEST_P (HostedLayouts, AcceptsAndRefusesThroughTheHost)
{
    for (const auto& c : layoutCases)
    {
        SCOPED_TRACE (c.name);
        const auto requested = layoutOf (c);
        const auto before = plugin->getBusesLayout();
        const auto expected = isVst3() ? c.vst3Accepts : c.lv2Accepts;

        const auto accepted = plugin->setBusesLayout (requested);
        EXPECT_EQ (accepted, expected);

        if (! accepted)
        {
            EXPECT_TRUE (plugin->getBusesLayout() == before) << "a refused layout changed the buses";
            continue;
        }

        // Whatever the host got, the plug-in must play it.
        EXPECT_TRUE (plugin->getBusesLayout() == requested);

        plugin->setRateAndBufferSizeDetails (44100.0, 256);
        plugin->prepareToPlay (44100.0, 256);
        const auto channels = juce::jmax (plugin->getTotalNumInputChannels(), plugin->getTotalNumOutputChannels());
        EXPECT_EQ (plugin->getTotalNumInputChannels(), c.mainIn.size() + c.sidechain.size());

        juce::AudioBuffer<float> buffer (channels, 4410);
        for (int ch = 0; ch < channels; ++ch)
            HostedAudio::fillNoise (buffer.getWritePointer (ch), buffer.getNumSamples(), 0.5f, ch + 10);

        HostedAudio::processInBlocks (*plugin, buffer, 256);
        plugin->releaseResources();

        EXPECT_TRUE (HostedAudio::allFinite (buffer, c.mainOut.size()));
        for (int ch = 0; ch < c.mainOut.size(); ++ch)
            EXPECT_GT (HostedAudio::rms (buffer.getReadPointer (ch), buffer.getNumSamples()), 0.01f) << "output " << ch << " is silent";
    }
}

INSTANTIATE_TEST_SUITE_P (Formats, HostedLayouts, allBundleFormats, BundleFormatName());
