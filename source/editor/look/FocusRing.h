#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Keyboard-focus rings for keyboard users only. A control remembers whether its focus came
// from the Tab key ("kbFocus") and publishes where its ring belongs; the editor's content
// draws the ring over everything, so no control's ring is clipped by its own bounds.
namespace Widgets
{
// Called from focusGained with JUCE's cause and from focusLost with focusChangedDirectly.
void noteFocus (juce::Component& component, juce::Component::FocusChangeType cause);

bool showsFocusRing (const juce::Component& component);

// Publishes the ring's rectangle (in the component's coordinates) and corner radius.
void drawFocusRing (juce::Component& component, juce::Rectangle<float> ring, float cornerRadius);

// The component's outermost ancestor below the plug-in editor (the editor's content), or its
// top-level component when it is not inside an editor.
juce::Component& focusRingHost (juce::Component& component);
} // namespace Widgets
