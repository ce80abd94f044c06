#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The pieces most small controls are drawn from: the hover fill, the hairline outline and a
// line icon. Each keeps the 2-pixel corner the header and footer controls share.
namespace Widgets
{
// Fills the whole control in bgHover.
void fillHover (juce::Graphics& g, const juce::Component& control);

// A one-pixel outline along the control's edge, on whole pixels.
void drawOutline (juce::Graphics& g, const juce::Component& control, juce::Colour colour);

// Strokes a line icon with round joints and caps, its box's origin moved to `at`.
void strokeIcon (juce::Graphics& g, const juce::Path& icon, juce::Colour colour, juce::Point<float> at,
                 float thickness = 1.5f);
} // namespace Widgets
