#pragma once

#include <juce_data_structures/juce_data_structures.h>

// Names of the nodes and properties Nadrel keeps in its state tree and preset files.
// Saved projects and preset files depend on these texts: never change them.
namespace StateIds
{
// The parameter tree's type, which is also the root element of the chunk's XML.
inline const juce::Identifier stateType { "Nadrel" };
inline const juce::Identifier stateVersionId { "stateVersion" };
inline constexpr int stateVersion = 1;

// Preset and editor bookkeeping beside the parameters.
inline const juce::Identifier uiId { "UI" };
inline const juce::Identifier slotAId { "SlotA" };
inline const juce::Identifier slotBId { "SlotB" };
inline const juce::Identifier presetRefId { "PresetRef" };
inline const juce::Identifier advancedId { "advanced" };
inline const juce::Identifier slotId { "abSlot" };
inline const juce::Identifier presetNameId { "presetName" };
inline const juce::Identifier presetFileId { "presetFile" };

// One stored parameter value inside a snapshot node or a preset file.
inline const juce::Identifier paramTag { "P" };
inline const juce::Identifier idId { "id" };
inline const juce::Identifier valueId { "v" };

inline juce::Identifier slotNodeType (int slot) { return slot == 1 ? slotBId : slotAId; }
} // namespace StateIds
