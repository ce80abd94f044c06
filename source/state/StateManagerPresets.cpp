#include "state/FactoryPresets.h"
#include "state/StateIds.h"
#include "state/StateManager.h"

// The preset list (factory presets first, then the user's files), loading by index and saving
// the current sound as a user preset.

void StateManager::refreshPresetList()
{
    presets.clear();
    for (const auto& factory : factoryPresets())
        presets.push_back ({ factory.name, true, {} });
    for (const auto& file : PresetFiles::findUserPresets (PresetFiles::userFolder()))
        presets.push_back ({ file.getFileNameWithoutExtension(), false, file });
}

Snapshot StateManager::factorySnapshot (int factoryIndex) const
{
    const auto& list = factoryPresets();
    if (factoryIndex < 0 || factoryIndex >= static_cast<int> (list.size()))
        return defaultsWith ({});

    std::vector<PresetFiles::StoredValue> values;
    for (const auto& [id, value] : list[static_cast<size_t> (factoryIndex)].values)
        values.push_back ({ id, static_cast<double> (value) });
    return defaultsWith (values);
}

void StateManager::takeOverPreset (const juce::String& name, bool userPreset, const Snapshot& snapshot)
{
    beginUserChange();
    apply (snapshot);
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
    if (! values)
        return false;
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
    const auto fileName = presetFileName (name);
    // A name made only of characters that file names refuse would give a nameless hidden file.
    if (name.isEmpty() || fileName == PresetFiles::extension)
        return false;

    const auto folder = PresetFiles::userFolder();
    if (folder.createDirectory().failed())
        return false;

    const auto snapshot = capture();
    if (! PresetFiles::write (*PresetFiles::createDocument (name, storedValues (snapshot)), folder.getChildFile (fileName)))
        return false;

    refreshPresetList();
    uiNodeForWriting().setProperty (StateIds::presetFileId, true, nullptr);
    setPresetReference (name, snapshot);
    return true;
}
