/*
 * Builds the header menu from the shared settings and applies the chosen item. Window-size ids map
 * by offset into Settings::windowScales, the tooltip item toggles the stored flag, the copy items
 * go to the state manager's A/B slots, and the licences item calls back. build and handle share
 * the Id values, and show joins them through an asynchronous popup.
 */
#include "editor/menus/MainMenu.h"

#include "state/Settings.h"
#include "state/StateManager.h"

#include <cmath>

namespace MainMenu
{
namespace
{
constexpr int numWindowSizes = static_cast<int> (Settings::windowScales.size());

// Sizes are the ids from firstWindowSize up to, but not including, firstWindowSize plus the number
// of scales.
bool isWindowSize (int id) { return id >= firstWindowSize && id < firstWindowSize + numWindowSizes; }

// A scale of 1.25 reads "125 %".
juce::String sizeLabel (double scale) { return juce::String (juce::roundToInt (scale * 100.0)) + " %"; }

// Every instance reads the file when it starts; this one also hears the change at once.
void storeSetting (StateManager& state, const char* key, const juce::var& value)
{
    auto& settings = state.getSettings();
    settings.setValue (key, value);
    settings.saveIfNeeded();
    state.sendChangeMessage();
}
} // namespace

juce::String versionLine()
{
    return juce::String ("Nadrel ") + JucePlugin_VersionString + " by Kolvane Audio";
}

Menus::Menu build (const juce::PropertySet& settings)
{
    using Menus::Entry;
    const auto current = Settings::windowScale (settings);

    std::vector<Entry> sizes;
    for (int i = 0; i < numWindowSizes; ++i)
    {
        const auto scale = Settings::windowScales[static_cast<size_t> (i)];
        // A size is ticked when the stored scale is within 0.01 of it, so a value close to 1.5
        // still ticks that size.
        sizes.push_back (Entry::item (firstWindowSize + i, sizeLabel (scale), true, std::abs (current - scale) <= 0.01));
    }

    return {
        Entry::subMenu ("Window size", std::move (sizes)),
        Entry::item (showTooltips, "Show tooltips", true, Settings::tooltipsShown (settings)),
        Entry::separator(),
        Entry::item (copyAToB, "Copy A to B"),
        Entry::item (copyBToA, "Copy B to A"),
        Entry::separator(),
        Entry::item (licenses, "Licenses..."),
        Entry::item (version, versionLine(), false),
    };
}

void handle (int result, StateManager& state, const std::function<void()>& showLicenses)
{
    if (isWindowSize (result))
        storeSetting (state, Settings::scaleKey, Settings::windowScales[static_cast<size_t> (result - firstWindowSize)]);
    else if (result == showTooltips)
        storeSetting (state, Settings::tooltipsKey, ! Settings::tooltipsShown (state.getSettings()));
    else if (result == copyAToB)
        state.copySlot (0, 1);
    else if (result == copyBToA)
        state.copySlot (1, 0);
    else if (result == licenses && showLicenses)
        showLicenses();
}

void show (juce::Component& menuButton, StateManager& state, std::function<void()> showLicenses)
{
    // A minimum width of 0 lets the menu take its natural width.
    Menus::showAsync (build (state.getSettings()), menuButton, 0,
                      [&state, showLicenses = std::move (showLicenses)] (int result) { handle (result, state, showLicenses); });
}
} // namespace MainMenu
