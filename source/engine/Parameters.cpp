/*
 * Builds the host's parameter layout from the definitions table: each row becomes a float, choice
 * or bool parameter, and floats get a linear or logarithmic normalised range plus the text
 * formatting of their unit. indexOf and choiceNames read the same table. create adds the rows in
 * table order, so a row's position is its parameter index.
 */
#include "engine/Parameters.h"

#include <cmath>

namespace ParamLayout
{
using U = Format::Unit;
using K = Kind;
using M = Mapping;

// clang-format off
const std::array<Definition, numParameters> definitions { {
    { "depth",           "Depth",            K::floating,   0.0f,   100.0f, 0.1f,  M::linear,        62.0f, U::percent,        1, nullptr },
    { "attack",          "Attack",           K::floating,   1.0f,   200.0f, 0.01f, M::logarithmic,   12.0f, U::milliseconds,   1, nullptr },
    { "release",         "Release",          K::floating,  20.0f,  2000.0f, 0.01f, M::logarithmic,  280.0f, U::milliseconds,   1, nullptr },
    { "mix",             "Mix",              K::floating,   0.0f,   100.0f, 0.1f,  M::linear,       100.0f, U::percent,        1, nullptr },
    { "output",          "Output",           K::floating, -24.0f,    12.0f, 0.1f,  M::linear,         0.0f, U::outputDecibels, 1, nullptr },
    { "threshold",       "Threshold",        K::floating, -60.0f,     0.0f, 0.1f,  M::linear,       -24.0f, U::decibels,       1, nullptr },
    { "focusLow",        "Focus Low",        K::floating,  20.0f, 20000.0f, 0.0f,  M::logarithmic,  150.0f, U::hertz,          1, nullptr },
    { "focusHigh",       "Focus High",       K::floating,  20.0f, 20000.0f, 0.0f,  M::logarithmic, 6000.0f, U::hertz,          1, nullptr },
    { "reverbType",      "Reverb Type",      K::choice,     0.0f,     2.0f, 1.0f,  M::linear,         0.0f, U::percent,        1, "Room|Chamber|Hall" },
    { "reverbSize",      "Reverb Size",      K::floating,   0.0f,   100.0f, 0.1f,  M::linear,        45.0f, U::percent,        1, nullptr },
    { "preDelay",        "Pre-Delay",        K::floating,   0.0f,   100.0f, 0.1f,  M::linear,        18.0f, U::milliseconds,   1, nullptr },
    { "damping",         "Damping",          K::floating,   1.0f,    20.0f, 0.1f,  M::linear,         6.5f, U::kilohertz,      1, nullptr },
    { "reverbLevel",     "Reverb Level",     K::floating, -48.0f,     0.0f, 0.1f,  M::linear,       -12.0f, U::decibels,       1, nullptr },
    { "bypass",          "Bypass",           K::boolean,    0.0f,     1.0f, 1.0f,  M::linear,         0.0f, U::percent,        1, nullptr },
    { "listen",          "Listen",           K::choice,     0.0f,     1.0f, 1.0f,  M::linear,         0.0f, U::percent,        3, "Off|Reverb" },
    { "autoGain",        "Auto Gain",        K::boolean,    0.0f,     1.0f, 1.0f,  M::linear,         0.0f, U::percent,        2, nullptr },
    { "carve",           "Carve",            K::floating,   0.0f,   100.0f, 0.1f,  M::linear,         0.0f, U::percent,        4, nullptr },
    { "thresholdAuto",   "Threshold Auto",   K::boolean,    0.0f,     1.0f, 1.0f,  M::linear,         1.0f, U::percent,        5, nullptr },
    { "reverbCharacter", "Reverb Character", K::choice,     0.0f,     5.0f, 1.0f,  M::linear,         0.0f, U::percent,        6, "Classic|Cirrus|Halo|Cumulus|Stratus|Nimbus" },
} };
// clang-format on

int indexOf (juce::StringRef id)
{
    // Linear scan comparing whole IDs. The first match wins, so a duplicated ID would always
    // resolve to the earlier row.
    for (size_t i = 0; i < definitions.size(); ++i)
        if (id == juce::StringRef (definitions[i].id))
            return static_cast<int> (i);
    // An unknown ID falls through to -1, so callers must check for it before indexing definitions.
    return -1;
}

juce::StringArray choiceNames (const Definition& definition)
{
    // Rows without choices give an empty list. Otherwise the string is split on '|', e.g.
    // "Off|Reverb" gives two names whose positions are the choice indices 0 and 1.
    return definition.choices == nullptr ? juce::StringArray {} : juce::StringArray::fromTokens (definition.choices, "|", {});
}

juce::NormalisableRange<float> logarithmicRange (float start, float end, float snapInterval)
{
    auto clampToRange = [] (float s, float e, float v) { return juce::jlimit (s, e, v); };

    // The normalised position is clamped first, then mapped geometrically: for attack (1 to 200
    // ms), p = 0.5 gives 1 · 200^0.5 ≈ 14.1 ms, so equal slider travel covers equal ratios. Start
    // must be positive and differ from end.
    auto from0to1 = [] (float s, float e, float p) {
        p = juce::jlimit (0.0f, 1.0f, p);
        return s * std::pow (e / s, p);
    };

    // This is the inverse of from0to1. The value is clamped into range first so the log never sees
    // anything below start, e.g. attack's default 12 ms gives ln 12 / ln 200 ≈ 0.469.
    auto to0to1 = [clampToRange] (float s, float e, float v) {
        const auto x = clampToRange (s, e, v);
        return std::log (x / s) / std::log (e / s);
    };

    // Rounds to the nearest multiple of the step, then clamps again because that multiple can land
    // just outside the range. The focus rows have step 0 and stay continuous.
    auto snap = [clampToRange, snapInterval] (float s, float e, float v) {
        auto x = clampToRange (s, e, v);
        if (snapInterval > 0.0f)
        {
            const auto q = std::round (x / snapInterval);
            x = clampToRange (s, e, q * snapInterval);
        }
        return x;
    };

    // The lambdas go in juce's three-function order: from 0–1, to 0–1, then snap to a legal value.
    return { start, end, from0to1, to0to1, snap };
}

namespace
{
    // Display text goes through Format::value; text that Format::parse rejects yields 0 in plain
    // units.
    juce::AudioParameterFloatAttributes attributesFor (Format::Unit unit)
    {
        return juce::AudioParameterFloatAttributes()
            .withLabel (Format::unitLabel (unit))
            .withStringFromValueFunction ([unit] (float v, int) { return Format::value (unit, v); })
            .withValueFromStringFunction ([unit] (const juce::String& text) {
                float v = 0.0f;
                return Format::parse (unit, text, v) ? v : 0.0f;
            });
    }

    juce::NormalisableRange<float> rangeFor (const Definition& definition)
    {
        // Logarithmic rows use step as a snapping grid. Linear rows pass it as juce's interval
        // with skew 1, so depth moves in 0.1 % steps.
        if (definition.mapping == Mapping::logarithmic)
            return logarithmicRange (definition.minimum, definition.maximum, definition.step);
        return { definition.minimum, definition.maximum, definition.step, 1.0f };
    }
} // namespace

// The attributes array is indexed by the unit's enumerator value, so its six entries must follow
// Format::Unit's declaration order. Choice and bool rows never read it.
juce::AudioProcessorValueTreeState::ParameterLayout create()
{
    // One attribute set per unit, shared by the parameters of that unit.
    std::array<juce::AudioParameterFloatAttributes, 6> attributes {
        attributesFor (U::percent),        attributesFor (U::milliseconds), attributesFor (U::decibels),
        attributesFor (U::outputDecibels), attributesFor (U::hertz),        attributesFor (U::kilohertz),
    };

    juce::AudioProcessorValueTreeState::ParameterLayout layout;

    for (const auto& definition : definitions)
    {
        // The ID pairs the row's string with its versionHint, e.g. { "autoGain", 2 }.
        const juce::ParameterID id { definition.id, definition.versionHint };

        switch (definition.kind)
        {
            case Kind::floating:
                layout.add (std::make_unique<juce::AudioParameterFloat> (
                    id, definition.name, rangeFor (definition), definition.defaultValue,
                    attributes[static_cast<size_t> (definition.unit)]));
                break;

            case Kind::choice:
                // A choice's default is stored as a float and truncated to an index, e.g.
                // reverbCharacter's 0.0 selects Classic.
                layout.add (std::make_unique<juce::AudioParameterChoice> (
                    id, definition.name, choiceNames (definition), static_cast<int> (definition.defaultValue)));
                break;

            case Kind::boolean:
                // A bool starts on only when its default is above 0.5, so thresholdAuto (1.0)
                // starts on and bypass (0.0) starts off.
                layout.add (std::make_unique<juce::AudioParameterBool> (id, definition.name, definition.defaultValue > 0.5f));
                break;
        }
    }

    return layout;
}
} // namespace ParamLayout
