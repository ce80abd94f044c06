#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace Widgets
{
// The bounds of a line of text as it will be drawn (glyph boxes, spaces and tracking
// included). Layout and painting both measure with this, so they agree to the pixel.
juce::Rectangle<float> stringBounds (const juce::Font& font, const juce::String& text);
float textWidth (const juce::Font& font, const juce::String& text);

// One line of text, vertically centred in the area with its baseline on a whole pixel row of
// the design surface (even inside a component placed at a fractional y). Only the horizontal
// part of the justification is used; the text is never shortened.
void drawText (juce::Graphics& g, const juce::String& text, const juce::Font& font, juce::Colour colour,
               juce::Rectangle<float> area, juce::Justification justification);
} // namespace Widgets
