/*
 * Builds synthetic MouseEvents on the desktop's main mouse source and calls a component's handlers
 * directly, so no window or peer is involved. Every gesture helper builds its events through
 * mouseEvent. Presses and drags add the left-button flag to the caller's modifiers. Releases,
 * enters and moves carry the caller's modifiers alone, as JUCE reports them once the button is up.
 */
#include "support/UiEvents.h"

namespace UiEvents
{
namespace
{
const juce::ModifierKeys leftButton { juce::ModifierKeys::leftButtonModifier };
}

// The component is both the event component and the originator, and the event time and mouse-down
// time are both now; downAt defaults to the origin.
juce::MouseEvent mouseEvent (juce::Component& component, juce::Point<float> at, juce::ModifierKeys modifiers, int clicks,
                             juce::Point<float> downAt, bool dragged)
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), at, modifiers,
                             juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                             juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                             juce::MouseInputSource::defaultTiltY, &component, &component, now, downAt, now, clicks, dragged);
}

void click (juce::Component& component, juce::Point<float> at, juce::ModifierKeys modifiers)
{
    pressAndRelease (component, at, at, modifiers);
}

void pressAndRelease (juce::Component& component, juce::Point<float> down, juce::Point<float> up, juce::ModifierKeys modifiers)
{
    component.mouseEnter (mouseEvent (component, down, modifiers));
    component.mouseDown (mouseEvent (component, down, modifiers.withFlags (leftButton.getRawFlags()), 1, down));
    // The release counts as dragged whenever it lies away from the press, although no drag event
    // was sent.
    component.mouseUp (mouseEvent (component, up, modifiers, 1, down, up != down));
}

void drag (juce::Component& component, juce::Point<float> from, const std::vector<juce::Point<float>>& through,
           juce::ModifierKeys modifiers)
{
    const auto held = modifiers.withFlags (leftButton.getRawFlags());
    component.mouseEnter (mouseEvent (component, from, modifiers));
    component.mouseDown (mouseEvent (component, from, held, 1, from));
    auto last = from;
    for (auto point : through)
    {
        component.mouseDrag (mouseEvent (component, point, held, 1, from, true));
        last = point;
    }
    // With no drag points the release lands at `from` and is not marked dragged.
    component.mouseUp (mouseEvent (component, last, modifiers, 1, from, last != from));
}

void doubleClick (juce::Component& component, juce::Point<float> at, juce::ModifierKeys modifiers)
{
    const auto held = modifiers.withFlags (leftButton.getRawFlags());
    component.mouseEnter (mouseEvent (component, at, modifiers));
    component.mouseDown (mouseEvent (component, at, held, 1, at));
    component.mouseUp (mouseEvent (component, at, modifiers, 1, at));
    // The second press carries click count 2, and mouseDoubleClick comes between it and its
    // release.
    component.mouseDown (mouseEvent (component, at, held, 2, at));
    component.mouseDoubleClick (mouseEvent (component, at, held, 2, at));
    component.mouseUp (mouseEvent (component, at, modifiers, 2, at));
}

void wheel (juce::Component& component, juce::Point<float> at, float deltaX, float deltaY, bool reversed,
            juce::ModifierKeys modifiers)
{
    juce::MouseWheelDetails details;
    details.deltaX = deltaX;
    details.deltaY = deltaY;
    details.isReversed = reversed;
    // Not smooth and not inertial: one discrete step, as a mouse wheel reports it.
    details.isSmooth = false;
    details.isInertial = false;
    component.mouseWheelMove (mouseEvent (component, at, modifiers), details);
}

void hover (juce::Component& component, juce::Point<float> at)
{
    component.mouseEnter (mouseEvent (component, at));
    component.mouseMove (mouseEvent (component, at));
}

// (-1, -1) lies outside any component, so the exit happens at a point outside it.
void leave (juce::Component& component) { component.mouseExit (mouseEvent (component, { -1.0f, -1.0f })); }

bool key (juce::Component& component, int keyCode, juce::ModifierKeys modifiers, juce::juce_wchar character)
{
    // Returns the component's own keyPressed answer; the key is not passed on to parents or key
    // listeners.
    return component.keyPressed (juce::KeyPress (keyCode, modifiers, character));
}
} // namespace UiEvents
