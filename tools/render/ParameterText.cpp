/*
 * Turns typed text into parameter changes, checked the way a host's text entry would accept them,
 * and lists every parameter with its range and default. set looks an ID up in both ParamLayout's
 * definition table and the value-tree state. normalisedFor then checks the text by the
 * definition's kind: floating values are parsed and range-checked before the parameter's own text
 * conversion, choices match by name or index, and booleans match by word. Only text that passes
 * reaches the host, inside one change gesture; rangeText supplies the accepted range to both error
 * messages and describeAll.
 */
#include "ParameterText.h"

#include "engine/Format.h"
#include "engine/Parameters.h"

namespace ParameterText
{
namespace
{
    // Words are compared after lower-casing, so "ON" and "Yes" count too; any word in neither list
    // is rejected rather than read as off.
    const juce::StringArray onWords { "on", "true", "yes", "1" };
    const juce::StringArray offWords { "off", "false", "no", "0" };

    // The accepted range as text: for floating values, the minimum and maximum formatted in the
    // definition's unit and joined by " to "; for choices, the names joined by "|".
    juce::String rangeText (const ParamLayout::Definition& definition)
    {
        switch (definition.kind)
        {
            case ParamLayout::Kind::floating:
                return Format::value (definition.unit, definition.minimum) + " to " + Format::value (definition.unit, definition.maximum);
            case ParamLayout::Kind::choice:
                return ParamLayout::choiceNames (definition).joinIntoString ("|");
            case ParamLayout::Kind::boolean:
                return "off|on";
        }
        return {};
    }

    // Every definition's ID, comma-separated in table order, for the unknown-ID message.
    juce::String knownIds()
    {
        juce::StringArray ids;
        for (const auto& definition : ParamLayout::definitions)
            ids.add (definition.id);
        return ids.joinIntoString (", ");
    }

    // The normalised value for the text, or an error message.
    juce::String normalisedFor (const ParamLayout::Definition& definition, juce::RangedAudioParameter& parameter,
                                const juce::String& text, float& normalised)
    {
        // On success this writes normalised and returns an empty string; on failure normalised is
        // left untouched. Messages quote the untrimmed text as the user typed it, while all
        // matching uses the trimmed text.
        const auto trimmed = text.trim();

        switch (definition.kind)
        {
            case ParamLayout::Kind::floating:
            {
                // The whole text must be a value as a host's text entry takes it, and a value the
                // parameter can hold: a host would clamp 150 % to 100 % without a word.
                float v = 0.0f;
                // Parsing and the range check both work in the unit's plain values, before
                // anything is normalised.
                if (! Format::parse (definition.unit, trimmed, v))
                    return "cannot read \"" + text + "\" as " + definition.name + "; give a number in "
                           + Format::unitLabel (definition.unit) + " from " + rangeText (definition);
                if (v < definition.minimum || v > definition.maximum)
                    return juce::String (definition.name) + " " + Format::value (definition.unit, v) + " (\"" + text + "\") is outside its range, "
                           + rangeText (definition);
                // The trimmed text goes through the parameter's own text-to-value function, so
                // suffixes and units are read the same way the plug-in reads them from a host.
                normalised = parameter.getValueForText (trimmed);
                return {};
            }

            case ParamLayout::Kind::choice:
            {
                const auto names = ParamLayout::choiceNames (definition);
                // An exact, case-sensitive match on a choice name is tried first.
                auto index = names.indexOf (trimmed, true);
                // The fallback reads the text as a 0-based index, with at most three digits so
                // getIntValue cannot overflow. With four names, "2" selects the third choice and
                // "7" is refused.
                if (index < 0 && trimmed.containsOnly ("0123456789") && trimmed.isNotEmpty() && trimmed.length() <= 3)
                    index = trimmed.getIntValue() < names.size() ? trimmed.getIntValue() : -1;
                if (index < 0)
                    return "\"" + text + "\" is not a choice of " + definition.name + "; accepted: " + names.joinIntoString (", ");
                // The index is mapped through the parameter's range into 0..1.
                normalised = parameter.convertTo0to1 (static_cast<float> (index));
                return {};
            }

            case ParamLayout::Kind::boolean:
            {
                const auto word = trimmed.toLowerCase();
                if (onWords.contains (word))
                    normalised = 1.0f;
                else if (offWords.contains (word))
                    normalised = 0.0f;
                else
                    return "\"" + text + "\" is not a value of " + definition.name + "; accepted: on, off";
                return {};
            }
        }
        // Reached only for a kind outside the three cases above.
        return "unsupported parameter kind";
    }
} // namespace

// Both lookups must succeed: an ID missing from either the definition table or the state gets the
// same unknown-parameter message.
juce::String set (juce::AudioProcessorValueTreeState& state, const juce::String& id, const juce::String& text)
{
    const auto index = ParamLayout::indexOf (id);
    auto* parameter = state.getParameter (id);
    if (index < 0 || parameter == nullptr)
        return "unknown parameter \"" + id + "\"; known IDs: " + knownIds();

    // The index from ParamLayout::indexOf is used directly as a position in definitions.
    const auto& definition = ParamLayout::definitions[static_cast<size_t> (index)];
    float normalised = 0.0f;
    if (auto error = normalisedFor (definition, *parameter, text, normalised); error.isNotEmpty())
        return error;

    // The value change is wrapped in its own begin/end pair, so listeners see one complete
    // gesture, as they would for a host edit.
    parameter->beginChangeGesture();
    parameter->setValueNotifyingHost (normalised);
    parameter->endChangeGesture();
    return {};
}

// Produces one tab-joined line per definition, in table order.
juce::StringArray describeAll (juce::AudioProcessorValueTreeState& state)
{
    juce::StringArray lines;
    for (const auto& definition : ParamLayout::definitions)
    {
        auto* parameter = state.getParameter (definition.id);
        const auto defaultText = parameter->getText (parameter->getDefaultValue(), 64);
        juce::String defaultPlain;
        // For floating parameters the default appears twice, as the definition's raw number and as
        // the parameter's display text; for choices and booleans both columns hold the display
        // text.
        if (definition.kind == ParamLayout::Kind::floating)
            defaultPlain = juce::String (definition.defaultValue);
        else
            defaultPlain = defaultText;

        lines.add (juce::StringArray { definition.id, definition.name, rangeText (definition), defaultPlain, defaultText }.joinIntoString ("\t"));
    }
    return lines;
}
} // namespace ParameterText
