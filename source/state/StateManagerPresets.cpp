/*
 * Builds the preset list and carries out loading, saving, renaming and deleting against it and the
 * UI node. Factory entries come first, in factoryPresets order, so a factory entry's list index
 * equals its factory index; loadPreset relies on this when it calls factorySnapshot. Every load
 * goes through takeOverPreset, which records an undo entry, applies the sound and makes it the
 * unmodified reference. The current preset is found by name and kind in the list, so the list must
 * be refreshed after any file change before getPresetIndex is asked again.
 */
#include "state/FactoryPresets.h"
#include "state/StateIds.h"
#include "state/StateManager.h"

// The preset list (factory presets first, then the user's files), loading by index, and the
// user's own presets: saving the current sound, renaming and deleting.

namespace
{
// A name made only of characters that file names refuse would give a nameless hidden file.
bool givesAFileName (const juce::String& trimmedName)
{
    // A result equal to the bare extension has no name part left to become a file stem.
    return trimmedName.isNotEmpty() && presetFileName (trimmedName) != PresetFiles::extension;
}
} // namespace

void StateManager::refreshPresetList()
{
    // The list is rebuilt from scratch, so a removed file disappears and later indices shift.
    presets.clear();
    for (const auto& factory : factoryPresets())
        presets.push_back ({ factory.name, true, {} });
    // A user preset's listed name is its file name without the extension, not the name stored
    // inside the file.
    for (const auto& file : PresetFiles::findUserPresets (PresetFiles::userFolder()))
        presets.push_back ({ file.getFileNameWithoutExtension(), false, file });
}

Snapshot StateManager::factorySnapshot (int factoryIndex) const
{
    const auto& list = factoryPresets();
    // An index out of range gives the plain defaults rather than failing.
    if (factoryIndex < 0 || factoryIndex >= static_cast<int> (list.size()))
        return defaultsWith ({});

    std::vector<PresetFiles::StoredValue> values;
    // Factory values are plain values; defaultsWith converts and clamps them just as it does a
    // file's, and parameters they leave out stay at their defaults.
    for (const auto& [id, value] : list[static_cast<size_t> (factoryIndex)].values)
        values.push_back ({ id, static_cast<double> (value) });
    return defaultsWith (values);
}

void StateManager::takeOverPreset (const juce::String& name, bool userPreset, const Snapshot& snapshot)
{
    // The undo entry is pushed before apply changes anything, so undo returns to the sound from
    // before the load.
    beginUserChange();
    apply (snapshot);
    // The kind is set before setPresetReference, so its change message goes out with name and kind
    // already matching.
    uiNodeForWriting().setProperty (StateIds::presetFileId, userPreset, nullptr);
    setPresetReference (name, snapshot);
}

void StateManager::loadPreset (int index)
{
    if (index < 0 || index >= static_cast<int> (presets.size()))
        return;

    const auto entry = presets[static_cast<size_t> (index)];
    if (entry.factory)
        takeOverPreset (entry.name, false, factorySnapshot (index));
    else
        loadPresetFile (entry.file, entry.name);
}

bool StateManager::loadPresetFile (const juce::File& file, const juce::String& name)
{
    const auto values = PresetFiles::read (file);
    // An unreadable or foreign file returns before any change, so no undo entry is recorded
    // either.
    if (! values)
        return false;
    // Parameters missing from the file take their defaults, not the live values.
    takeOverPreset (name, true, defaultsWith (*values));
    return true;
}

int StateManager::getPresetIndex() const
{
    const auto name = getPresetName();
    const auto user = isUserPreset();
    for (size_t i = 0; i < presets.size(); ++i)
        if (presets[i].name == name && presets[i].factory != user)
            return static_cast<int> (i);
    return -1;
}

bool StateManager::saveUserPreset (const juce::String& typedName)
{
    const auto name = typedName.trim();
    if (! givesAFileName (name))
        return false;

    const auto folder = PresetFiles::userFolder();
    // Succeeds as well when the folder already exists.
    if (folder.createDirectory().failed())
        return false;

    // Captured once, so the written file and the new reference hold the same values.
    const auto snapshot = capture();
    if (! PresetFiles::write (*PresetFiles::createDocument (name, storedValues (snapshot)), folder.getChildFile (presetFileName (name))))
        return false;

    // The list is refreshed before the reference is set, so getPresetIndex already finds the new
    // file when the change message goes out.
    refreshPresetList();
    uiNodeForWriting().setProperty (StateIds::presetFileId, true, nullptr);
    setPresetReference (name, snapshot);
    return true;
}

const StateManager::PresetInfo* StateManager::currentUserPreset() const
{
    const auto index = getPresetIndex();
    // A preset loaded from a file outside the listed folder has no entry here and gives null.
    if (index < 0 || presets[static_cast<size_t> (index)].factory)
        return nullptr;
    return &presets[static_cast<size_t> (index)];
}

bool StateManager::renameUserPreset (const juce::String& typedName)
{
    const auto name = typedName.trim();
    const auto* current = currentUserPreset();
    if (! givesAFileName (name) || current == nullptr)
        return false;

    const auto oldFile = current->file;
    // The preset's own file is rewritten rather than the live sound, so the preset keeps its
    // stored values.
    const auto document = PresetFiles::parse (oldFile);
    if (document == nullptr)
        return false;
    document->setAttribute (PresetFiles::nameAttribute, name);

    const auto newFile = oldFile.getSiblingFile (presetFileName (name));
    // When both names lead to the same file, the old file must not be deleted afterwards, as that
    // would remove the file just written.
    const bool sameFile = PresetFiles::isSameFile (oldFile, newFile);
    // Another preset already under the new name is replaced, as saving does; kept in memory
    // until the rename is through, so a failure can put it back.
    juce::MemoryBlock replaced;
    const bool replacesAnother = ! sameFile && newFile.existsAsFile();
    // A file that exists but cannot be read stops the rename before anything is written.
    if (replacesAnother && ! newFile.loadFileAsData (replaced))
        return false;

    if (! PresetFiles::write (*document, newFile))
        return false;

    // On a case-sensitive file system a rename that only changes letter case leaves two files.
    if (! sameFile && ! oldFile.deleteFile())
    {
        // Reverses the write: the replaced preset's bytes are put back, or the new file is
        // removed. The old file is still in place either way.
        if (replacesAnother)
            newFile.replaceWithData (replaced.getData(), replaced.getSize());
        else
            newFile.deleteFile();
        return false;
    }

    refreshPresetList();
    // Only the name changes; kind, reference and values stay as they were.
    uiNodeForWriting().setProperty (StateIds::presetNameId, name, nullptr);
    sendChangeMessage();
    return true;
}

bool StateManager::deleteUserPreset()
{
    const auto* current = currentUserPreset();
    // The file is deleted first; if that fails, nothing else changes.
    if (current == nullptr || ! current->file.deleteFile())
        return false;

    refreshPresetList();
    uiNodeForWriting().setProperty (StateIds::presetFileId, false, nullptr);
    // The sound is left alone while the reference becomes the first factory preset's values, so
    // the sound shows as modified unless it matches them.
    setPresetReference (factoryPresets().front().name, factorySnapshot (0));
    return true;
}
