#include "HostedPluginTest.h"

#include <limits>

using HostedAudio::allFinite;
using HostedAudio::rms;

class HostedLoading : public HostedPluginTest
{
};

TEST_P (HostedLoading, NameAndBuses)
{
    EXPECT_EQ (plugin->getName(), "Nadrel");
    EXPECT_FALSE (plugin->acceptsMidi());
    EXPECT_FALSE (plugin->producesMidi());
    EXPECT_EQ (plugin->getLatencySamples(), 0);

    ASSERT_EQ (plugin->getBusCount (true), 2);
    ASSERT_EQ (plugin->getBusCount (false), 1);
    EXPECT_EQ (plugin->getChannelLayoutOfBus (true, 0), juce::AudioChannelSet::stereo());
    EXPECT_EQ (plugin->getChannelLayoutOfBus (false, 0), juce::AudioChannelSet::stereo());
    EXPECT_EQ (plugin->getBus (true, 0)->getName(), "Input");
    EXPECT_EQ (plugin->getBus (true, 1)->getName(), "Sidechain");
    EXPECT_EQ (plugin->getBus (false, 0)->getName(), "Output");
    EXPECT_EQ (plugin->getChannelLayoutOfBus (true, 1), juce::AudioChannelSet::stereo());
    EXPECT_TRUE (plugin->getBus (true, 1)->isEnabled());

    // The reverb rings on after the input stops; LV2 has no way to say so.
    if (isVst3())
    {
        EXPECT_DOUBLE_EQ (plugin->getTailLengthSeconds(), 5.0);
    }
}

// The plug-in has one program, "Default". JUCE's VST3 wrapper publishes a program list only
// for more than one program, so a VST3 host sees none (its factory presets are .vstpreset
// files); JUCE's LV2 host shows the bundle's presets as programs: the five factory presets
// (FactoryPresetsTest loads each).
TEST_P (HostedLoading, ProgramsAsEachFormatShowsThem)
{
    EXPECT_EQ (plugin->getNumPrograms(), isVst3() ? 0 : 5);
}

TEST_P (HostedLoading, ProcessesMainAndSidechainWithFiniteOutput)
{
    ASSERT_TRUE (prepare (48000.0, 512));
    ASSERT_EQ (plugin->getTotalNumInputChannels(), 4);
    ASSERT_EQ (plugin->getTotalNumOutputChannels(), 2);

    // A second of audio and a short last block, as a host gives at the end of a range.
    juce::AudioBuffer<float> buffer (4, 48000 + 77);
    for (int ch = 0; ch < 4; ++ch)
        HostedAudio::fillNoise (buffer.getWritePointer (ch), buffer.getNumSamples(), 0.5f, ch + 1);

    // Hosts do pass garbage on: a NaN on the track and an infinity on the sidechain.
    buffer.setSample (0, 1000, std::numeric_limits<float>::quiet_NaN());
    buffer.setSample (3, 2000, std::numeric_limits<float>::infinity());

    HostedAudio::processInBlocks (*plugin, buffer, 512);

    EXPECT_TRUE (allFinite (buffer, 2));
    for (int ch = 0; ch < 2; ++ch)
        EXPECT_GT (rms (buffer.getReadPointer (ch), buffer.getNumSamples()), 0.01f) << "output " << ch << " is silent";
    plugin->releaseResources();
}

INSTANTIATE_TEST_SUITE_P (Formats, HostedLoading, allBundleFormats, BundleFormatName());

// The licences dialog finds the notices beside the plug-in's library: in the VST3 bundle's
// Contents/Resources, in the LV2 bundle beside libNadrel.so.
TEST_P (HostedLoading, BundleCarriesTheThirdPartyNotices)
{
    const auto bundle = bundleOf (format());
    const auto notices = bundle.getChildFile (isVst3() ? "Contents/Resources/Third-Party-Notices.txt" : "Third-Party-Notices.txt");
    ASSERT_TRUE (notices.existsAsFile()) << notices.getFullPathName();
    const auto text = notices.loadFileAsString();
    for (auto* part : { "GNU General Public License", "JUCE", "FFTW", "B612", "SIL OPEN FONT LICENSE Version 1.1" })
        EXPECT_TRUE (text.contains (part)) << part;
}
