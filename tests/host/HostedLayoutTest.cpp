#include "HostedPluginTest.h"

#include <cmath>
#include <vector>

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
protected:
    // In an accepted layout the track alone passes unchanged (nothing pushes it back, the
    // reverb is not fed), and a voice on the sidechain, where the layout has one, pushes it
    // back by more than 2 dB once the detector has caught it.
    void expectPlays (const LayoutCase& c)
    {
        constexpr double rate = 44100.0;
        constexpr int block = 256, length = 11025;
        const auto mainChannels = c.mainOut.size();

        const auto play = [&] (bool withVoice) {
            plugin->prepareToPlay (rate, block);
            juce::AudioBuffer<float> buffer (juce::jmax (plugin->getTotalNumInputChannels(), mainChannels), length);
            buffer.clear();
            for (int ch = 0; ch < mainChannels; ++ch)
                HostedAudio::fillNoise (buffer.getWritePointer (ch), length, 0.5f, ch + 10);
            for (int ch = mainChannels; withVoice && ch < buffer.getNumChannels(); ++ch)
                HostedAudio::fillVoiceLikeNoise (buffer.getWritePointer (ch), length, rate, -10.0f, 20);
            HostedAudio::processInBlocks (*plugin, buffer, block);
            plugin->releaseResources();
            return buffer;
        };

        const auto alone = play (false);
        EXPECT_TRUE (HostedAudio::allFinite (alone, mainChannels));
        std::vector<float> track (static_cast<size_t> (length));
        for (int ch = 0; ch < mainChannels; ++ch)
        {
            HostedAudio::fillNoise (track.data(), length, 0.5f, ch + 10);
            float largestChange = 0.0f;
            for (int i = 0; i < length; ++i)
                largestChange = juce::jmax (largestChange, std::abs (alone.getSample (ch, i) - track[size_t (i)]));
            EXPECT_LT (largestChange, 1.0e-5f) << "the track alone does not pass unchanged on output " << ch;
        }

        if (c.sidechain.isDisabled())
            return;

        const auto ducked = play (true);
        EXPECT_TRUE (HostedAudio::allFinite (ducked, mainChannels));
        const int settled = length / 3;
        for (int ch = 0; ch < mainChannels; ++ch)
        {
            const auto level = [&] (const juce::AudioBuffer<float>& b) { return HostedAudio::rms (b.getReadPointer (ch, settled), length - settled); };
            EXPECT_LT (level (ducked), level (alone) * juce::Decibels::decibelsToGain (-2.0f)) << "the sidechain does not push output " << ch << " back";
        }
    }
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
        EXPECT_EQ (plugin->getTotalNumInputChannels(), c.mainIn.size() + c.sidechain.size());
        expectPlays (c);
    }
}

INSTANTIATE_TEST_SUITE_P (Formats, HostedLayouts, allBundleFormats, BundleFormatName());
