/*
 * Keeps a per-control "kbFocus" property that is true only when focus arrived by the Tab key, and
 * publishes the ring's rectangle and corner radius as further properties for an ancestor to paint.
 * noteFocus sets the flag and repaints both the control and its host. showsFocusRing reads the
 * flag back. drawFocusRing only records geometry and paints nothing.
 */
#include "editor/look/FocusRing.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace Widgets
{
namespace
{
const juce::Identifier kbFocusKey { "kbFocus" };
} // namespace

juce::Component& focusRingHost (juce::Component& component)
{
    auto* host = &component;
    for (auto* parent = component.getParentComponent(); parent != nullptr; parent = parent->getParentComponent())
    {
        // Stopping before the editor makes the host the editor's direct child; outside an editor
        // the loop climbs to the top level.
        if (dynamic_cast<juce::AudioProcessorEditor*> (parent) != nullptr)
            break;
        host = parent;
    }
    return *host;
}

void noteFocus (juce::Component& component, juce::Component::FocusChangeType cause)
{
    component.getProperties().set (kbFocusKey, cause == juce::Component::focusChangedByTabKey);
    component.repaint();
    focusRingHost (component).repaint();
}

bool showsFocusRing (const juce::Component& component)
{
    return component.hasKeyboardFocus (false) && (bool) component.getProperties().getWithDefault (kbFocusKey, false);
}

void drawFocusRing (juce::Component& component, juce::Rectangle<float> ring, float cornerRadius)
{
    auto& properties = component.getProperties();
    properties.set ("ringX", (double) ring.getX());
    properties.set ("ringY", (double) ring.getY());
    properties.set ("ringW", (double) ring.getWidth());
    properties.set ("ringH", (double) ring.getHeight());
    properties.set ("ringR", (double) cornerRadius);
}
} // namespace Widgets
