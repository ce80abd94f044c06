#include "editor/menus/PresetNameDialog.h"

namespace PresetNameDialog
{
std::unique_ptr<juce::AlertWindow> create (const juce::String& title, const juce::String& initialName, juce::Component* editor)
{
    auto window = std::make_unique<juce::AlertWindow> (title, "Name", juce::MessageBoxIconType::NoIcon, editor);
    window->addTextEditor (nameField, initialName, {});
    window->addButton ("Save", save, juce::KeyPress (juce::KeyPress::returnKey));
    window->addButton ("Cancel", cancel, juce::KeyPress (juce::KeyPress::escapeKey));
    return window;
}

DialogSlot::Completion onResult (std::function<void (const juce::String&)> onName)
{
    return [onName = std::move (onName)] (int result, juce::AlertWindow& window) {
        if (result == save && onName)
            onName (window.getTextEditorContents (nameField));
    };
}

void show (DialogSlot& slot, juce::Component& editor, const juce::String& title, const juce::String& initialName,
           std::function<void (const juce::String&)> onName)
{
    slot.show (create (title, initialName, &editor), onResult (std::move (onName)));
    // Typing goes straight into the name (the window would give the focus to its first button).
    if (auto* window = slot.current())
        if (auto* field = window->getTextEditor (nameField))
            field->grabKeyboardFocus();
}
} // namespace PresetNameDialog
