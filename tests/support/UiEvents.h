#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

// Mouse, wheel and key input delivered straight to a component's handlers, in the order JUCE's
// dispatcher would call them, with no window or display needed. Positions are in the
// component's own coordinates.
namespace UiEvents
{
juce::MouseEvent mouseEvent (juce::Component& component, juce::Point<float> at, juce::ModifierKeys modifiers = {},
                             int clicks = 1, juce::Point<float> downAt = {}, bool dragged = false);

// Enter, press and release at one point (a plain click).
void click (juce::Component& component, juce::Point<float> at, juce::ModifierKeys modifiers = {});
// Press at one point, release at another (no drag events in between).
void pressAndRelease (juce::Component& component, juce::Point<float> down, juce::Point<float> up,
                      juce::ModifierKeys modifiers = {});
// Press at `from`, drag through every point, release at the last one.
void drag (juce::Component& component, juce::Point<float> from, const std::vector<juce::Point<float>>& through,
           juce::ModifierKeys modifiers = {});
// Press, release, second press, double-click callback, release: a double click.
void doubleClick (juce::Component& component, juce::Point<float> at, juce::ModifierKeys modifiers = {});
void wheel (juce::Component& component, juce::Point<float> at, float deltaX, float deltaY, bool reversed = false,
            juce::ModifierKeys modifiers = {});
void hover (juce::Component& component, juce::Point<float> at);
void leave (juce::Component& component);
bool key (juce::Component& component, int keyCode, juce::ModifierKeys modifiers = {}, juce::juce_wchar character = 0);

inline const juce::ModifierKeys shift { juce::ModifierKeys::shiftModifier };
inline const juce::ModifierKeys command { juce::ModifierKeys::commandModifier };
inline const juce::ModifierKeys alt { juce::ModifierKeys::altModifier };
} // namespace UiEvents
