/*
 * Opens the editor's menus and dialogs. Each show function gets the control it belongs to, plus
 * callbacks that bring the editor back up to date or open a follow-up dialog. The licences and
 * preset-name dialogs both go through the editor's single dialog member.
 */
#include "editor/PluginEditor.h"

#include "editor/menus/CharacterMenu.h"
#include "editor/menus/LicensesDialog.h"
#include "editor/menus/MainMenu.h"
#include "editor/menus/PresetMenu.h"
#include "editor/menus/PresetNameDialog.h"
#include "engine/PluginProcessor.h"

void NadrelEditor::showMainMenu()
{
    // The main menu can open the licences dialog only through this callback.
    MainMenu::show (menuButton, state, [this] { showLicenses(); });
}

void NadrelEditor::showCharacterMenu()
{
    // Once a character is chosen, the box's text is refreshed.
    CharacterMenu::show (characterBox, processor.parameters, [this] { updateCharacterText(); });
}

void NadrelEditor::showPresetMenu()
{
    // Naming a preset is delegated back to the editor, so the dialog shares the editor's dialog
    // member.
    PresetMenu::show (presetBox, state, [this] (const juce::String& title, const juce::String& name, std::function<void (const juce::String&)> onName) {
        askForPresetName (title, name, std::move (onName));
    });
}

void NadrelEditor::showLicenses() { LicensesDialog::show (dialog, *this); }

void NadrelEditor::askForPresetName (const juce::String& title, const juce::String& initialName,
                                     std::function<void (const juce::String&)> onName)
{
    PresetNameDialog::show (dialog, *this, title, initialName, std::move (onName));
}
