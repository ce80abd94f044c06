/*
 * Builds the preset-name dialog and joins it to a DialogSlot. create makes the window, with its
 * text field and two buttons, and onResult wraps the caller's callback so that it runs only on
 * Save. show passes both to the slot and then focuses the window.
 */
#include "editor/menus/PresetNameDialog.h"

#include "editor/menus/FocusedAlertWindow.h"

namespace PresetNameDialog
{
std::unique_ptr<juce::AlertWindow> create (const juce::String& title, const juce::String& initialName, juce::Component* editor)
{
    auto window = std::make_unique<FocusedAlertWindow> (title, "Name", juce::MessageBoxIconType::NoIcon, editor);
    window->addTextEditor (nameField, initialName, {});
    window->addButton ("Save", save, juce::KeyPress (juce::KeyPress::returnKey));
    window->addButton ("Cancel", cancel, juce::KeyPress (juce::KeyPress::escapeKey));
    // Typing goes straight into the name (JUCE would give the focus to the first button).
    window->focusTarget = [w = window.get()] { return static_cast<juce::Component*> (w->getTextEditor (nameField)); };
    return window;
}

DialogSlot::Completion onResult (std::function<void (const juce::String&)> onName)
{
    // Escape and Cancel give 0, so only a result of 1 reads the field; the name is passed on as
    // typed, even when it is empty.
    return [onName = std::move (onName)] (int result, juce::AlertWindow& window) {
        if (result == save && onName)
            onName (window.getTextEditorContents (nameField));
    };
}

void show (DialogSlot& slot, juce::Component& editor, const juce::String& title, const juce::String& initialName,
           std::function<void (const juce::String&)> onName)
{
    slot.show (create (title, initialName, &editor), onResult (std::move (onName)));
    // Focus is taken only when the slot reports a current window after show.
    if (auto* window = slot.current())
        window->grabKeyboardFocus();
}
} // namespace PresetNameDialog
