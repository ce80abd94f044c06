/*
 * Builds the values a factory preset should produce and compares them with a state. The process
 * starts from the PARAM values of an untouched instance and drops bypass and listen. It then
 * writes the preset's listed values over them by ID. Finally it reports each expected ID that is
 * missing or outside a relative tolerance.
 */
#include "FactoryExpectation.h"

#include "state/FactoryPresets.h"

#include <cmath>

namespace FactoryExpectation
{
std::vector<juce::String> presetNames()
{
    std::vector<juce::String> names;
    for (const auto& preset : factoryPresets())
        names.push_back (preset.name);
    return names;
}

std::map<juce::String, float> parameterValues (const juce::ValueTree& state)
{
    std::map<juce::String, float> values;
    for (const auto& child : state)
        if (child.hasType ("PARAM"))
            values[child.getProperty ("id").toString()] = float (double (child.getProperty ("value")));
    return values;
}

std::map<juce::String, float> values (const juce::String& presetName, const juce::ValueTree& freshState)
{
    auto expected = parameterValues (freshState);
    expected.erase ("bypass");
    expected.erase ("listen");
    // An unknown name leaves only the defaults, and if two presets shared a name, the later one's
    // values would win.
    for (const auto& preset : factoryPresets())
        if (presetName == preset.name)
            for (const auto& [id, value] : preset.values)
                expected[id] = value;
    return expected;
}

juce::StringArray differences (const std::map<juce::String, float>& expected, const std::map<juce::String, float>& actual)
{
    juce::StringArray result;
    for (const auto& [id, value] : expected)
    {
        const auto found = actual.find (id);
        if (found == actual.end())
            result.add (id + " missing");
        else if (std::abs (found->second - value) > 1.0e-4f * juce::jmax (1.0f, std::abs (value)))
            result.add (id + " " + juce::String (found->second) + " instead of " + juce::String (value));
    }
    return result;
}
} // namespace FactoryExpectation
