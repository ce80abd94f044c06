/*
 * Builds a knob's configuration by finding its row in a constant table of parameter ID, caption,
 * unit, style, width and tooltip. make scans the table in order and copies the first matching row
 * into a Widgets::Knob::Config. It then adds per-knob extras: the output knob is drawn from an
 * origin of 0, and the two focus knobs get a constrain function that looks up the other edge's
 * current plain value. Those functions capture the parameter tree by reference, so the tree must
 * outlive the returned config.
 */
#include "editor/KnobConfigs.h"

#include "editor/EditorTexts.h"
#include "editor/FocusBand.h"

namespace KnobConfigs
{
namespace
{
using Style = Widgets::Knob::Style;
using Unit = Format::Unit;

// One knob's fixed description; size is the knob's width in design units, as the editor's layout
// uses the same numbers.
struct Row
{
    Knob knob;
    const char* paramId;
    const char* label;
    Unit unit;
    Style style;
    int size;
    const char* tooltip;
};

// Each Knob value needs one row: make returns the first match, so a second row for the same knob
// is never read, and a knob without a row reaches the assertion.
constexpr Row rows[] = {
    { Knob::attack, "attack", "ATTACK", Unit::milliseconds, Style::small, 60, EditorTexts::attack },
    { Knob::release, "release", "RELEASE", Unit::milliseconds, Style::small, 60, EditorTexts::release },
    { Knob::carve, "carve", "CARVE", Unit::percent, Style::small, 60, EditorTexts::carve },
    { Knob::threshold, "threshold", "THRESHOLD", Unit::decibels, Style::small, 72, EditorTexts::threshold },
    { Knob::focusLow, "focusLow", "FOCUS LOW", Unit::hertz, Style::small, 80, EditorTexts::focusLow },
    { Knob::focusHigh, "focusHigh", "FOCUS HIGH", Unit::hertz, Style::small, 80, EditorTexts::focusHigh },
    { Knob::depth, "depth", "DEPTH", Unit::percent, Style::large, 112, EditorTexts::depth },
    { Knob::amount, "reverbLevel", "AMOUNT", Unit::decibels, Style::medium, 64, EditorTexts::amount },
    { Knob::size, "reverbSize", "SIZE", Unit::percent, Style::medium, 64, EditorTexts::size },
    { Knob::preDelay, "preDelay", "PRE-DELAY", Unit::milliseconds, Style::medium, 64, EditorTexts::preDelay },
    { Knob::damping, "damping", "DAMPING", Unit::kilohertz, Style::medium, 64, EditorTexts::damping },
    { Knob::mix, "mix", "MIX", Unit::percent, Style::small, 56, EditorTexts::mix },
    { Knob::output, "output", "OUTPUT", Unit::outputDecibels, Style::small, 56, EditorTexts::output },
};

// Converts the parameter's normalised 0..1 value into its plain unit, hertz for the focus edges.
// The ID must exist in the tree, because getParameter's result is dereferenced directly.
float currentPlain (juce::AudioProcessorValueTreeState& parameters, const char* id)
{
    auto* parameter = parameters.getParameter (id);
    return parameter->convertFrom0to1 (parameter->getValue());
}
} // namespace

Widgets::Knob::Config make (Knob knob, juce::AudioProcessorValueTreeState& parameters)
{
    for (auto& row : rows)
    {
        if (row.knob != knob)
            continue;
        Widgets::Knob::Config config;
        config.paramId = row.paramId;
        config.label = row.label;
        config.unit = row.unit;
        config.style = row.style;
        config.size = row.size;
        config.tooltip = row.tooltip;
        if (knob == Knob::output)
        {
            config.origin = 0.0f;
            config.fromOrigin = true;
        }
        if (knob == Knob::focusLow)
            config.constrain = [&parameters] (float hz) { return FocusBand::constrainLow (hz, currentPlain (parameters, "focusHigh")); };
        if (knob == Knob::focusHigh)
            config.constrain = [&parameters] (float hz) { return FocusBand::constrainHigh (hz, currentPlain (parameters, "focusLow")); };
        return config;
    }
    // Reached only for a Knob value that has no row; where the assertion is compiled out, a
    // default-constructed config is returned.
    jassertfalse;
    return {};
}
} // namespace KnobConfigs
