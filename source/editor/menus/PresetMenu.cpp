/*
 * Builds the preset box's menu from the StateManager's preset list and turns the chosen result
 * back into an action. build lists the factory presets, then the user presets, then the four file
 * actions. show hands that menu to Menus::showAsync and routes the result through handle. handle
 * either loads a preset by index or asks for a name through the editor's callback before saving or
 * renaming.
 */
#include "editor/menus/PresetMenu.h"

#include "editor/menus/DesktopOpener.h"
#include "state/StateManager.h"

#include <utility>

namespace PresetMenu
{
Menus::Menu build (StateManager& state)
{
    using Menus::Entry;
    state.refreshPresetList();
    const auto current = state.getPresetIndex();
    const auto& presets = state.getPresets();

    // The "Factory" header is always pushed, even when the list holds no factory preset; the "My
    // presets" header appears only when a user preset exists.
    Menus::Menu menu { Entry::header ("Factory") };
    // Item ids are the list index plus one, so 0 stays free for a dismissed menu: the preset at
    // index 4 reports 5, and it is ticked when getPresetIndex returns 4.
    for (size_t i = 0; i < presets.size(); ++i)
        if (presets[i].factory)
            menu.push_back (Entry::item (static_cast<int> (i) + 1, presets[i].name, true, static_cast<int> (i) == current));

    bool headerShown = false;
    for (size_t i = 0; i < presets.size(); ++i)
    {
        if (presets[i].factory)
            continue;
        // std::exchange returns the old flag and sets it to true, so the header is pushed only
        // before the first user preset.
        if (! std::exchange (headerShown, true))
            menu.push_back (Entry::header ("My presets"));
        menu.push_back (Entry::item (static_cast<int> (i) + 1, presets[i].name, true, static_cast<int> (i) == current));
    }

    // Rename and Delete are disabled while the current preset is not a user preset.
    const auto userPreset = state.isUserPreset();
    menu.push_back (Entry::separator());
    menu.push_back (Entry::item (saveAs, "Save as..."));
    menu.push_back (Entry::item (rename, "Rename...", userPreset));
    menu.push_back (Entry::item (remove, "Delete", userPreset));
    menu.push_back (Entry::item (showFolder, "Show preset folder"));
    return menu;
}

void showPresetFolder()
{
    const auto folder = PresetFiles::userFolder();
    if (folder.createDirectory().wasOk())
        DesktopOpener::showFolder (folder);
}

void handle (int result, StateManager& state, const AskForName& askForName)
{
    switch (result)
    {
        case saveAs:
            // A current user preset offers its own name as the starting text; otherwise the field
            // starts empty. The lambda keeps a reference to state, so the StateManager must
            // outlive the dialog.
            if (askForName)
                askForName ("Save preset", state.isUserPreset() ? state.getPresetName() : juce::String(),
                            [&state] (const juce::String& name) { state.saveUserPreset (name); });
            break;
        case rename:
            if (askForName)
                askForName ("Rename preset", state.getPresetName(),
                            [&state] (const juce::String& name) { state.renameUserPreset (name); });
            break;
        case remove: state.deleteUserPreset(); break;
        case showFolder: showPresetFolder(); break;
        // Any other positive result is a preset id, loaded at index result - 1; 0 from a dismissed
        // menu does nothing.
        default:
            if (result > 0)
                state.loadPreset (result - 1);
            break;
    }
}

void show (juce::Component& presetBox, StateManager& state, AskForName askForName)
{
    // The menu is at least as wide as the preset box, and the callback holds state by reference
    // until the menu answers.
    Menus::showAsync (build (state), presetBox, presetBox.getWidth(),
                      [&state, askForName = std::move (askForName)] (int result) { handle (result, state, askForName); });
}
} // namespace PresetMenu
