#pragma once

#include "editor/menus/MenuModel.h"

class StateManager;

// The menu behind the preset box: the factory presets, the user's presets, and the four
// actions on user preset files.
namespace PresetMenu
{
enum Id
{
    // 1 to n: the preset at index id - 1 of the list as it was when the menu was built
    saveAs = 10001,
    rename = 10002,
    remove = 10003,
    showFolder = 10004,
};

// Asks the user for a name (the preset-name dialog) and hands it over only if the user saves.
using AskForName = std::function<void (const juce::String& title, const juce::String& initialName,
                                       std::function<void (const juce::String&)> onName)>;

// Rescans the preset folder first, so the menu lists what is there now.
Menus::Menu build (StateManager& state);

// Every failure (an empty name, no current user preset, an unreadable file, a folder that
// cannot be written) ends silently with files and state as they were.
void handle (int result, StateManager& state, const AskForName& askForName);

// Creates the user preset folder if needed and shows it in the desktop's file manager.
void showPresetFolder();

void show (juce::Component& presetBox, StateManager& state, AskForName askForName);
} // namespace PresetMenu
