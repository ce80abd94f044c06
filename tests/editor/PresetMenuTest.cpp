/*
 * Exercises the preset menu against the fixture's state. The built menu lists factory presets,
 * then user presets, then file actions whose rename and delete items are enabled only while a user
 * preset is current. handle turns a result id into a preset load or an action. Save-as and rename
 * ask through an injected askForName that only records the question, so a test answers later by
 * calling the stored callback, and until then nothing changes. Preset files go to the fixture's
 * temporary home folder.
 */
#include "editor/MenuText.h"
#include "editor/menus/PresetMenu.h"
#include "state/PresetFiles.h"
#include "state/StateFixture.h"
#include "support/ScopedEnvironment.h"

class PresetMenuTest : public StateFixture
{
protected:
    struct Question
    {
        juce::String title;
        juce::String initialName;
        std::function<void (const juce::String&)> onName;
    };
    std::vector<Question> questions;
    // Queues each question with its callback instead of showing a dialog; nothing is saved or
    // renamed until a test calls onName.
    const PresetMenu::AskForName askForName = [this] (const juce::String& title, const juce::String& initialName,
                                                      std::function<void (const juce::String&)> onName) {
        questions.push_back ({ title, initialName, std::move (onName) });
    };

    juce::File userFile (const juce::String& name) const { return home.presetFolder().getChildFile (name + PresetFiles::extension); }

    juce::String menu() { return menuText (PresetMenu::build (state)); }

    // Parameter state followed by the menu text, so one comparison catches a change to either the
    // sound or the preset list.
    juce::String everything() { return processor.parameters.copyState().toXmlString() + menuText (PresetMenu::build (state)); }
};

TEST_F (PresetMenuTest, ListsFactoryAndUserPresetsTicksTheCurrentOneAndEnablesTheFileActions)
{
    const juce::String factory = "# Factory\n"
                                 "  1 Default\n"
                                 "  2 Vocal Space\n"
                                 "  3 Gentle Push\n"
                                 "  4 Far Away\n"
                                 "  5 Tight Duck\n";
    const juce::String actionsForFactory = "---\n"
                                           "  10001 Save as...\n"
                                           " -10002 Rename...\n"
                                           " -10003 Delete\n"
                                           "  10004 Show preset folder";
    const juce::String actionsForUser = "---\n"
                                        "  10001 Save as...\n"
                                        "  10002 Rename...\n"
                                        "  10003 Delete\n"
                                        "  10004 Show preset folder";

    // With no user presets the "My presets" header is absent, the first factory preset is ticked,
    // and rename and delete are disabled.
    EXPECT_EQ (menu(), factory.replace ("  1 Default", "* 1 Default") + actionsForFactory) << "no user presets";
    EXPECT_FALSE (home.presetFolder().exists()) << "building the menu creates nothing";

    gesture (ParamId::depth, 20.0f);
    ASSERT_TRUE (state.saveUserPreset ("Take 10"));
    ASSERT_TRUE (state.saveUserPreset ("take 2"));
    const juce::String userPresets = "# My presets\n"
                                     "  6 take 2\n"
                                     "  7 Take 10\n";
    // User ids go on from 6 after the five factory ids. Sorting ignores case and compares numbers,
    // so "take 2" comes before "Take 10".
    EXPECT_EQ (menu(), factory + userPresets.replace ("  6 take 2", "* 6 take 2") + actionsForUser) << "a user preset current";

    // Index 3 is the fourth factory preset, listed with id 4.
    state.loadPreset (3);
    EXPECT_EQ (menu(), factory.replace ("  4 Far Away", "* 4 Far Away") + userPresets + actionsForFactory)
        << "a factory preset current";

    // Saved as a user preset, the sound is ticked there instead.
    ASSERT_TRUE (state.saveUserPreset ("Far Away"));
    // The new preset takes id 6 in sort order and moves the earlier user presets to 7 and 8.
    EXPECT_EQ (menu(), factory + "# My presets\n* 6 Far Away\n  7 take 2\n  8 Take 10\n" + actionsForUser);

    // A user preset listed under another name than it was saved with is not ticked.
    ASSERT_TRUE (state.saveUserPreset ("Vox: soft"));
    EXPECT_EQ (menu(), factory + "# My presets\n  6 Far Away\n  7 take 2\n  8 Take 10\n  9 Vox soft\n" + actionsForUser);

    const auto built = PresetMenu::build (state);
    EXPECT_EQ (menuText (Menus::toPopupMenu (built)), menuText (built));
}

TEST_F (PresetMenuTest, SaveAsAsksForANameAndSavesTheSoundUnderIt)
{
    // Loads a factory preset and then edits it, so the sound matches no saved file.
    state.loadPreset (2);
    gesture (ParamId::depth, 20.0f);
    const auto nothingSaved = everything();

    PresetMenu::handle (PresetMenu::saveAs, state, askForName);
    ASSERT_EQ (questions.size(), 1u);
    EXPECT_EQ (questions[0].title, "Save preset");
    EXPECT_EQ (questions[0].initialName, "") << "a factory preset is not offered for overwriting";
    EXPECT_EQ (everything(), nothingSaved) << "asking changes nothing; a cancelled dialog never answers";

    // Empty or whitespace-only answers are ignored: the sound and list stay the same and no preset
    // folder is created.
    for (auto* empty : { "", "   ", "\t" })
    {
        questions[0].onName (empty);
        EXPECT_EQ (everything(), nothingSaved) << "'" << empty << "'";
        EXPECT_FALSE (home.presetFolder().exists());
    }

    // Surrounding spaces are trimmed, so the file is "Mine" with the preset extension. The current
    // preset becomes that user preset, unmodified and with the edited depth.
    questions[0].onName (" Mine ");
    EXPECT_TRUE (userFile ("Mine").existsAsFile());
    EXPECT_EQ (state.getPresetName(), "Mine");
    EXPECT_TRUE (state.isUserPreset());
    EXPECT_FALSE (state.isPresetModified());
    EXPECT_NEAR (plain (ParamId::depth), 20.0f, 1e-3f);

    // Saving again under the same name replaces the file.
    gesture (ParamId::depth, 75.0f);
    PresetMenu::handle (PresetMenu::saveAs, state, askForName);
    ASSERT_EQ (questions.size(), 2u);
    // A current user preset is offered as the starting name, so confirming it overwrites the same
    // file.
    EXPECT_EQ (questions[1].initialName, "Mine");
    questions[1].onName ("Mine");
    EXPECT_FALSE (state.isPresetModified());
    EXPECT_TRUE (menu().contains ("# My presets\n* 6 Mine\n---")) << "listed once";
    // A single entry in the folder shows that the file was replaced, not written a second time.
    EXPECT_EQ (home.presetFolder().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1);
    // Loading another preset first makes index 5, the only user preset, really reload from the
    // file, which must read back 75.
    state.loadPreset (0);
    state.loadPreset (5);
    EXPECT_NEAR (plain (ParamId::depth), 75.0f, 1e-3f);
}

TEST_F (PresetMenuTest, RenameDeleteAndLoadActOnTheCurrentPreset)
{
    gesture (ParamId::depth, 20.0f);
    ASSERT_TRUE (state.saveUserPreset ("Alpha"));

    PresetMenu::handle (PresetMenu::rename, state, askForName);
    ASSERT_EQ (questions.size(), 1u);
    EXPECT_EQ (questions[0].title, "Rename preset");
    EXPECT_EQ (questions[0].initialName, "Alpha");
    questions[0].onName ("Beta");
    EXPECT_FALSE (userFile ("Alpha").exists());
    EXPECT_TRUE (userFile ("Beta").existsAsFile());
    EXPECT_EQ (state.getPresetName(), "Beta");

    PresetMenu::handle (PresetMenu::remove, state, askForName);
    EXPECT_FALSE (userFile ("Beta").exists());
    // With the current user preset deleted, the name goes back to Default and the state is flagged
    // as modified.
    EXPECT_EQ (state.getPresetName(), "Default");
    EXPECT_TRUE (state.isPresetModified());

    // Result 4 loads the fourth factory preset. Then 0, -1 and 99 match no entry and change
    // neither the sound, the list nor the recorded questions.
    PresetMenu::handle (4, state, askForName);
    EXPECT_EQ (state.getPresetName(), "Far Away");
    const auto loaded = everything();
    for (int result : { 0, -1, 99 })
        PresetMenu::handle (result, state, askForName);
    EXPECT_EQ (everything(), loaded);
    EXPECT_EQ (questions.size(), 1u);
}

TEST_F (PresetMenuTest, ShowingTheFolderCreatesItEvenWithoutAFileManager)
{
    ScratchFolder noPrograms;
    // PATH points at an empty folder, so no file-manager program can be found; showing the folder
    // must still create it.
    const ScopedEnvironment path ("PATH", noPrograms.folder.getFullPathName().toStdString());
    EXPECT_FALSE (home.presetFolder().exists());
    PresetMenu::handle (PresetMenu::showFolder, state, askForName);
    EXPECT_TRUE (home.presetFolder().isDirectory());
}
