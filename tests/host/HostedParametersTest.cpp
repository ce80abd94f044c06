#include "HostedPluginTest.h"
#include "PluginChunk.h"

#include <string>

namespace
{
struct ExpectedParameter
{
    const char* id;
    const char* name;
    const char* unitLabel; // what a VST3 host shows next to the value
    int steps;             // 0: continuous
    float minimum, defaultValue, maximum;
    // What a VST3 host displays at normalised 0, the default and normalised 1.
    const char* textAtMinimum;
    const char* textAtDefault;
    const char* textAtMaximum;
};

// Written out from what a user should see in a host, not from the source table.
const ExpectedParameter expectedParameters[] = {
    { "depth", "Depth", "%", 0, 0, 62, 100, "0 %", "62 %", "100 %" },
    { "attack", "Attack", "ms", 0, 1, 12, 200, "1.0 ms", "12 ms", "200 ms" },
    { "release", "Release", "ms", 0, 20, 280, 2000, "20 ms", "280 ms", "2000 ms" },
    { "mix", "Mix", "%", 0, 0, 100, 100, "0 %", "100 %", "100 %" },
    { "output", "Output", "dB", 0, -24, 0, 12, "−24.0 dB", "0.0 dB", "+12.0 dB" },
    { "threshold", "Threshold", "dB", 0, -60, -24, 0, "−60.0 dB", "−24.0 dB", "0.0 dB" },
    { "focusLow", "Focus Low", "Hz", 0, 20, 150, 20000, "20 Hz", "150 Hz", "20.0 kHz" },
    { "focusHigh", "Focus High", "Hz", 0, 20, 6000, 20000, "20 Hz", "6.00 kHz", "20.0 kHz" },
    { "reverbType", "Reverb Type", "", 3, 0, 0, 2, "Room", "Room", "Hall" },
    { "reverbSize", "Reverb Size", "%", 0, 0, 45, 100, "0 %", "45 %", "100 %" },
    { "preDelay", "Pre-Delay", "ms", 0, 0, 18, 100, "0.0 ms", "18 ms", "100 ms" },
    { "damping", "Damping", "kHz", 0, 1, 6.5f, 20, "1.0 kHz", "6.5 kHz", "20.0 kHz" },
    { "reverbLevel", "Reverb Level", "dB", 0, -48, -12, 0, "−48.0 dB", "−12.0 dB", "0.0 dB" },
    { "bypass", "Bypass", "", 2, 0, 0, 1, "Off", "Off", "On" },
    { "listen", "Listen", "", 2, 0, 0, 1, "Off", "Off", "Reverb" },
    { "autoGain", "Auto Gain", "", 2, 0, 0, 1, "Off", "Off", "On" },
    { "carve", "Carve", "%", 0, 0, 0, 100, "0 %", "0 %", "100 %" },
    { "thresholdAuto", "Threshold Auto", "", 2, 0, 1, 1, "Off", "On", "On" },
    { "reverbCharacter", "Reverb Character", "", 6, 0, 0, 5, "Classic", "Classic", "Nimbus" },
};

constexpr int numExpected = int (std::size (expectedParameters));

std::string text (const juce::AudioProcessorParameter& p, float normalised)
{
    return p.getText (normalised, 1024).toStdString();
}
} // namespace

class HostedParameters : public HostedPluginTest
{
protected:
    juce::HostedAudioProcessorParameter* find (const ExpectedParameter& e) const
    {
        return parameterWithId (e.id);
    }
};

TEST_P (HostedParameters, NineteenWithNamesStepsAndHostIds)
{
    for (const auto& e : expectedParameters)
    {
        auto* p = find (e);
        ASSERT_NE (p, nullptr) << e.id << " is not visible to the host as " << hostParameterId (format(), e.id);
        EXPECT_EQ (p->getName (128), e.name) << e.id;
        EXPECT_TRUE (p->isAutomatable()) << e.id;
        EXPECT_EQ (p->getNumSteps(), e.steps == 0 ? juce::AudioProcessor::getDefaultNumParameterSteps() : e.steps) << e.id;
    }

    const auto& list = plugin->getParameters();
    if (isVst3())
    {
        // A VST3 host lists them in the plug-in's own order and nothing else.
        ASSERT_EQ (list.size(), numExpected);
        for (int i = 0; i < numExpected; ++i)
            EXPECT_EQ (list[i]->getName (128), expectedParameters[i].name) << "position " << i;
    }
    else
    {
        // LV2 has no parameter order; the host adds the "enabled" port as its bypass.
        ASSERT_EQ (list.size(), numExpected + 1);
        EXPECT_EQ (HostedAudio::parameterWithHostId (*plugin, "sym:enabled"), plugin->getBypassParameter());
    }
}

TEST_P (HostedParameters, RangesAndDisplayText)
{
    for (const auto& e : expectedParameters)
    {
        SCOPED_TRACE (e.id);
        auto* p = find (e);
        ASSERT_NE (p, nullptr);
        const auto atDefault = p->getDefaultValue();

        if (isVst3() || e.steps != 0)
        {
            EXPECT_EQ (text (*p, 0.0f), e.textAtMinimum);
            EXPECT_EQ (text (*p, atDefault), e.textAtDefault);
            EXPECT_EQ (text (*p, 1.0f), e.textAtMaximum);
        }
        else
        {
            // An LV2 host formats plain numbers itself: the range and default are what it shows.
            EXPECT_FLOAT_EQ (p->getText (0.0f, 64).getFloatValue(), e.minimum);
            EXPECT_FLOAT_EQ (p->getText (atDefault, 64).getFloatValue(), e.defaultValue);
            EXPECT_FLOAT_EQ (p->getText (1.0f, 64).getFloatValue(), e.maximum);
        }

        if (isVst3())
        {
            EXPECT_EQ (p->getLabel(), e.unitLabel);
        }
    }
}

const std::pair<const char*, juce::StringArray> choiceParameters[] = {
    { "reverbType", { "Room", "Chamber", "Hall" } },
    { "listen", { "Off", "Reverb" } },
    { "reverbCharacter", { "Classic", "Cirrus", "Halo", "Cumulus", "Stratus", "Nimbus" } },
};

TEST_P (HostedParameters, EveryChoiceShowsItsOwnName)
{
    const auto& choices = choiceParameters;
    juce::StringArray wrong;
    for (const auto& [id, names] : choices)
    {
        auto* p = parameterWithId (id);
        ASSERT_NE (p, nullptr) << id;
        for (int i = 0; i < names.size(); ++i)
        {
            const auto shown = p->getText (float (i) / float (names.size() - 1), 64);
            if (shown != names[i])
                wrong.add (juce::String (id) + " index " + juce::String (i) + " shows " + shown + " instead of " + names[i]);
        }
    }

    EXPECT_TRUE (wrong.isEmpty()) << wrong.joinIntoString ("\n");
}

// A host that offers the choices by name sends what it read next to the name; the wrapper
// turns that into the plug-in's own value. Each name must arrive as its own index, and the
// host must show the name again for the value it now holds.
TEST_P (HostedParameters, ChoicesPickedByNameArriveAsTheirIndex)
{
    ASSERT_TRUE (prepare());
    for (const auto& [id, names] : choiceParameters)
    {
        auto* p = parameterWithId (id);
        ASSERT_NE (p, nullptr) << id;
        for (int i = names.size(); --i >= 0;)
        {
            SCOPED_TRACE (juce::String (id) + " " + names[i]);
            HostedAudio::setFromText (*p, names[i]);
            HostedAudio::runBlocks (*plugin, 2);

            EXPECT_EQ (PluginChunk::parameterValue (*plugin, format(), id), std::optional<float> (float (i)));
            EXPECT_EQ (p->getText (p->getValue(), 64), names[i]);
        }
    }
    plugin->releaseResources();
}

INSTANTIATE_TEST_SUITE_P (Formats, HostedParameters, allBundleFormats, BundleFormatName());
