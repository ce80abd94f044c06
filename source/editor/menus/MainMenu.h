#pragma once

#include "editor/menus/MenuModel.h"

class StateManager;

// The menu behind the header's menu button: window size, tooltips, copying between the A/B
// slots, the licences and the version.
namespace MainMenu
{
enum Id
{
    firstWindowSize = 1, // 1 to 5: the sizes of Settings::windowScales, in order
    showTooltips = 20,
    copyAToB = 30,
    copyBToA = 31,
    licenses = 40,
    version = 41,
};

// "Nadrel 1.0.0 by Kolvane Audio"
juce::String versionLine();

// The menu for the shared settings as they are now: the window size ticked from the snapped
// "scale", "Show tooltips" ticked while tooltips are on.
Menus::Menu build (const juce::PropertySet& settings);

// Window sizes and tooltips are written to the shared settings, saved at once and announced
// through the state manager, so the editor follows; the copies go to the state manager.
void handle (int result, StateManager& state, const std::function<void()>& showLicenses);

void show (juce::Component& menuButton, StateManager& state, std::function<void()> showLicenses);
} // namespace MainMenu
