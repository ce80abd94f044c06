/*
 * Tests preset listing, loading and saving. Factory presets come first, then user files in natural
 * order. Loading sets all 17 snapshot parameters, leaves bypass and listen, and pushes one undo
 * step. Saved files follow a fixed XML layout with CRLF line ends. Damaged, truncated, vanished or
 * out-of-range presets change nothing. Further tests cover how typed names become file names, that
 * a failed write keeps the old file, and that factory tables stay within parameter ranges. Helpers
 * write files straight into the preset folder and find list entries by name and kind.
 */
#include "state/FactoryPresets.h"
#include "state/PresetFiles.h"
#include "state/StateFixture.h"

#include <sys/resource.h>

#include <csignal>

namespace
{
juce::StringArray listedNames (const StateManager& manager)
{
    juce::StringArray names;
    for (const auto& entry : manager.getPresets())
        names.add (entry.name + (entry.factory ? "" : " (user)"));
    return names;
}

// A minimal valid preset that sets only depth, with CRLF line ends like saved files.
const char* const farAwayXml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
                               "<NadrelPreset name=\"Far\" version=\"1\">\r\n"
                               "  <P id=\"depth\" v=\"90\"/>\r\n"
                               "</NadrelPreset>\r\n";
} // namespace

class Presets : public StateFixture
{
protected:
    juce::File userFile (const juce::String& name) const { return home.presetFolder().getChildFile (name + PresetFiles::extension); }

    void writeUserFile (const juce::String& name, const juce::String& text) const
    {
        // Scanning creates no folder, so writing a file needs it made first.
        ASSERT_TRUE (home.presetFolder().createDirectory().wasOk());
        ASSERT_TRUE (userFile (name).replaceWithText (text));
    }

    // Matching the kind as well as the name matters because "Default" can be both a factory and a
    // user entry.
    int indexOf (const juce::String& name, bool factory) const
    {
        const auto& list = state.getPresets();
        for (size_t i = 0; i < list.size(); ++i)
            if (list[i].name == name && list[i].factory == factory)
                return static_cast<int> (i);
        return -1;
    }
};

TEST_F (Presets, FarAwaySetsEverySnapshotParameterAndNothingElse)
{
    gesture (ParamId::mix, 40.0f);
    set (ParamId::reverbCharacter, 3.0f);
    set (ParamId::thresholdAuto, 0.0f);
    set (ParamId::bypass, 1.0f);
    // Non-default values, including bypass and listen, show which parameters the load overwrites.
    set (ParamId::listen, 1.0f);
    const auto before = state.capture();
    const auto undoSize = state.getUndoStack().size();

    ASSERT_EQ (state.getPresets()[3].name, "Far Away");
    state.loadPreset (3);

    // All 17 snapshot values. reverbCharacter and thresholdAuto are included, so the 3 and 0 set
    // above are replaced.
    const std::pair<const char*, float> expected[] = {
        { "depth", 90 }, { "attack", 20 }, { "release", 600 }, { "mix", 100 }, { "output", 0 }, { "threshold", -24 },
        { "focusLow", 150 }, { "focusHigh", 6000 }, { "reverbType", 2 }, { "reverbSize", 70 }, { "preDelay", 10 },
        { "damping", 5 }, { "reverbLevel", -8 }, { "autoGain", 1 }, { "carve", 30 }, { "thresholdAuto", 1 }, { "reverbCharacter", 0 },
    };
    for (const auto& [id, value] : expected)
        EXPECT_NEAR (plain (id), value, 1e-3f) << id;
    EXPECT_FLOAT_EQ (plain (ParamId::bypass), 1.0f);
    EXPECT_FLOAT_EQ (plain (ParamId::listen), 1.0f);

    EXPECT_EQ (state.getUndoStack().size(), undoSize + 1);
    // Loading pushes the state from before it.
    EXPECT_EQ (state.getUndoStack().back(), before);
    EXPECT_EQ (state.getPresetName(), "Far Away");
    EXPECT_FALSE (state.isUserPreset());
    EXPECT_FALSE (state.isPresetModified());
    EXPECT_EQ (state.getPresetIndex(), 3);

    state.loadPreset (0);
    EXPECT_EQ (state.capture(), state.factorySnapshot (0));
    for (auto* id : snapshotIds())
        EXPECT_EQ (parameter (id).getValue(), parameter (id).getDefaultValue()) << id;
}

TEST_F (Presets, ListsFactoryFirstThenUserFilesInNaturalOrder)
{
    // The five factory presets, listed before any folder exists.
    EXPECT_EQ (listedNames (state), juce::StringArray ({ "Default", "Vocal Space", "Gentle Push", "Far Away", "Tight Duck" }))
        << "no preset folder yet";
    EXPECT_FALSE (home.presetFolder().exists()) << "scanning creates nothing";

    // Natural order ignores case and compares numbers by value: Alpha, take 2, Take 10.
    for (auto* name : { "Take 10", "take 2", "Alpha" })
        writeUserFile (name, farAwayXml);
    // A text file and a directory bearing the extension, even one holding a preset, are not
    // listed.
    ASSERT_TRUE (home.presetFolder().getChildFile ("Notes.txt").replaceWithText ("x"));
    ASSERT_TRUE (home.presetFolder().getChildFile ("Sub.nadrelpreset").createDirectory().wasOk());
    ASSERT_TRUE (home.presetFolder().getChildFile ("Sub.nadrelpreset/Inner.nadrelpreset").replaceWithText (farAwayXml));

    state.refreshPresetList();
    EXPECT_EQ (listedNames (state).joinIntoString ("|"),
               "Default|Vocal Space|Gentle Push|Far Away|Tight Duck|Alpha (user)|take 2 (user)|Take 10 (user)");
    EXPECT_EQ (state.getPresets()[6].file, userFile ("take 2"));
}

TEST_F (Presets, SavedPresetIsWrittenInTheDocumentedFormatAndLoadsBack)
{
    gesture (ParamId::depth, 33.3f);
    gesture (ParamId::reverbType, 1.0f);
    const auto saved = state.capture();
    const auto undoSize = state.getUndoStack().size();

    // Spaces are trimmed from the name. The colon stays in the preset name and is dropped only
    // from the file name.
    ASSERT_TRUE (state.saveUserPreset ("  Vox: soft "));
    EXPECT_EQ (state.getUndoStack().size(), undoSize);
    EXPECT_EQ (state.capture(), saved);
    EXPECT_EQ (state.getPresetName(), "Vox: soft");
    EXPECT_TRUE (state.isUserPreset());
    EXPECT_FALSE (state.isPresetModified());

    const auto file = userFile ("Vox soft");
    ASSERT_TRUE (file.existsAsFile());
    // Exactly one entry in the folder means the write left no temporary file.
    EXPECT_EQ (home.presetFolder().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1) << "no temporary left behind";
    // Index 5 is the first user entry, after the five factory presets.
    EXPECT_EQ (indexOf ("Vox soft", false), 5);
    EXPECT_EQ (state.getPresetIndex(), -1) << "listed under the file name until it is loaded again";

    const auto text = file.loadFileAsString();
    // 33.3 stored as a float lies just below 33.3, so the text shows 33.2999.
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<NadrelPreset name=\"Vox: soft\" version=\"1\">\r\n  <P id=\"depth\" v=\"33.2999"))
        << text;
    // The first newline must be preceded by a carriage return.
    EXPECT_EQ (text.indexOf ("\n"), text.indexOf ("\r\n") + 1);
    const auto xml = juce::parseXML (file);
    ASSERT_NE (xml, nullptr);
    ASSERT_EQ (xml->getNumChildElements(), 17);
    const auto ids = snapshotIds();
    for (int i = 0; i < 17; ++i)
        EXPECT_EQ (xml->getChildElement (i)->getStringAttribute ("id"), ids[static_cast<size_t> (i)]);

    // Loading another preset first makes loading entry 5 restore the sound and take the file name.
    state.loadPreset (3);
    state.loadPreset (5);
    EXPECT_EQ (state.capture(), saved);
    EXPECT_EQ (state.getPresetName(), "Vox soft");
    EXPECT_EQ (state.getPresetIndex(), 5);
    EXPECT_FALSE (state.isPresetModified());
}

TEST_F (Presets, UserPresetNamedDefaultIsItsOwnEntry)
{
    gesture (ParamId::carve, 25.0f);
    ASSERT_TRUE (state.saveUserPreset ("Default"));
    // The user "Default" gets its own entry at index 5, separate from factory entry 0.
    ASSERT_EQ (state.getPresets().size(), 6u);
    EXPECT_FALSE (state.getPresets()[5].factory);
    EXPECT_EQ (state.getPresetIndex(), 5);

    state.loadPreset (0);
    EXPECT_EQ (state.getPresetIndex(), 0);
    EXPECT_FLOAT_EQ (plain (ParamId::carve), 0.0f);
    state.loadPreset (5);
    EXPECT_FLOAT_EQ (plain (ParamId::carve), 25.0f);
    EXPECT_EQ (state.getPresetIndex(), 5);

    // Saving under the same name replaces the file; the list keeps one entry.
    gesture (ParamId::carve, 35.0f);
    ASSERT_TRUE (state.saveUserPreset ("Default"));
    EXPECT_EQ (state.getPresets().size(), 6u);
}

TEST_F (Presets, UserFilesAreReadDefensively)
{
    struct Case
    {
        const char* name;
        juce::String text;
        bool loads;
        float depth; // after loading
        float carve;
    };
    // Values the file omits or cannot supply fall back to defaults, as carve's 0 shows. The root
    // and P tags may be any case, and a later P wins, so 150 is clamped to 100. A Q tag, a P
    // without v, the id "Depth" and bypass are ignored. NaN and inf give the defaults, 62 and 0.
    // Other roots, non-XML and empty files do not load.
    const Case cases[] = {
        { "lower-case root", "<nadrelpreset><P id=\"depth\" v=\"80\"/></nadrelpreset>", true, 80.0f, 0.0f },
        { "tags in any case, later wins, clamped",
          "<NadrelPreset><p id=\"depth\" v=\"10\"/><P id=\"depth\" v=\"150\"/><P id=\"carve\"/><Q id=\"carve\" v=\"9\"/>"
          "<P id=\"Depth\" v=\"5\"/><P id=\"bypass\" v=\"1\"/></NadrelPreset>",
          true, 100.0f, 0.0f },
        { "not a number", "<NadrelPreset><P id=\"depth\" v=\"nan\"/><P id=\"carve\" v=\"inf\"/></NadrelPreset>", true, 62.0f, 0.0f },
        { "other root", "<OtherPreset><P id=\"depth\" v=\"80\"/></OtherPreset>", false, 0, 0 },
        { "not XML", "depth = 80", false, 0, 0 },
        { "empty", "", false, 0, 0 },
    };

    // Bypass starts at 0, so a file that set it would show.
    set (ParamId::bypass, 0.0f);
    for (const auto& c : cases)
    {
        writeUserFile (c.name, c.text);
        state.refreshPresetList();
        state.loadPreset (0);
        gesture (ParamId::depth, 40.0f);
        // Non-default depth and carve make any fallback to defaults visible after loading.
        gesture (ParamId::carve, 20.0f);
        const auto before = processor.parameters.copyState().toXmlString();
        const auto undoSize = state.getUndoStack().size();
        ChangeMessages messages (state);

        const auto index = indexOf (c.name, false);
        ASSERT_GE (index, 0) << c.name << ": listed even when it cannot load";
        state.loadPreset (index);
        if (c.loads)
        {
            EXPECT_NEAR (plain (ParamId::depth), c.depth, 1e-3f) << c.name;
            EXPECT_NEAR (plain (ParamId::carve), c.carve, 1e-3f) << c.name;
            EXPECT_FLOAT_EQ (plain (ParamId::bypass), 0.0f) << c.name;
            EXPECT_EQ (state.getPresetName(), c.name);
            EXPECT_TRUE (state.isUserPreset());
        }
        else
        {
            EXPECT_EQ (processor.parameters.copyState().toXmlString(), before) << c.name;
            EXPECT_EQ (state.getUndoStack().size(), undoSize) << c.name;
            EXPECT_FALSE (messages.sent()) << c.name;
        }
        userFile (c.name).deleteFile();
    }

    // A file that vanished after the list was built, and indices outside the list.
    writeUserFile ("Gone", farAwayXml);
    state.refreshPresetList();
    // Deleted after the list was built, so its entry points at a missing file.
    userFile ("Gone").deleteFile();
    const auto before = processor.parameters.copyState().toXmlString();
    for (int index : { indexOf ("Gone", false), -1, 99 })
        state.loadPreset (index);
    EXPECT_EQ (processor.parameters.copyState().toXmlString(), before);
}

TEST_F (Presets, EveryCutOfAPresetFileIsIgnored)
{
    gesture (ParamId::depth, 44.0f);
    ASSERT_TRUE (state.saveUserPreset ("Whole"));
    const auto text = userFile ("Whole").loadFileAsString();
    // 15 is the length of the closing tag, so complete ends just past it.
    const auto complete = text.indexOf ("</NadrelPreset>") + 15;

    gesture (ParamId::depth, 10.0f);
    const auto before = processor.parameters.copyState().toXmlString();
    // Every shorter prefix must be refused, leaving depth at 10.
    for (int cut = 0; cut < complete; ++cut)
    {
        ASSERT_TRUE (userFile ("Whole").replaceWithText (text.substring (0, cut)));
        state.loadPreset (5);
        ASSERT_EQ (processor.parameters.copyState().toXmlString(), before) << "cut after " << cut << " characters";
    }
    ASSERT_TRUE (userFile ("Whole").replaceWithText (text.substring (0, complete)));
    state.loadPreset (5);
    EXPECT_NEAR (plain (ParamId::depth), 44.0f, 1e-3f);
}

TEST (PresetFileName, MakesTypedNamesSafe)
{
    // Listed punctuation and colons are dropped, ends are trimmed, and a name is capped at 128
    // characters before the extension.
    const std::pair<juce::String, juce::String> cases[] = {
        { "Vox: soft", "Vox soft.nadrelpreset" },
        { "  Big Room  ", "Big Room.nadrelpreset" },
        { "a/b\\c?*\"<>|#@,;^", "abc.nadrelpreset" },
        { juce::String::repeatedString ("x", 200), juce::String::repeatedString ("x", 128) + ".nadrelpreset" },
    };
    for (const auto& [typed, file] : cases)
        EXPECT_EQ (presetFileName (typed), file);
}

TEST_F (Presets, SaveRefusesNamesWithNothingLeftAndFailedWritesKeepTheOldFile)
{
    for (auto* name : { "", "   ", "::??" })
        EXPECT_FALSE (state.saveUserPreset (name)) << name;
    // These names have nothing left after cleaning, and refusing them creates no folder.
    EXPECT_FALSE (home.presetFolder().exists());

    ASSERT_TRUE (state.saveUserPreset ("Keep"));
    const auto original = userFile ("Keep").loadFileAsString();
    gesture (ParamId::depth, 12.0f);
    // Setting a known name lets the test show that a failed save leaves it alone.
    state.setPresetReference ("Something", state.capture());

    // A disk that fills up during the write: the old preset must survive whole.
    rlimit previous {};
    ASSERT_EQ (getrlimit (RLIMIT_FSIZE, &previous), 0);
    // Ignoring SIGXFSZ turns a write past the limit into an error instead of a killed process.
    const auto oldHandler = std::signal (SIGXFSZ, SIG_IGN);
    rlimit tiny = previous;
    // A 100-byte file-size limit makes the preset write fail partway through.
    tiny.rlim_cur = 100;
    ASSERT_EQ (setrlimit (RLIMIT_FSIZE, &tiny), 0);
    const bool saved = state.saveUserPreset ("Keep");
    // The limit and the handler are restored right after the save, before anything else writes.
    setrlimit (RLIMIT_FSIZE, &previous);
    std::signal (SIGXFSZ, oldHandler);

    EXPECT_FALSE (saved);
    EXPECT_EQ (userFile ("Keep").loadFileAsString(), original);
    // Still one file, so the failed write left no temporary behind.
    EXPECT_EQ (home.presetFolder().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1);
    EXPECT_EQ (state.getPresetName(), "Something") << "a failed save changes no bookkeeping";
    EXPECT_FALSE (state.isPresetModified());
}

TEST_F (Presets, FactorySnapshotsFollowTheTable)
{
    ASSERT_EQ (factoryPresets().size(), 5u);
    // Every listed ID names a snapshot parameter, and each value lies inside its range.
    for (const auto& preset : factoryPresets())
        for (const auto& [id, value] : preset.values)
        {
            // Every factory id must name a parameter in the layout.
            const auto index = ParamLayout::indexOf (id);
            ASSERT_GE (index, 0) << preset.name << " " << id;
            const auto& definition = ParamLayout::definitions[static_cast<size_t> (index)];
            EXPECT_TRUE (value >= definition.minimum && value <= definition.maximum) << preset.name << " " << id;
        }

    const auto vocal = state.factorySnapshot (1);
    // Snapshot position 6 is focusLow, stored normalized; preset 1's value converts to 200.
    EXPECT_NEAR (parameter (ParamId::focusLow).convertFrom0to1 (vocal[6]), 200.0f, 1e-2f);
    // An index outside the table yields the Default snapshot.
    EXPECT_EQ (state.factorySnapshot (-1), state.factorySnapshot (0));
}
