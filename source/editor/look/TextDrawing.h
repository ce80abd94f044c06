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

// One line of text in the graphics' current font and colour, starting at x (or ending there
// when right-justified) with its baseline at `baseline`: Graphics::drawSingleLineText with
// the same choice of device row as drawText.
void drawLine (juce::Graphics& g, const juce::String& text, float x, float baseline,
               juce::Justification justification = juce::Justification::left);

// The baseline to give JUCE for text meant to sit on `baseline`. JUCE puts a glyph on the
// nearest device row and sends a half row to the even one; at 75, 125 and 150 % many whole
// design rows fall on half device rows, so the parity of the repaint area's top decided
// whether such text went up or down (a window and an offscreen image, or a small repaint and a
// full one, drew it a row apart). Raised by a sliver, a half row always goes up.
float deviceRowSafe (float baseline) noexcept;
} // namespace Widgets
