#pragma once

#include "state/PresetFiles.h"
#include "state/Snapshot.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>
#include <vector>

// Keeper of everything the user does to the sound as a whole: snapshots of the parameter
// values, its own undo and redo history, the A/B comparison slots, the preset the sound came
// from (and whether it still matches), the preset list and the shared settings.
//
// Message thread only. The persistent part lives in the "UI" node of the parameter tree, so
// the host's project keeps it; the history does not survive a restore. Bypass and listen are
// outside all of this: undo, slots and presets never touch them.
//
// A change message goes out after every operation that changes what the editor shows.
class StateManager : public juce::ChangeBroadcaster
{
public:
    struct PresetInfo
    {
        juce::String name;
        bool factory = false;
        juce::File file; // the user preset's file; empty for a factory preset
    };

    // Builds the parameter list, opens the settings, scans the presets and, as for any tree
    // without preset bookkeeping, makes "Default" with the current values the reference.
    StateManager (juce::AudioProcessor& processor, juce::AudioProcessorValueTreeState& parameterState);
    ~StateManager() override;

    // Snapshots
    Snapshot capture() const;
    void apply (const Snapshot& snapshot);
    juce::ValueTree writeSnapshot (const juce::Identifier& type, const Snapshot& snapshot) const;
    Snapshot readSnapshot (const juce::ValueTree& node) const;

    // History
    void beginUserChange();
    void undo();
    void redo();
    const std::vector<Snapshot>& getUndoStack() const noexcept { return undoStack; }
    const std::vector<Snapshot>& getRedoStack() const noexcept { return redoStack; }
    // True while undo, redo, a slot or a preset is setting parameters, so that widgets can
    // tell those changes from the host's.
    bool isApplying() const noexcept { return applying; }

    // Bookkeeping kept in the state tree
    juce::String getPresetName() const;
    bool isUserPreset() const;
    int getActiveSlot() const;
    bool isAdvancedOpen() const;
    // The editor's advanced panel is part of the instance's state but not of the sound: no undo.
    void setAdvancedOpen (bool open);
    void setPresetReference (const juce::String& name, const Snapshot& snapshot);
    bool isPresetModified() const;

    // A/B comparison
    void switchSlot (int slot);
    void copySlot (int from, int to);

    // Presets
    void refreshPresetList();
    const std::vector<PresetInfo>& getPresets() const noexcept { return presets; }
    Snapshot factorySnapshot (int factoryIndex) const;
    void loadPreset (int index);
    // Loads a preset file from anywhere under the given name; false (and nothing changed)
    // when the file cannot be read or is not a Nadrel preset.
    bool loadPresetFile (const juce::File& file, const juce::String& name);
    int getPresetIndex() const;
    // Saves the current sound as a user preset under the typed name and makes it the current,
    // unmodified preset. False, with files and state unchanged, for an empty name or a failed
    // write; an existing preset of the same file name is replaced.
    bool saveUserPreset (const juce::String& typedName);
    // Gives the current user preset the typed name: its file is written under the new name and
    // the old file removed, and the preset name follows. The reference and the values stay, so
    // a modified preset stays modified. False, with files and state unchanged, for an empty
    // name, a current preset that is not a listed user preset, an unreadable file or a failed
    // write or removal.
    bool renameUserPreset (const juce::String& typedName);
    // Deletes the current user preset's file and makes "Default" the current preset without
    // changing the sound (which then shows as modified unless it is the default sound). False,
    // with nothing changed, when the current preset is not a listed user preset or its file
    // cannot be deleted.
    bool deleteUserPreset();

    // Host restore: takes over a tree read from a chunk and sets up its bookkeeping.
    void restore (const juce::ValueTree& state);

    juce::PropertiesFile& getSettings() noexcept { return *settings; }

private:
    juce::ValueTree uiNode() const;      // invalid while there is none; reads create nothing
    juce::ValueTree uiNodeForWriting();  // created when missing
    void replaceChild (const juce::ValueTree& node);
    void stepThroughHistory (std::vector<Snapshot>& from, std::vector<Snapshot>& to);
    std::vector<PresetFiles::StoredValue> storedValues (const Snapshot& snapshot) const;
    Snapshot defaultsWith (const std::vector<PresetFiles::StoredValue>& values) const;
    const PresetInfo* currentUserPreset() const;
    juce::ValueTree storeCurrentSlot (const juce::Identifier& type) const;
    void takeOverSlot (const juce::ValueTree& slot);
    void takeOverPreset (const juce::String& name, bool userPreset, const Snapshot& snapshot);

    juce::AudioProcessor& processor;
    juce::AudioProcessorValueTreeState& parameterState;
    std::vector<juce::RangedAudioParameter*> params;
    std::vector<Snapshot> undoStack;
    std::vector<Snapshot> redoStack;
    std::vector<PresetInfo> presets;
    bool applying = false;
    std::unique_ptr<juce::PropertiesFile> settings;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StateManager)
};
