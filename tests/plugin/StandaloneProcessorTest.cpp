#include "engine/PluginProcessor.h"
#include "plugin/StandaloneProcessor.h"
#include "support/ProcessorHarness.h"

#include <gtest/gtest.h>

// The standalone app's processor, as JUCE's standalone player drives it: one input bus with
// as many channels as the audio device gives (JACK: four), the sidechain on inputs 3 and 4.

namespace
{
constexpr double rate = 48000.0;
constexpr int block = 512;

// Plays the inputs (one vector per device input) through a processor set up the way JUCE's
// player does it; the two outputs.
std::vector<std::vector<float>> play (const std::vector<std::vector<float>>& inputs)
{
    StandaloneProcessor processor;
    const auto numInputs = static_cast<int> (inputs.size());
    processor.setPlayConfigDetails (numInputs, 2, rate, block);
    EXPECT_EQ (processor.getTotalNumInputChannels(), numInputs);
    processor.prepareToPlay (rate, block);

    const auto length = static_cast<int> (inputs.at (0).size());
    std::vector<std::vector<float>> out (2, std::vector<float> (static_cast<size_t> (length)));
    juce::AudioBuffer<float> io (juce::jmax (numInputs, 2), block);
    juce::MidiBuffer midi;
    for (int start = 0; start < length; start += block)
    {
        io.clear();
        for (int ch = 0; ch < numInputs; ++ch)
            io.copyFrom (ch, 0, inputs[static_cast<size_t> (ch)].data() + start, block);
        processor.processBlock (io, midi);
        for (int ch = 0; ch < 2; ++ch)
            std::copy_n (io.getReadPointer (ch), block, out[static_cast<size_t> (ch)].begin() + start);
    }
    return out;
}
} // namespace

TEST (StandaloneProcessor, InputsThreeAndFourAreTheSidechain)
{
    const int n = 48 * block;
    const auto left = sine (220.0, rate, n, 0.5f);
    const auto right = sine (330.0, rate, n, 0.4f);
    const auto speech = noise (n, 0.5f, 5);

    // Without a voice the track passes unchanged, whatever the device offers.
    for (const auto& inputs : { std::vector<std::vector<float>> { left, right }, { left, right, {}, {} } })
    {
        auto padded = inputs;
        for (auto& channel : padded)
            channel.resize (static_cast<size_t> (n), 0.0f);
        const auto out = play (padded);
        for (size_t i = 0; i < static_cast<size_t> (n); ++i)
            ASSERT_NEAR (out[1][i], right[i], 1e-6f) << padded.size() << " inputs";
    }

    const auto ducked = play ({ left, right, speech, speech });
    EXPECT_LT (rmsDb (ducked[0], n / 2), rmsDb (left, n / 2) - 2.0f);
    EXPECT_LT (rmsDb (ducked[1], n / 2), rmsDb (right, n / 2) - 2.0f);

    // The same voice on a two-input device has nowhere to go.
    const auto twoInputs = play ({ left, speech });
    EXPECT_NEAR (rmsDb (twoInputs[0], n / 2), rmsDb (left, n / 2), 0.01f);
}

// A one-input device (a microphone) feeds both track channels.
TEST (StandaloneProcessor, OneInputFeedsBothTrackChannels)
{
    const int n = 8 * block;
    const auto mono = sine (220.0, rate, n, 0.5f);
    const auto out = play ({ mono });
    for (size_t i = 0; i < static_cast<size_t> (n); ++i)
    {
        ASSERT_NEAR (out[0][i], mono[i], 1e-6f);
        ASSERT_NEAR (out[1][i], mono[i], 1e-6f);
    }
}
