/*
 * Base behaviour for the small controls. It tracks hover, acts on a mouse release inside the
 * bounds, and treats Space and Return as clicks. It also notes focus changes for the focus ring.
 * Subclasses supply activate and may override clickedAt.
 */
#include "editor/widgets/Clickable.h"

#include "editor/look/FocusRing.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace Widgets
{
Clickable::Clickable()
{
    setWantsKeyboardFocus (true);
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

void Clickable::mouseEnter (const juce::MouseEvent&)
{
    hovered = true;
    if (repaintsOnHover)
        repaint();
}

void Clickable::mouseExit (const juce::MouseEvent&)
{
    hovered = false;
    if (repaintsOnHover)
        repaint();
}

void Clickable::mouseUp (const juce::MouseEvent& event)
{
    const auto p = event.position;
    // Right and bottom edges are exclusive; a press dragged outside and released there does
    // nothing.
    if (p.x >= 0.0f && p.y >= 0.0f && p.x < (float) getWidth() && p.y < (float) getHeight())
        clickedAt (p);
}

bool Clickable::keyPressed (const juce::KeyPress& key)
{
    // Returning false passes other keys on, so they are not swallowed.
    if (! isClickKey (key))
        return false;
    activate();
    return true;
}

void Clickable::focusGained (FocusChangeType cause) { noteFocus (*this, cause); }
// Every loss is noted as a direct change, whatever the real cause.
void Clickable::focusLost (FocusChangeType) { noteFocus (*this, focusChangedDirectly); }

bool isClickKey (const juce::KeyPress& key)
{
    const auto code = key.getKeyCode();
    return code == juce::KeyPress::spaceKey || code == juce::KeyPress::returnKey;
}

juce::RangedAudioParameter& parameterFor (juce::AudioProcessorValueTreeState& parameters, const juce::String& id)
{
    auto* parameter = parameters.getParameter (id);
    // The ID must be in the tree; debug builds stop here when it is not.
    jassert (parameter != nullptr);
    return *parameter;
}
} // namespace Widgets
