#pragma once

#include <juce_graphics/juce_graphics.h>

namespace Widgets
{
// Strokes a circular arc with round caps. Angles in radians, clockwise from twelve o'clock;
// the order of from and to does not matter, and an arc shorter than 0.0001 draws nothing.
void strokeArc (juce::Graphics& g, juce::Point<float> centre, float radius, float fromAngle, float toAngle,
                float thickness, juce::Colour colour);
} // namespace Widgets
