/*
 * Tests the user-preset actions rename, delete and save, and chiefly that every failure leaves
 * everything as it was. expectNothingChangedBy rebuilds one start for each Failure: empty folder,
 * Default loaded, "Alpha" saved with depth 33, then a carve edit. It runs the Failure's prepare
 * step and compares everything() before and after the action. everything() joins the parameter
 * tree, the manager's listed user presets, and every file and folder under the preset folder with
 * its text. Further tests check that PresetFiles::isSameFile follows the file system. They also
 * check that a rename which cannot remove its old file withdraws the file it wrote.
 */
#include "state/PresetFiles.h"
#include "state/StateFixture.h"
#include "support/ReadOnlyFolder.h"

namespace
{
// One way for an action to fail: a label for the messages and a step that sets the failure up.
struct Failure
{
    const char* what;
    std::function<void()> prepare; // run just before the action
};
} // namespace

class PresetActions : public StateFixture
{
protected:
    // Only appends the extension, so callers pass names already in file form.
    juce::File userFile (const juce::String& name) const { return home.presetFolder().getChildFile (name + PresetFiles::extension); }

    // The preset files' names, in the folder's natural order.
    juce::String files() const
    {
        juce::StringArray names;
        // Read from disk rather than from the manager, so this checks the folder on its own.
        for (const auto& file : PresetFiles::findUserPresets (home.presetFolder()))
            names.add (file.getFileNameWithoutExtension());
        return names.joinIntoString ("|");
    }

    juce::String listedUserPresets() const
    {
        juce::StringArray names;
        // User entries only, in list order, joined like files() so the two compare directly.
        for (const auto& entry : state.getPresets())
            if (! entry.factory)
                names.add (entry.name);
        return names.joinIntoString ("|");
    }

    // Everything an action may touch: the state tree, the list and every file with its text.
    juce::String everything()
    {
        juce::String text = processor.parameters.copyState().toXmlString() + listedUserPresets();
        // Recursive and sorted, so the text does not depend on the order the directory is read in.
        auto all = home.presetFolder().findChildFiles (juce::File::findFilesAndDirectories, true);
        all.sort();
        for (const auto& file : all)
            text << "\n" << file.getFileName() << ": " << (file.existsAsFile() ? file.loadFileAsString() : "folder");
        return text;
    }

    void emptyFolder() const
    {
        home.presetFolder().deleteRecursively();
        // Refreshing makes the manager's list drop the deleted user entries as well.
        state.refreshPresetList();
    }

    // A user preset of the given values, saved and current.
    void savePreset (const juce::String& name, float depth)
    {
        gesture (ParamId::depth, depth);
        // An ASSERT in a helper returns only from the helper; the calling test carries on.
        ASSERT_TRUE (state.saveUserPreset (name)) << name;
    }

    void expectNothingChangedBy (const std::function<bool()>& action, const std::vector<Failure>& failures)
    {
        for (const auto& failure : failures)
        {
            emptyFolder();
            state.loadPreset (0);
            savePreset ("Alpha", 33.0f);
            // The carve edit leaves the current preset modified, so failures are tested from a
            // dirty state.
            gesture (ParamId::carve, 20.0f);
            failure.prepare();
            // Taken after prepare, so only the action's own effects are compared.
            const auto before = everything();
            ChangeMessages messages (state);

            EXPECT_FALSE (action()) << failure.what;
            EXPECT_EQ (everything(), before) << failure.what;
            EXPECT_FALSE (messages.sent()) << failure.what;
            // Destroys any ReadOnlyFolder the failure created before the next round starts.
            readOnly.reset();
        }
    }

    std::unique_ptr<ReadOnlyFolder> readOnly;
    const std::function<void()> nothing = [] {};
    // Loads factory preset 2, so no user preset is current.
    const std::function<void()> factoryCurrent = [this] { state.loadPreset (2); };
    // Saved under a name its file does not carry, the preset is not found in the list.
    const std::function<void()> unlisted = [this] { ASSERT_TRUE (state.saveUserPreset ("Vox: soft")); };
    // Held in the fixture so it lasts through the action until expectNothingChangedBy resets it.
    const std::function<void()> folderReadOnly = [this] { readOnly = std::make_unique<ReadOnlyFolder> (home.presetFolder()); };
};

TEST_F (PresetActions, RenameWritesTheNewFileRemovesTheOldAndKeepsTheSound)
{
    struct Case
    {
        const char* from;
        const char* to;
        const char* otherPreset; // already in the folder, or null
        const char* filesAfter;
        const char* nameAfter;
        bool listedAfter; // the new name is found in the list (ticked in the menu)
    };
    // The cases are a plain rename and a case-only rename that leaves only the new spelling.
    // Another renames to a padded name, which is trimmed and sorts before Zulu. A colon rename
    // keeps the file "Vox soft" but names the preset "Vox: soft", which the list does not match.
    // The last renames onto an existing Beta, which is replaced and leaves one file.
    const Case cases[] = {
        { "Alpha", "Beta", nullptr, "Beta", "Beta", true },
        { "Alpha", "ALPHA", nullptr, "ALPHA", "ALPHA", true },
        { "Alpha", "  alpha ", "Zulu", "alpha|Zulu", "alpha", true },
        { "Vox soft", "Vox: soft", nullptr, "Vox soft", "Vox: soft", false },
        { "Alpha", "Beta", "Beta", "Beta", "Beta", true },
    };
    for (const auto& c : cases)
    {
        const auto label = juce::String (c.from) + " -> " + c.to;
        emptyFolder();
        state.loadPreset (0);
        if (c.otherPreset != nullptr)
            savePreset (c.otherPreset, 90.0f);
        savePreset (c.from, 33.0f);
        // The edit after saving makes the preset modified; the rename must keep that flag and the
        // current sound.
        gesture (ParamId::carve, 20.0f);
        const auto sound = state.capture();
        // A rename must add no undo step.
        const auto undoSize = state.getUndoStack().size();
        ChangeMessages messages (state);

        ASSERT_TRUE (state.renameUserPreset (c.to)) << label;

        EXPECT_EQ (files(), c.filesAfter) << label;
        EXPECT_EQ (listedUserPresets(), c.filesAfter) << label;
        EXPECT_EQ (state.getPresetName(), c.nameAfter) << label;
        EXPECT_TRUE (state.isUserPreset()) << label;
        EXPECT_EQ (state.getPresetIndex() >= 0, c.listedAfter) << label;
        EXPECT_TRUE (state.isPresetModified()) << label << ": a modified preset stays modified";
        EXPECT_EQ (state.capture(), sound) << label;
        EXPECT_EQ (state.getUndoStack().size(), undoSize) << label;
        EXPECT_TRUE (messages.sent()) << label;

        // The file holds the preset's values under its new name.
        const auto xml = juce::parseXML (userFile (juce::String (c.to).trim().replace (":", "")));
        ASSERT_NE (xml, nullptr) << label;
        EXPECT_EQ (xml->getStringAttribute ("name"), c.nameAfter) << label;
        EXPECT_EQ (xml->getChildByAttribute ("id", "depth")->getDoubleAttribute ("v"), 33.0) << label;
    }
}

TEST_F (PresetActions, RenameFailuresChangeNothing)
{
    juce::String typed;
    // typed is captured by reference, so each prepare step sets it before the action reads it.
    expectNothingChangedBy ([&] { return state.renameUserPreset (typed); },
                            {
                                { "empty name", [&] { typed = ""; } },
                                { "spaces only", [&] { typed = "   "; } },
                                { "no usable character", [&] { typed = "::??"; } },
                                { "factory preset current", [&] { factoryCurrent(); typed = "Beta"; } },
                                { "current preset not listed", [&] { unlisted(); typed = "Beta"; } },
                                { "file not XML", [&] { ASSERT_TRUE (userFile ("Alpha").replaceWithText ("depth = 1")); typed = "Beta"; } },
                                { "file gone", [&] { userFile ("Alpha").deleteFile(); typed = "Beta"; } },
                                { "folder not writable", [&] { folderReadOnly(); typed = "Beta"; } },
                                { "case only, folder not writable", [&] { folderReadOnly(); typed = "ALPHA"; } },
                            });
}

TEST_F (PresetActions, DeleteRemovesTheFileAndLeavesTheSoundUnderDefault)
{
    // In one round "Gone" holds depth 33. In the other it holds the unchanged Default values, so
    // deletion leaves an unmodified Default.
    for (bool changedSound : { true, false })
    {
        emptyFolder();
        state.loadPreset (0);
        savePreset ("Keep", 70.0f);
        if (changedSound)
            savePreset ("Gone", 33.0f);
        else
        {
            // Reloading Default first makes "Gone" hold exactly the Default values.
            state.loadPreset (0);
            ASSERT_TRUE (state.saveUserPreset ("Gone"));
        }
        const auto sound = state.capture();
        ChangeMessages messages (state);

        ASSERT_TRUE (state.deleteUserPreset());

        EXPECT_EQ (files(), "Keep");
        EXPECT_EQ (listedUserPresets(), "Keep");
        EXPECT_EQ (state.getPresetName(), "Default");
        EXPECT_FALSE (state.isUserPreset());
        // After deletion the manager falls back to the factory Default entry at index 0 and keeps
        // the sound.
        EXPECT_EQ (state.getPresetIndex(), 0);
        EXPECT_EQ (state.capture(), sound) << "the sound stays";
        // Modified only when the kept sound differs from Default, as depth 33 does.
        EXPECT_EQ (state.isPresetModified(), changedSound);
        EXPECT_TRUE (messages.sent());
    }
}

TEST_F (PresetActions, DeleteFailuresChangeNothing)
{
    expectNothingChangedBy ([&] { return state.deleteUserPreset(); },
                            {
                                { "factory preset current", factoryCurrent },
                                { "current preset not listed", unlisted },
                                { "folder not writable", folderReadOnly },
                            });
}

TEST_F (PresetActions, SaveFailuresChangeNothing)
{
    juce::String typed;
    expectNothingChangedBy ([&] { return state.saveUserPreset (typed); },
                            {
                                { "new name, folder not writable", [&] { folderReadOnly(); typed = "Beta"; } },
                                { "existing name, folder not writable", [&] { folderReadOnly(); typed = "Alpha"; } },
                            });

    // A preset folder that cannot be created: a file stands where its parent belongs.
    emptyFolder();
    const auto parent = home.presetFolder().getParentDirectory();
    // The parent is deleted, and create() then makes it as an empty file, so the preset folder
    // cannot be made inside it.
    parent.deleteRecursively();
    ASSERT_TRUE (parent.create().wasOk());
    const auto before = everything();
    EXPECT_FALSE (state.saveUserPreset ("Beta"));
    EXPECT_EQ (everything(), before);
    // The failed save must not replace that file with a directory.
    EXPECT_TRUE (parent.existsAsFile());
}

TEST (PresetFileIdentity, FollowsTheFileSystemNotTheName)
{
    ScratchFolder scratch;
    const auto upper = scratch / "Vox.nadrelpreset";
    ASSERT_TRUE (upper.replaceWithText ("x"));
    const auto lower = scratch / "vox.nadrelpreset";
    // isSameFile compares file-system identity, so another spelling of the same path matches.
    EXPECT_TRUE (PresetFiles::isSameFile (upper, upper));
    EXPECT_TRUE (PresetFiles::isSameFile (upper, scratch.folder.getChildFile ("./Vox.nadrelpreset")));
    // The lower-case name does not exist yet at this point.
    EXPECT_FALSE (PresetFiles::isSameFile (upper, lower)) << "Linux file names are case-sensitive";
    ASSERT_TRUE (lower.replaceWithText ("y"));
    EXPECT_FALSE (PresetFiles::isSameFile (upper, lower));
    ASSERT_TRUE (lower.deleteFile());
    // POSIX symlink returns 0 on success; the link makes the lower-case name point at the
    // upper-case file.
    ASSERT_EQ (symlink (upper.getFullPathName().toRawUTF8(), lower.getFullPathName().toRawUTF8()), 0);
    EXPECT_TRUE (PresetFiles::isSameFile (upper, lower)) << "a link to the file is the file";
}

// In another user's shared folder with the sticky bit, that user's files cannot be deleted
// though new files can be written: the rename has written its new file before it finds out.
TEST_F (PresetActions, ARenameThatCannotRemoveTheOldFileTakesItsNewFileBack)
{
    // Files are handed to this uid. chown needs root, so the test skips without it.
    const uid_t otherUser = 65534;
    for (const char* otherPreset : { static_cast<const char*> (nullptr), "Beta" })
    {
        emptyFolder();
        state.loadPreset (0);
        if (otherPreset != nullptr)
            savePreset (otherPreset, 90.0f);
        savePreset ("Alpha", 33.0f);
        const auto folder = home.presetFolder().getFullPathName();
        if (::chown (userFile ("Alpha").getFullPathName().toRawUTF8(), otherUser, otherUser) != 0
            || ::chown (folder.toRawUTF8(), otherUser, otherUser) != 0)
            GTEST_SKIP() << "needs root to hand files to another user";
        // 01777 gives everyone full access plus the sticky bit: anyone may create files, but only
        // a file's owner or root may remove them.
        ASSERT_EQ (::chmod (folder.toRawUTF8(), 01777), 0);
        const auto before = everything();

        {
            // Scoped so that it ends before ownership of the folder is taken back below.
            WithoutRootOverride asAUser;
            EXPECT_FALSE (state.renameUserPreset ("Beta"));
        }
        // With Beta present, the rename overwrote it and must restore its text. Without Beta, the
        // new file must be gone.
        EXPECT_EQ (everything(), before) << (otherPreset != nullptr ? "the replaced preset is back" : "no new file left");
        // Returns the folder to the running user so the next round and cleanup can empty it.
        ASSERT_EQ (::chown (folder.toRawUTF8(), ::getuid(), ::getgid()), 0);
        ::chmod (folder.toRawUTF8(), 0755);
    }
}
