/*
 * Gives FocusedAlertWindow a focus traverser whose default component for the window itself is
 * whatever focusTarget returns. It falls back to JUCE's usual choice when focusTarget is unset or
 * returns nullptr.
 */
#include "editor/menus/FocusedAlertWindow.h"

namespace
{
struct TargetFirst : juce::KeyboardFocusTraverser
{
    explicit TargetFirst (const FocusedAlertWindow& w) : window (w) {}

    juce::Component* getDefaultComponent (juce::Component* parent) override
    {
        if (parent == &window && window.focusTarget)
            if (auto* target = window.focusTarget())
                return target;
        return juce::KeyboardFocusTraverser::getDefaultComponent (parent);
    }

    const FocusedAlertWindow& window;
};
} // namespace

std::unique_ptr<juce::ComponentTraverser> FocusedAlertWindow::createKeyboardFocusTraverser()
{
    return std::make_unique<TargetFirst> (*this);
}
