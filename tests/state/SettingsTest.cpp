/*
 * Checks the per-user settings that StateManager keeps: defaults when no file exists yet, values
 * saved as XML and read back by a newly built processor in the same home, pending values written
 * when an instance is destroyed, window scales snapped to the offered sizes, and defaults when the
 * file cannot be parsed.
 */
#include "state/Settings.h"
#include "state/StateFixture.h"

using SharedSettings = StateFixture;

TEST_F (SharedSettings, DefaultsWithoutAFileAndValuesSurviveForTheNextInstance)
{
    auto& settings = state.getSettings();
    EXPECT_FALSE (home.settingsFile().exists());
    EXPECT_EQ (settings.getFile(), home.settingsFile());
    EXPECT_TRUE (Settings::tooltipsShown (settings));
    EXPECT_EQ (Settings::windowScale (settings), 1.0);

    settings.setValue (Settings::scaleKey, 1.5);
    settings.setValue (Settings::tooltipsKey, false);
    ASSERT_TRUE (settings.saveIfNeeded());
    ASSERT_TRUE (home.settingsFile().existsAsFile());
    EXPECT_TRUE (juce::parseXML (home.settingsFile()) != nullptr) << "stored as XML";

    // Built after the save, so its settings are loaded from the file just written.
    NadrelProcessor next;
    EXPECT_EQ (Settings::windowScale (next.stateManager.getSettings()), 1.5);
    EXPECT_FALSE (Settings::tooltipsShown (next.stateManager.getSettings()));
}

TEST_F (SharedSettings, PendingChangesAreWrittenWhenTheInstanceGoes)
{
    {
        // Nothing saves explicitly; the value reaches the file only because this instance is
        // destroyed at the closing brace, before next is built.
        NadrelProcessor closing;
        closing.stateManager.getSettings().setValue (Settings::scaleKey, 0.75);
    }
    NadrelProcessor next;
    EXPECT_EQ (Settings::windowScale (next.stateManager.getSettings()), 0.75);
}

TEST (WindowScale, SnapsToTheOfferedSizes)
{
    // Near values snap (1.255 to 1.25, 1.495 to 1.5); anything else, including 1.3, out-of-range
    // scales and a non-number, falls back to 1.0.
    const std::pair<juce::var, double> cases[] = {
        { 0.75, 0.75 }, { 1.0, 1.0 }, { 1.255, 1.25 }, { 1.495, 1.5 }, { 2.0, 2.0 },
        { 1.3, 1.0 },   { 3.0, 1.0 }, { -1.0, 1.0 },   { "big", 1.0 },
    };
    for (const auto& [stored, shown] : cases)
    {
        juce::PropertySet settings;
        settings.setValue (Settings::scaleKey, stored);
        EXPECT_EQ (Settings::windowScale (settings), shown) << stored.toString();
    }
}

TEST_F (SharedSettings, AnUnreadableFileGivesTheDefaults)
{
    ASSERT_TRUE (home.settingsFile().create().wasOk());
    // Cut off inside an attribute, so the XML cannot be parsed.
    ASSERT_TRUE (home.settingsFile().replaceWithText ("<PROPERTIES><VALUE name=\"scale\" val="));
    NadrelProcessor next;
    EXPECT_EQ (Settings::windowScale (next.stateManager.getSettings()), 1.0);
    EXPECT_TRUE (Settings::tooltipsShown (next.stateManager.getSettings()));
}
