#include "HostedPluginTest.h"

#include <cmath>

// A parameter that is smoothed, jumping while the audio runs: the output may step no faster
// than the parameter's ramp allows, judged by the largest sample-to-sample difference against
// the same signal played without the jump.

namespace
{
// A smoothed parameter jumping between two settings. A linear ramp over R steps spreads the
// change between the two outputs over R steps, so the output may step by at most the largest
// step either setting has on its own plus 1/R of the difference between them (twice that, for
// the curves between a ramped value and the gain it sets). The carve ramps its amount per
// sample but sets its filters every 32 samples, so it moves in R / 32 steps.
struct Jump
{
    const char* id;
    const char* from;
    const char* to;
    double rampSeconds;
    int samplesPerStep;
    double trackHz; // low, so the track's own slope is small; the carve's needs one of its bands
};

const Jump jumps[] = {
    { "output", "-24", "12", 0.030, 1, 60.0 },
    { "output", "12", "-24", 0.030, 1, 60.0 },
    { "mix", "0", "100", 0.030, 1, 60.0 },
    { "depth", "0", "100", 0.030, 1, 60.0 },
    { "reverbLevel", "-48", "0", 0.030, 1, 60.0 },
    { "autoGain", "Off", "On", 0.050, 1, 60.0 },
    { "bypass", "Off", "On", 0.020, 1, 60.0 },
    { "bypass", "On", "Off", 0.020, 1, 60.0 },
    // From 20 %: a carve switched on from 0 % starts from cleared filters and fades in by
    // itself, so its ramp only shows between two settings that both cut.
    { "carve", "20", "100", 0.030, 32, 120.0 },
    { "carve", "100", "20", 0.030, 32, 120.0 },
};

constexpr double jumpRate = 48000.0;
constexpr int jumpBlock = 32;
constexpr int jumpAt = 24000; // half a second in, on a block boundary, the reverb well under way
constexpr int jumpLength = jumpAt + 4096;

float largestStep (const juce::AudioBuffer<float>& output, int from, int to)
{
    float largest = 0.0f;
    for (int ch = 0; ch < 2; ++ch)
        for (int i = from + 1; i < to; ++i)
            largest = juce::jmax (largest, std::abs (output.getSample (ch, i) - output.getSample (ch, i - 1)));
    return largest;
}

float largestDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b, int from, int to)
{
    float largest = 0.0f;
    for (int ch = 0; ch < 2; ++ch)
        for (int i = from; i < to; ++i)
            largest = juce::jmax (largest, std::abs (a.getSample (ch, i) - b.getSample (ch, i)));
    return largest;
}
} // namespace

class HostedSmoothing : public HostedPluginTest
{
protected:
    // The host's own bypass is the one to switch: an LV2 host's "enabled" port overrides the
    // plug-in's bypass parameter in every block.
    void setControl (const char* id, const char* text)
    {
        if (juce::String (id) == "bypass")
            plugin->getBypassParameter()->setValueNotifyingHost (juce::String (text) == "On" ? 1.0f : 0.0f);
        else
            ASSERT_TRUE (setText (id, text)) << id;
    }

    // A fresh start with every other parameter at its default and this one at `from` (the
    // host restarts playback), then a low sine on the track,
    // peaking at the jump, and a steady tone on the sidechain that holds the track fully back;
    // at `jumpAt` the parameter jumps to `to` when one is given.
    juce::AudioBuffer<float> play (const Jump& jump, const char* from, const char* to)
    {
        for (auto* p : plugin->getParameters())
            p->setValueNotifyingHost (p->getDefaultValue());
        setControl (jump.id, from);
        EXPECT_TRUE (setText ("thresholdAuto", "Off"));
        EXPECT_TRUE (setText ("threshold", "-60"));
        HostedAudio::runBlocks (*plugin, 4);
        plugin->releaseResources();
        EXPECT_TRUE (prepare (jumpRate, jumpBlock));

        juce::AudioBuffer<float> buffer (4, jumpLength);
        const auto peakAtJump = juce::MathConstants<double>::halfPi - juce::MathConstants<double>::twoPi * jump.trackHz * jumpAt / jumpRate;
        for (int ch = 0; ch < 2; ++ch)
        {
            HostedAudio::fillSine (buffer.getWritePointer (ch), jumpLength, jumpRate, jump.trackHz, 0.5f, peakAtJump);
            HostedAudio::fillSine (buffer.getWritePointer (2 + ch), jumpLength, jumpRate, 120.0, 0.3f, 1.0);
        }

        juce::MidiBuffer midi;
        for (int start = 0; start < jumpLength; start += jumpBlock)
        {
            if (start == jumpAt && to != nullptr)
                setControl (jump.id, to);
            juce::AudioBuffer<float> view (buffer.getArrayOfWritePointers(), 4, start, jumpBlock);
            plugin->processBlock (view, midi);
        }
        return buffer;
    }
};

TEST_P (HostedSmoothing, JumpsStepNoFasterThanTheirRamp)
{
    ASSERT_TRUE (prepare (jumpRate, jumpBlock));

    for (const auto& jump : jumps)
    {
        SCOPED_TRACE (juce::String (jump.id) + " from " + jump.from + " to " + jump.to);

        const auto before = play (jump, jump.from, nullptr);
        const auto after = play (jump, jump.to, nullptr);
        const auto jumped = play (jump, jump.from, jump.to);

        const auto rampSamples = juce::roundToInt (jump.rampSeconds * jumpRate);
        const int from = jumpAt - 256, to = jumpAt + rampSamples + 512;

        const auto change = largestDifference (before, after, from, to);
        const auto steps = float (rampSamples) / float (jump.samplesPerStep);
        const auto allowed = juce::jmax (largestStep (before, from, to), largestStep (after, from, to)) + 2.0f * change / steps;

        // Without a ramp the output would step by the whole change at the jump; the test
        // only means something when that is far beyond what it allows.
        const auto unsmoothedStep = largestDifference (before, after, jumpAt, jumpAt + 1);
        ASSERT_GT (unsmoothedStep, 4.0f * allowed) << "this jump is too small to tell a click from the signal";

        EXPECT_LE (largestStep (jumped, from, to), allowed) << "a click: the jump is not smoothed over its ramp";
        // (The reverb takes a while to build up after its send opens, hence the whole rest.)
        EXPECT_GT (largestDifference (jumped, before, jumpAt + rampSamples, jumpLength), 0.1f * change) << "the jump never reached the plug-in";
    }
    plugin->releaseResources();
}

INSTANTIATE_TEST_SUITE_P (Formats, HostedSmoothing, allBundleFormats, BundleFormatName());
