/*
 * A toggle pill bound to the parameter named at construction. The attachment repaints on every
 * value change, whoever makes it. A click or key first opens a user change in the StateManager and
 * then flips the value as one gesture. The on look is read from the parameter at each paint.
 */
#include "editor/widgets/Chip.h"

#include "editor/look/FocusRing.h"
#include "editor/look/Fonts.h"
#include "editor/look/Placement.h"
#include "editor/look/TextDrawing.h"
#include "editor/look/Tokens.h"
#include "editor/widgets/ParameterGestures.h"
#include "state/StateManager.h"

#include <algorithm>

namespace Widgets
{
namespace C = Tokens::Colour;

Chip::Chip (juce::AudioProcessorValueTreeState& parameters, StateManager& stateManager, const juce::String& parameterId,
            const juce::String& chipLabel, const juce::String& tooltip)
    : parameter (&parameterFor (parameters, parameterId)),
      state (&stateManager),
      label (chipLabel),
      attachment (*parameter, [this] (float) { repaint(); })
{
    // The label also serves as the accessible title.
    setTitle (label);
    setTooltip (tooltip);
}

void Chip::paint (juce::Graphics& g)
{
    ScopedPixelOffset offset (*this);
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    const auto on = isOn (*parameter);
    const auto outline = on ? C::cyan : C::lineStrong;
    const auto text = on ? C::cyan : C::textSecondary;

    if (isHovered())
    {
        g.setColour (C::bgHover);
        // The fill is inset a pixel inside the outline, with radius h / 2 - 1 so it stays a full
        // pill: h = 22 gives a 20-pixel fill with radius 10. The max calls keep tiny sizes from
        // going negative.
        g.fillRoundedRectangle (1.0f, 1.0f, std::max (0.0f, w - 2.0f), std::max (0.0f, h - 2.0f), h / 2.0f - 1.0f);
    }
    g.setColour (outline);
    // The half-pixel offset puts the one-pixel stroke on whole pixels.
    g.drawRoundedRectangle (0.5f, 0.5f, w - 1.0f, h - 1.0f, h / 2.0f - 0.5f, 1.0f);

    // the indicator: a dot of diameter 5.6875 centred at (14.5, h / 2)
    const juce::Rectangle<float> dot (11.65625f, h / 2.0f - 2.84375f, 5.6875f, 5.6875f);
    if (on)
    {
        g.setColour (C::cyan);
        g.fillEllipse (dot);
    }
    g.setColour (text);
    // The ring is drawn in both states, so off shows a hollow circle and on shows a filled dot
    // inside it.
    g.drawEllipse (dot, 1.3125f);

    // The label starts at x 24, clear of the dot, which ends near x 17.3.
    drawText (g, label, Fonts::bold (10.0f, 0.06f), text, { 24.0f, 0.0f, w - 24.0f, h }, juce::Justification::centredLeft);

    if (showsFocusRing (*this))
        drawFocusRing (*this, getLocalBounds().toFloat(), h / 2.0f);
}

void Chip::activate()
{
    // The user change opens before the flip, so the flip follows it in the history.
    state->beginUserChange();
    flipAsGesture (attachment, *parameter);
}
} // namespace Widgets
