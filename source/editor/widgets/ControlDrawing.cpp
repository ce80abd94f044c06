/*
 * Drawing helpers shared by the small controls. Each one sets the Graphics colour and leaves it
 * set.
 */
#include "editor/widgets/ControlDrawing.h"

#include "editor/look/Tokens.h"

namespace Widgets
{
namespace
{
constexpr float cornerRadius = 2.0f;
}

void fillHover (juce::Graphics& g, const juce::Component& control)
{
    g.setColour (Tokens::Colour::bgHover);
    // Fills the full bounds with the same 2-pixel corner as the outline.
    g.fillRoundedRectangle (control.getLocalBounds().toFloat(), cornerRadius);
}

void drawOutline (juce::Graphics& g, const juce::Component& control, juce::Colour colour)
{
    g.setColour (colour);
    // The half-pixel inset puts the one-pixel stroke on whole pixels: a 40-pixel control is
    // outlined from x 0.5 to 39.5.
    g.drawRoundedRectangle (0.5f, 0.5f, (float) control.getWidth() - 1.0f, (float) control.getHeight() - 1.0f,
                            cornerRadius, 1.0f);
}

void strokeIcon (juce::Graphics& g, const juce::Path& icon, juce::Colour colour, juce::Point<float> at, float thickness)
{
    g.setColour (colour);
    // The translation moves the path's origin to `at` and leaves its size unchanged.
    g.strokePath (icon, juce::PathStrokeType (thickness, juce::PathStrokeType::curved, juce::PathStrokeType::rounded),
                  juce::AffineTransform::translation (at));
}
} // namespace Widgets
