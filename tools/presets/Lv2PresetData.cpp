/*
 * Turns the factory preset states and the parameter table into the Turtle text for the LV2 bundle.
 * presetsTurtle writes the prefixes and the property that carries the chunk, then one preset per
 * state, named through presetUri and holding the chunk as base64. unitsTurtle tags each floating
 * parameter with a unit from lv2Unit.
 */
#include "Lv2PresetData.h"

#include "engine/Parameters.h"

namespace Lv2PresetData
{
namespace
{
    // Backslashes are escaped before quotes, so the backslash added in front of a quote is not
    // doubled: a name such as 12" Mix becomes "12\" Mix".
    juce::String quoted (const juce::String& text)
    {
        return "\"" + text.replace ("\\", "\\\\").replace ("\"", "\\\"") + "\"";
    }

    // Both decibel kinds share units:db; a value outside the switch gives an empty string.
    juce::String lv2Unit (Format::Unit unit)
    {
        switch (unit)
        {
            case Format::Unit::percent: return "units:pc";
            case Format::Unit::milliseconds: return "units:ms";
            case Format::Unit::decibels:
            case Format::Unit::outputDecibels: return "units:db";
            case Format::Unit::hertz: return "units:hz";
            case Format::Unit::kilohertz: return "units:khz";
        }
        return {};
    }
} // namespace

juce::String presetUri (const juce::String& pluginUri, int index)
{
    // Menu positions count from 0 but URIs from 1: index 0 gives ":preset1" and index 2 gives
    // ":preset3".
    return pluginUri + ":preset" + juce::String (index + 1);
}

juce::String presetsTurtle (const juce::String& pluginUri, const std::vector<FactoryPresetState>& states)
{
    juce::String text;
    text << "@prefix lv2:   <http://lv2plug.in/ns/lv2core#> .\n"
            "@prefix pset:  <http://lv2plug.in/ns/ext/presets#> .\n"
            "@prefix rdf:   <http://www.w3.org/1999/02/22-rdf-syntax-ns#> .\n"
            "@prefix rdfs:  <http://www.w3.org/2000/01/rdf-schema#> .\n"
            "@prefix state: <http://lv2plug.in/ns/ext/state#> .\n"
            "\n<" << pluginUri << ":StateString>\n"
            "\ta rdf:Property ;\n"
            "\trdfs:label \"plug-in state\" ;\n"
            "\trdfs:comment \"The plug-in's state chunk, as its LV2 wrapper saves and restores it.\" .\n";

    // The URI follows the position in states, so inserting or reordering presets changes the URI
    // of every later preset.
    for (size_t i = 0; i < states.size(); ++i)
    {
        text << "\n<" << presetUri (pluginUri, static_cast<int> (i)) << ">\n"
             << "\ta pset:Preset ;\n"
             << "\tlv2:appliesTo <" << pluginUri << "> ;\n"
             << "\trdfs:label " << quoted (states[i].name) << " ;\n"
             << "\tstate:state [\n"
             << "\t\t<" << pluginUri << ":StateString> " << quoted (states[i].chunk.toBase64Encoding()) << "\n"
             << "\t] .\n";
    }
    return text;
}

juce::String unitsTurtle (const juce::String& pluginUri)
{
    juce::String text;
    text << "\n@prefix units: <http://lv2plug.in/ns/extensions/units#> .\n\n";
    // Only floating parameters get a unit line; every other kind is skipped.
    for (const auto& definition : ParamLayout::definitions)
        if (definition.kind == ParamLayout::Kind::floating)
            text << "<" << pluginUri << ":" << definition.id << "> units:unit " << lv2Unit (definition.unit) << " .\n";
    return text;
}
} // namespace Lv2PresetData
