/*
 * Draws the listen toggle as a headphones icon and label, cyan while the parameter is on, and
 * flips the parameter when activated. The attachment repaints on every parameter change, so paint
 * reads the parameter's current value each time instead of keeping its own copy.
 */
#include "editor/widgets/ListenButton.h"

#include "editor/look/FocusRing.h"
#include "editor/look/Fonts.h"
#include "editor/look/Icons.h"
#include "editor/look/Placement.h"
#include "editor/look/TextDrawing.h"
#include "editor/look/Tokens.h"
#include "editor/widgets/ControlDrawing.h"
#include "editor/widgets/ParameterGestures.h"
#include "state/StateManager.h"

namespace Widgets
{
namespace C = Tokens::Colour;

ListenButton::ListenButton (juce::AudioProcessorValueTreeState& parameters, StateManager& stateManager)
    : parameter (&parameterFor (parameters, "listen")),
      state (&stateManager),
      attachment (*parameter, [this] (float) { repaint(); })
{
    // Hover changes trigger no repaint of their own, but paint still draws the hover fill through
    // isHovered().
    repaintsOnHover = false;
}

void ListenButton::paint (juce::Graphics& g)
{
    ScopedPixelOffset offset (*this);
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    const auto on = isOn (*parameter);
    const auto colour = on ? C::cyan : C::textSecondary;

    if (isHovered())
        fillHover (g, *this);
    drawOutline (g, *this, on ? C::cyan : C::lineSubtle);
    strokeIcon (g, Icons::headphones(), colour, { 8.0f, h / 2.0f - 6.0f }, 1.3f);

    drawText (g, "LISTEN", Fonts::bold (10.0f, 0.06f), colour, { 25.0f, 0.0f, w - 25.0f, h }, juce::Justification::centredLeft);

    if (showsFocusRing (*this))
        drawFocusRing (*this, getLocalBounds().toFloat(), 2.0f);
}

void ListenButton::activate()
{
    // Called before the flip, so the state manager hears of the user change before the parameter
    // value moves.
    state->beginUserChange();
    flipAsGesture (attachment, *parameter);
}
} // namespace Widgets
