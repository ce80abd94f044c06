#pragma once

#include "editor/menus/DialogSlot.h"

// The small dialog that asks for a preset's name when saving or renaming.
namespace PresetNameDialog
{
enum Result
{
    cancel = 0,
    save = 1,
};

inline constexpr const char* nameField = "name";

// The title given, the message "Name", a text field holding the initial name, "Save" on Return
// and "Cancel" on Escape.
std::unique_ptr<juce::AlertWindow> create (const juce::String& title, const juce::String& initialName, juce::Component* editor);

// Hands the typed name to onName when the dialog closes with "Save"; anything else does nothing.
DialogSlot::Completion onResult (std::function<void (const juce::String&)> onName);

void show (DialogSlot& slot, juce::Component& editor, const juce::String& title, const juce::String& initialName,
           std::function<void (const juce::String&)> onName);
} // namespace PresetNameDialog
