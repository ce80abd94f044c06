#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// An alert window whose keyboard focus lands on one chosen child whenever the window gets the
// focus. Under X the focus usually reaches a new window after it opened (a window manager hands
// it over), when a grab made at opening has already failed; JUCE then gives it to the window's
// first button. Tab order stays as JUCE lays it out.
class FocusedAlertWindow : public juce::AlertWindow
{
public:
    using juce::AlertWindow::AlertWindow;

    // The child that takes the focus; nullptr leaves the choice to JUCE.
    std::function<juce::Component*()> focusTarget;

    std::unique_ptr<juce::ComponentTraverser> createKeyboardFocusTraverser() override;
};
