/*
 * Checks the processor's parameters against a table kept here: count, order, IDs, names, ranges,
 * defaults and version hints. Then it checks the choice lists and the boolean types, the
 * logarithmic and 0.01-snapped ranges, and the text the host shows and reads back.
 */
#include "engine/Parameters.h"
#include "engine/PluginProcessor.h"

#include <gtest/gtest.h>

namespace
{
struct Expected
{
    const char* id;
    const char* name;
    float minimum, maximum, defaultValue;
    // The version hint each parameter must report.
    int versionHint;
};

// Written out independently of the source table, so a slip in either shows.
const Expected expected[] = {
    { "depth", "Depth", 0, 100, 62, 1 },
    { "attack", "Attack", 1, 200, 12, 1 },
    { "release", "Release", 20, 2000, 280, 1 },
    { "mix", "Mix", 0, 100, 100, 1 },
    { "output", "Output", -24, 12, 0, 1 },
    { "threshold", "Threshold", -60, 0, -24, 1 },
    { "focusLow", "Focus Low", 20, 20000, 150, 1 },
    { "focusHigh", "Focus High", 20, 20000, 6000, 1 },
    { "reverbType", "Reverb Type", 0, 2, 0, 1 },
    { "reverbSize", "Reverb Size", 0, 100, 45, 1 },
    { "preDelay", "Pre-Delay", 0, 100, 18, 1 },
    { "damping", "Damping", 1, 20, 6.5f, 1 },
    { "reverbLevel", "Reverb Level", -48, 0, -12, 1 },
    { "bypass", "Bypass", 0, 1, 0, 1 },
    { "listen", "Listen", 0, 1, 0, 3 },
    { "autoGain", "Auto Gain", 0, 1, 0, 2 },
    { "carve", "Carve", 0, 100, 0, 4 },
    { "thresholdAuto", "Threshold Auto", 0, 1, 1, 5 },
    { "reverbCharacter", "Reverb Character", 0, 5, 0, 6 },
};
} // namespace

TEST (Parameters, NineteenInLayoutOrderWithRangesDefaultsAndHints)
{
    NadrelProcessor processor;
    const auto& list = processor.getParameters();
    // Nineteen parameters are expected, one for each row of the table.
    ASSERT_EQ (list.size(), 19);

    // Index i of the host's list must hold expected[i], so the order is checked as strictly as the
    // values.
    for (int i = 0; i < 19; ++i)
    {
        const auto& e = expected[i];
        auto* p = dynamic_cast<juce::RangedAudioParameter*> (list[i]);
        // A parameter that is not ranged fails here and stops the test before it is dereferenced.
        ASSERT_NE (p, nullptr);
        EXPECT_EQ (p->getParameterID(), e.id) << i;
        EXPECT_EQ (p->getName (64), e.name) << e.id;
        EXPECT_EQ (p->getVersionHint(), e.versionHint) << e.id;
        EXPECT_FLOAT_EQ (p->getNormalisableRange().start, e.minimum) << e.id;
        EXPECT_FLOAT_EQ (p->getNormalisableRange().end, e.maximum) << e.id;
        // The default is checked two ways: the normalised default converted back to its range, and
        // the raw value a new processor holds.
        EXPECT_NEAR (p->convertFrom0to1 (p->getDefaultValue()), e.defaultValue, 1e-3f) << e.id;
        EXPECT_NEAR (processor.parameters.getRawParameterValue (e.id)->load(), e.defaultValue, 1e-3f) << e.id;
    }
}

TEST (Parameters, ChoicesAndBooleans)
{
    NadrelProcessor processor;
    auto choices = [&] (const char* id) { return dynamic_cast<juce::AudioParameterChoice*> (processor.parameters.getParameter (id))->choices; };
    EXPECT_EQ (choices ("reverbType"), juce::StringArray ({ "Room", "Chamber", "Hall" }));
    EXPECT_EQ (choices ("listen"), juce::StringArray ({ "Off", "Reverb" }));
    EXPECT_EQ (choices ("reverbCharacter"), juce::StringArray ({ "Classic", "Cirrus", "Halo", "Cumulus", "Stratus", "Nimbus" }));
    for (auto id : { "bypass", "autoGain", "thresholdAuto" })
        EXPECT_NE (dynamic_cast<juce::AudioParameterBool*> (processor.parameters.getParameter (id)), nullptr) << id;
    // The host's bypass parameter must be the same object as the "bypass" one in the tree.
    EXPECT_EQ (processor.getBypassParameter(), processor.parameters.getParameter ("bypass"));
}

TEST (Parameters, LogarithmicRangesMapGeometrically)
{
    NadrelProcessor processor;
    auto* focusLow = processor.parameters.getParameter ("focusLow");
    auto* attack = processor.parameters.getParameter ("attack");
    auto* release = processor.parameters.getParameter ("release");

    EXPECT_NEAR (focusLow->convertFrom0to1 (0.5f), 632.456f, 0.01f); // geometric mean of 20 Hz and 20 kHz
    EXPECT_FLOAT_EQ (attack->convertFrom0to1 (0.5f), 14.14f);        // 14.142 ms snapped to the 0.01 grid
    // Normalised values outside 0 to 1 are clamped: -0.5 gives the bottom, 20 Hz.
    EXPECT_FLOAT_EQ (focusLow->convertFrom0to1 (-0.5f), 20.0f);
    EXPECT_FLOAT_EQ (focusLow->convertFrom0to1 (1.0f), 20000.0f);
    EXPECT_NEAR (focusLow->convertTo0to1 (632.456f), 0.5f, 1e-5f);
    // 5 Hz is below the range, so it maps to 0.
    EXPECT_FLOAT_EQ (focusLow->convertTo0to1 (5.0f), 0.0f);

    // Attack and release land on a 0.01 grid, the focus frequencies keep full precision.
    for (float p : { 0.123f, 0.377f, 0.5f, 0.91f })
    {
        for (auto* snapped : { attack, release })
        {
            const auto v = snapped->convertFrom0to1 (p);
            // v times 100 must be within 0.01 of a whole number, meaning v lies on the 0.01 grid.
            EXPECT_NEAR (v * 100.0f, std::round (v * 100.0f), 1e-2f) << v;
        }
        const auto f = focusLow->convertFrom0to1 (p);
        // The focus range runs from 20 to 20 times 1000, so p = 0.377 gives about 270.4 Hz,
        // checked to within 0.1 percent.
        EXPECT_NEAR (f, 20.0f * std::pow (1000.0f, p), 1e-3f * f);
    }
}

TEST (Parameters, HostTextUsesTheFormatFunctions)
{
    NadrelProcessor processor;
    auto* threshold = processor.parameters.getParameter ("threshold");
    auto* focusHigh = processor.parameters.getParameter ("focusHigh");
    auto* damping = processor.parameters.getParameter ("damping");

    // The default of -24 shows with one decimal and " dB", with its sign taken from Format::minus.
    EXPECT_EQ (threshold->getText (threshold->getDefaultValue(), 0), Format::minus + "24.0 dB");
    EXPECT_EQ (threshold->getLabel(), "dB");
    // 6000 Hz shows as kHz with two decimals.
    EXPECT_EQ (focusHigh->getText (focusHigh->getDefaultValue(), 0), "6.00 kHz");
    EXPECT_EQ (damping->getLabel(), "kHz");

    // A "k" suffix is read as thousands: "2k" gives 2000 Hz.
    EXPECT_NEAR (focusHigh->convertFrom0to1 (focusHigh->getValueForText ("2k")), 2000.0f, 0.01f);
    EXPECT_NEAR (threshold->convertFrom0to1 (threshold->getValueForText (Format::minus + "30 dB")), -30.0f, 1e-4f);
    // Unreadable text gives the value nearest 0 in the range.
    EXPECT_NEAR (threshold->convertFrom0to1 (threshold->getValueForText ("loud")), 0.0f, 1e-4f);
    // In the 20 Hz to 20 kHz range the value nearest 0 is 20 Hz.
    EXPECT_NEAR (focusHigh->convertFrom0to1 (focusHigh->getValueForText ("high")), 20.0f, 1e-3f);
}
