#pragma once

#include <juce_core/juce_core.h>

#include <optional>
#include <vector>

// User presets: one small XML file per preset in the user's preset folder, listed under the
// file's name. Reading is defensive (a broken or foreign file reads as nothing) and writing
// goes through a temporary file, so a failed save never damages the preset already there.
namespace PresetFiles
{
inline constexpr const char* extension = ".nadrelpreset";
inline constexpr const char* rootTag = "NadrelPreset";
inline constexpr const char* nameAttribute = "name";
inline constexpr const char* versionAttribute = "version";
inline constexpr const char* formatVersion = "1";

// ~/Library/Audio/Presets/Kolvane Audio/Nadrel on macOS, ~/.config/Audio/Presets/... on Linux.
// Not created here: only saving a preset or showing the folder creates it.
juce::File userFolder();

// The preset files directly inside the folder, sorted by name the way people count
// (Take 2 before Take 10), ignoring letter case.
juce::Array<juce::File> findUserPresets (const juce::File& folder);

struct StoredValue
{
    juce::String id;
    double value;
};

// The preset document: root NadrelPreset with the typed name, then one P element per value.
std::unique_ptr<juce::XmlElement> createDocument (const juce::String& name, const std::vector<StoredValue>& values);

// The stored values of a preset file in document order, or nothing when the file cannot be
// read, is not XML or has another root element.
std::optional<std::vector<StoredValue>> read (const juce::File& file);

// Parses any XML file (the rename keeps whatever root the file had); null when unreadable.
std::unique_ptr<juce::XmlElement> parse (const juce::File& file);

// Writes the element as an indented document with CR LF line ends. The text goes to a
// ".part" file beside the target first and replaces the target only once it is complete.
bool write (const juce::XmlElement& document, const juce::File& target);

// Whether two paths lead to the same file on disk. Names that differ only in letter case are
// one file on macOS and two on Linux, so only the file system can tell.
bool isSameFile (const juce::File& a, const juce::File& b);
} // namespace PresetFiles

// The file name for a typed preset name: trimmed, without the characters file systems refuse,
// at most 128 characters, plus the preset extension.
juce::String presetFileName (const juce::String& name);
