/*
 * Strokes one circular arc with rounded caps in the given colour, doing nothing for a span under
 * 0.0001 radians.
 */
#include "editor/look/Arcs.h"

#include <algorithm>
#include <cmath>

namespace Widgets
{
void strokeArc (juce::Graphics& g, juce::Point<float> centre, float radius, float fromAngle, float toAngle,
                float thickness, juce::Colour colour)
{
    if (std::abs (toAngle - fromAngle) < 0.0001f)
        return;
    juce::Path arc;
    // Passing the smaller angle first makes swapped arguments build the same clockwise arc.
    arc.addCentredArc (centre.x, centre.y, radius, radius, 0.0f, std::min (fromAngle, toAngle), std::max (fromAngle, toAngle), true);
    g.setColour (colour);
    g.strokePath (arc, juce::PathStrokeType (thickness, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}
} // namespace Widgets
