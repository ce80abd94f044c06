/*
 * Draws and drives the A/B switch over the StateManager's active slot. A click chooses the half
 * under the pointer, and Space or Return swaps to the other slot. Every change the state
 * broadcasts repaints, so the look follows the state rather than the click.
 */
#include "editor/widgets/ABSwitch.h"

#include "editor/look/FocusRing.h"
#include "editor/look/Fonts.h"
#include "editor/look/Placement.h"
#include "editor/look/TextDrawing.h"
#include "editor/look/Tokens.h"
#include "editor/widgets/ControlDrawing.h"
#include "state/StateManager.h"

namespace Widgets
{
namespace C = Tokens::Colour;

namespace
{
// The A half spans x 1 to 29, the divider x 29 to 30; a release right of x 28 picks B.
constexpr float halfWidth = 28.0f;
} // namespace

ABSwitch::ABSwitch (StateManager& stateManager) : state (&stateManager)
{
    // The switch has no hover look, so entering and leaving need no repaint.
    repaintsOnHover = false;
    // Paired with the removal in the destructor; the StateManager must outlive the switch.
    state->addChangeListener (this);
}

ABSwitch::~ABSwitch() { state->removeChangeListener (this); }

void ABSwitch::paint (juce::Graphics& g)
{
    ScopedPixelOffset offset (*this);
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    const auto bActive = state->getActiveSlot() == 1;
    const juce::Rectangle<float> a (1.0f, 1.0f, halfWidth, h - 2.0f);
    // For a 60-pixel switch, B spans x 29 to 59, and its first pixel lies under the divider.
    const juce::Rectangle<float> b (halfWidth + 1.0f, 1.0f, w - halfWidth - 2.0f, h - 2.0f);

    g.setColour (C::bgRaised);
    g.fillRect (bActive ? b : a);
    drawOutline (g, *this, C::lineSubtle);
    g.setColour (C::lineSubtle); // the divider
    g.fillRect (halfWidth + 1.0f, 1.0f, 1.0f, h - 2.0f);

    const auto font = Fonts::bold (11.0f, 0.0f);
    drawText (g, "A", font, bActive ? C::textMuted : C::cyan, a, juce::Justification::centred);
    // The B text area is trimmed by a pixel to skip the divider, so the letter centres in x 30 to
    // 59.
    drawText (g, "B", font, bActive ? C::cyan : C::textMuted, b.withTrimmedLeft (1.0f), juce::Justification::centred);

    if (showsFocusRing (*this))
        drawFocusRing (*this, getLocalBounds().toFloat(), 2.0f);
}

// With slots 0 and 1, 1 - slot is the other one.
void ABSwitch::activate() { state->switchSlot (1 - state->getActiveSlot()); }

void ABSwitch::clickedAt (juce::Point<float> position) { state->switchSlot (position.x > halfWidth ? 1 : 0); }

void ABSwitch::changeListenerCallback (juce::ChangeBroadcaster*) { repaint(); }
} // namespace Widgets
