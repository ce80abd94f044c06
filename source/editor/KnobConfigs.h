#pragma once

#include "editor/widgets/Knob.h"

#include <juce_audio_processors/juce_audio_processors.h>

// The thirteen knobs of the editor, each built from one row of a table: parameter, caption,
// unit, style, width and tooltip. The focus knobs keep the band's edges apart.
namespace KnobConfigs
{
enum class Knob
{
    attack,
    release,
    carve,
    threshold,
    focusLow,
    focusHigh,
    depth,
    amount,
    size,
    preDelay,
    damping,
    mix,
    output
};

Widgets::Knob::Config make (Knob knob, juce::AudioProcessorValueTreeState& parameters);
} // namespace KnobConfigs
