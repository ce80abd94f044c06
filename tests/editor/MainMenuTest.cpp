/*
 * Tests the main menu and the character menu. Some tests build a menu model from settings or
 * parameters and compare it as text through menuText. Others hand a chosen result id to a handler
 * and check the fixture's state. Window sizes tick only a stored scale that lies close to a listed
 * one, and fall back to the 100 % item otherwise. Size and tooltip choices must reach the settings
 * file at once and be announced, copies must move values between slots A and B, and a character
 * choice must be one host gesture that adds no undo step.
 */
#include "editor/MenuText.h"
#include "editor/menus/CharacterMenu.h"
#include "editor/menus/MainMenu.h"
#include "state/Settings.h"
#include "state/StateFixture.h"

namespace
{
// Keeps only the lines menuText marks with a leading "*" (after any indent), trims them and joins
// them with "|", so a nested "  * 4 150 %" becomes "* 4 150 %". A menu with nothing ticked gives
// an empty string.
juce::String tickedLines (const juce::String& text)
{
    juce::StringArray ticked;
    for (const auto& line : juce::StringArray::fromLines (text))
        if (line.trimStart().startsWith ("*"))
            ticked.add (line.trim());
    return ticked.joinIntoString ("|");
}

// Counts the change gestures the host is told about.
struct GestureCounter : juce::AudioProcessorListener
{
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    // Only the begin and end callbacks count, so a test can check that one choice opens and closes
    // exactly one gesture.
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int) override { ++begun; }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int) override { ++ended; }
    int begun = 0;
    int ended = 0;
};
} // namespace

TEST (MainMenuModel, ListsSizesTooltipsCopiesLicencesAndTheVersion)
{
    juce::PropertySet settings;
    settings.setValue (Settings::scaleKey, 1.5);
    // With a scale of 1.5 stored, the sub-menu ticks 150 %. Tooltips are ticked although no
    // tooltip value was stored, and the last line, id 41, carries "-" because it is disabled.
    EXPECT_EQ (menuText (MainMenu::build (settings)), "> Window size\n"
                                                      "    1 75 %\n"
                                                      "    2 100 %\n"
                                                      "    3 125 %\n"
                                                      "  * 4 150 %\n"
                                                      "    5 200 %\n"
                                                      "* 20 Show tooltips\n"
                                                      "---\n"
                                                      "  30 Copy A to B\n"
                                                      "  31 Copy B to A\n"
                                                      "---\n"
                                                      "  40 Licenses...\n"
                                                      " -41 Nadrel 1.0.0 by Kolvane Audio");
}

TEST (MainMenuModel, TicksTheSnappedWindowSizeAndTheTooltipSwitch)
{
    struct Case
    {
        juce::var scale; // void: never stored
        juce::var tooltips;
        const char* ticked;
    };
    // Each case stores only its non-void fields. An unset scale gives 100 % and an unset tooltip
    // switch shows tooltips. A scale of 1.255 still ticks 125 % but 1.3 falls back to 100 %, as
    // does a string that is no number.
    const Case cases[] = {
        { {}, {}, "* 2 100 %|* 20 Show tooltips" },
        { 0.75, false, "* 1 75 %" },
        { 1.0, true, "* 2 100 %|* 20 Show tooltips" },
        { 1.25, false, "* 3 125 %" },
        { 1.5, true, "* 4 150 %|* 20 Show tooltips" },
        { 2.0, false, "* 5 200 %" },
        { 1.255, false, "* 3 125 %" },
        { 1.3, false, "* 2 100 %" },
        { "huge", false, "* 2 100 %" },
    };
    for (const auto& c : cases)
    {
        juce::PropertySet settings;
        if (! c.scale.isVoid())
            settings.setValue (Settings::scaleKey, c.scale);
        if (! c.tooltips.isVoid())
            settings.setValue (Settings::tooltipsKey, c.tooltips);
        EXPECT_EQ (tickedLines (menuText (MainMenu::build (settings))), c.ticked) << c.scale.toString();
    }
}

TEST (MenuModel, BecomesTheSamePopupMenu)
{
    juce::PropertySet settings;
    const auto menu = MainMenu::build (settings);
    // Menus::toPopupMenu must keep every line, tick and enabled flag unchanged.
    EXPECT_EQ (menuText (Menus::toPopupMenu (menu)), menuText (menu));
}

using MainMenuResults = StateFixture;

TEST_F (MainMenuResults, SizesAndTooltipsAreSavedAtOnceAndAnnounced)
{
    ChangeMessages messages (state);
    // Settings::open reads the file again, so a match shows the choice reached disk and not only
    // the in-memory settings.
    const auto saved = [this] { return Settings::open(); }; // what the next instance would read

    for (int id = MainMenu::firstWindowSize; id < MainMenu::firstWindowSize + 5; ++id)
    {
        MainMenu::handle (id, state, {});
        // The scale is indexed by id - 1, which holds because the size ids start at 1 in the
        // listed menu: id 3 expects windowScales[2].
        const auto expected = Settings::windowScales[static_cast<size_t> (id - 1)];
        EXPECT_EQ (Settings::windowScale (state.getSettings()), expected) << id;
        EXPECT_EQ (Settings::windowScale (*saved()), expected) << id;
        EXPECT_TRUE (messages.sent()) << id;
    }

    // Tooltips start shown, so the first toggle hides them and the second shows them again.
    for (bool expected : { false, true })
    {
        MainMenu::handle (MainMenu::showTooltips, state, {});
        EXPECT_EQ (Settings::tooltipsShown (state.getSettings()), expected);
        EXPECT_EQ (Settings::tooltipsShown (*saved()), expected);
        EXPECT_TRUE (messages.sent());
    }

    // The dismissal, the version line and anything unknown do nothing.
    int licencesShown = 0;
    const auto before = home.settingsFile().loadFileAsString();
    // Result 0 is the dismissed menu and 6 is one past the five sizes; 99 and -1 match no item.
    // The raw file contents taken just before show that none of them rewrote the settings.
    for (int id : { 0, static_cast<int> (MainMenu::version), 6, 99, -1 })
        MainMenu::handle (id, state, [&] { ++licencesShown; });
    EXPECT_FALSE (messages.sent());
    EXPECT_EQ (home.settingsFile().loadFileAsString(), before);
    EXPECT_EQ (licencesShown, 0);

    // Only the licenses item calls the callback it is given, and only once.
    MainMenu::handle (MainMenu::licenses, state, [&] { ++licencesShown; });
    EXPECT_EQ (licencesShown, 1);
}

TEST_F (MainMenuResults, CopiesGoBetweenTheSlots)
{
    gesture (ParamId::depth, 30.0f);
    // A holds 30 when copied to B, and is then changed to 80; switching to B must still show the
    // copy, 30.
    MainMenu::handle (MainMenu::copyAToB, state, {});
    gesture (ParamId::depth, 80.0f);
    state.switchSlot (1);
    EXPECT_NEAR (plain (ParamId::depth), 30.0f, 1e-3f) << "B holds the copy of A";

    // B (30) is copied over A (80), so A must read 30 once it is current again.
    MainMenu::handle (MainMenu::copyBToA, state, {});
    state.switchSlot (0);
    EXPECT_NEAR (plain (ParamId::depth), 30.0f, 1e-3f) << "A holds the copy of B";
}

using CharacterMenuTest = StateFixture;

TEST_F (CharacterMenuTest, SetsClassicApartAndTicksTheCurrentCharacter)
{
    // Classic stands alone above a separator, and the default parameter state ticks it.
    EXPECT_EQ (menuText (CharacterMenu::build (processor.parameters)), "* 1 CLASSIC\n"
                                                                       "---\n"
                                                                       "  2 CIRRUS\n"
                                                                       "  3 HALO\n"
                                                                       "  4 CUMULUS\n"
                                                                       "  5 STRATUS\n"
                                                                       "  6 NIMBUS");
    const char* ticked[] = { "* 1 CLASSIC", "* 2 CIRRUS", "* 3 HALO", "* 4 CUMULUS", "* 5 STRATUS", "* 6 NIMBUS" };
    for (int choice = 0; choice < 6; ++choice)
    {
        // The parameter holds the zero-based choice and menu ids are choice + 1, so choice 2 ticks
        // id 3.
        set (ParamId::reverbCharacter, static_cast<float> (choice));
        const auto menu = CharacterMenu::build (processor.parameters);
        EXPECT_EQ (tickedLines (menuText (menu)), ticked[choice]);
        EXPECT_EQ (menuText (Menus::toPopupMenu (menu)), menuText (menu));
    }
}

TEST_F (CharacterMenuTest, AChoiceIsOneGestureWithoutAnUndoStepOfItsOwn)
{
    GestureCounter gestures;
    processor.addListener (&gestures);

    gesture (ParamId::depth, 40.0f); // the last edit, with Classic
    // The undo stack's top is the snapshot taken before the depth edit; the character choices
    // below must not push anything above it.
    const auto beforeLastEdit = state.getUndoStack().back();
    const auto undoSize = state.getUndoStack().size();

    // Result r sets the character to r - 1. Choosing 6 twice checks that repeating the current
    // character still makes a gesture.
    for (int result : { 6, 6, 3, 1 })
    {
        const auto begun = gestures.begun;
        EXPECT_TRUE (CharacterMenu::handle (result, processor.parameters));
        EXPECT_EQ (plain (ParamId::reverbCharacter), static_cast<float> (result - 1));
        EXPECT_EQ (gestures.begun, begun + 1) << "even when the character was already chosen";
        EXPECT_EQ (gestures.ended, gestures.begun);
    }
    EXPECT_EQ (state.getUndoStack().size(), undoSize);

    const auto begun = gestures.begun;
    // 0, -1 and 7 lie outside ids 1 to 6, so handle returns false and begins no gesture.
    for (int result : { 0, -1, 7 })
        EXPECT_FALSE (CharacterMenu::handle (result, processor.parameters)) << result;
    EXPECT_EQ (gestures.begun, begun);

    // Since no choice added an undo step, one undo restores the snapshot from before the depth
    // edit, whose character was Classic (0).
    state.undo();
    EXPECT_EQ (state.capture(), beforeLastEdit) << "undo goes back past the last edit, to Classic";
    EXPECT_EQ (plain (ParamId::reverbCharacter), 0.0f);
    processor.removeListener (&gestures);
}
