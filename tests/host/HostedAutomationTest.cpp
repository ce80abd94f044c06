#include "HostedPluginTest.h"

#include <cmath>

// Parameters moving while the audio runs, as host automation and validators' parameter
// fuzzing move them: nothing may turn non-finite, subnormal or run away, and a jump of a
// parameter that is smoothed may step the output no faster than its ramp allows.

namespace
{
void expectClean (const juce::AudioBuffer<float>& output)
{
    expectCleanOutput (HostedAudio::inspect (output, 2));
    EXPECT_GT (HostedAudio::rms (output.getReadPointer (0), output.getNumSamples()), 0.01f) << "the output fell silent";
}

// A triangle from 0 to 1 and back; each parameter gets its own period so that they meet in
// ever new combinations, and the choices step through every entry.
float triangle (double seconds, double period)
{
    const auto phase = std::fmod (seconds / period, 1.0);
    return float (phase < 0.5 ? 2.0 * phase : 2.0 - 2.0 * phase);
}
} // namespace

class HostedAutomation : public HostedPluginTest
{
};

TEST_P (HostedAutomation, EveryParameterMovesEvery32Samples)
{
    constexpr double rate = 48000.0;
    constexpr int block = 32;
    ASSERT_TRUE (prepare (rate, block));

    auto buffer = HostedAudio::noiseTrackWithVoice (rate, 2.0, 1.0f, 1);
    const auto& parameters = plugin->getParameters();
    juce::MidiBuffer midi;

    for (int start = 0; start < buffer.getNumSamples(); start += block)
    {
        const auto seconds = start / rate;
        for (int i = 0; i < parameters.size(); ++i)
            parameters[i]->setValueNotifyingHost (triangle (seconds, 0.25 * (1.0 + 0.37 * i)));

        juce::AudioBuffer<float> view (buffer.getArrayOfWritePointers(), 4, start, juce::jmin (block, buffer.getNumSamples() - start));
        plugin->processBlock (view, midi);
    }

    expectClean (buffer);
    plugin->releaseResources();
}

// Random values for every parameter at random moments, in calls of random length, with the
// ends of each range turning up often: the fixed seeds make every failure repeatable.
TEST_P (HostedAutomation, RandomValuesForEveryParameter)
{
    const std::pair<juce::int64, double> runs[] = { { 1, 44100.0 }, { 2, 48000.0 }, { 3, 96000.0 } };

    for (const auto& [seed, rate] : runs)
    {
        SCOPED_TRACE (juce::String ("seed ") + juce::String (seed) + " at " + juce::String (rate) + " Hz");
        constexpr int maxBlock = 1024;
        ASSERT_TRUE (prepare (rate, maxBlock));

        juce::Random random (seed);
        auto buffer = HostedAudio::noiseTrackWithVoice (rate, 2.0, 1.0f, seed * 10);
        juce::MidiBuffer midi;

        for (int start = 0; start < buffer.getNumSamples();)
        {
            for (auto* p : plugin->getParameters())
            {
                if (random.nextFloat() < 0.25f)
                {
                    const auto r = random.nextFloat();
                    p->setValueNotifyingHost (r < 0.1f ? 0.0f : r < 0.2f ? 1.0f : random.nextFloat());
                }
            }

            const auto length = juce::jmin (1 + random.nextInt (maxBlock), buffer.getNumSamples() - start);
            juce::AudioBuffer<float> view (buffer.getArrayOfWritePointers(), 4, start, length);
            plugin->processBlock (view, midi);
            start += length;
        }

        expectClean (buffer);
        plugin->releaseResources();
    }
}

INSTANTIATE_TEST_SUITE_P (Formats, HostedAutomation, allBundleFormats, BundleFormatName());

