#pragma once

#include <juce_core/juce_core.h>

// Display text and typed-text parsing for parameter values. Shared by the host's
// text functions and the editor, so a value reads and types the same everywhere.
namespace Format
{
enum class Unit
{
    percent,
    milliseconds,
    decibels,
    outputDecibels,
    hertz,
    kilohertz
};

// U+2212 MINUS SIGN, used in every signed display text.
extern const juce::String minus;

// Suffix shown by hosts next to a value ("%", "ms", "dB", "dB", "Hz", "kHz").
juce::String unitLabel (Unit unit);

juce::String value (Unit unit, float v);

// Signed text ("+3.5", "0.0", "−24.0"): rounded with halves away from zero, never "−0.0".
// Every display in Nadrel uses one decimal with a plus sign for positive values.
juce::String withSign (float v, int decimals = 1, bool plusForPositive = true);

// True when the whole text is a finite number, optionally followed by the unit's own suffix
// ("62 %", "-6 dB", "2k", "1.5 kHz", "0.3 s"); out is written only then. Anything else in the
// text (letters around the digits, an exponent, a second number) makes it false.
bool parse (Unit unit, const juce::String& text, float& out);
} // namespace Format
