#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <array>
#include <memory>

// The settings every instance on the machine shares: the editor's window scale and whether
// tooltips are shown. One small XML file per user.
namespace Settings
{
inline constexpr const char* scaleKey = "scale";
inline constexpr const char* tooltipsKey = "tooltips";
inline constexpr double defaultScale = 1.0;
inline constexpr bool defaultTooltips = true;
// The window sizes the editor offers, as factors of its design size.
inline constexpr std::array<double, 5> windowScales { 0.75, 1.0, 1.25, 1.5, 2.0 };

juce::PropertiesFile::Options options();

// Where the file lives: ~/Library/Application Support/Kolvane Audio/Nadrel on macOS. On Linux
// JUCE 7 would put it in a folder straight under the home folder; it goes beside the user
// presets in the XDG config folder instead (~/.config/Kolvane Audio/Nadrel).
juce::File file();

// Reads the file once; a missing or unreadable file gives an empty set.
std::unique_ptr<juce::PropertiesFile> open();

// The window scale: a stored value within 0.01 of one of the offered sizes counts as that size,
// anything else as 1.0.
double windowScale (const juce::PropertySet& settings);
bool tooltipsShown (const juce::PropertySet& settings);
} // namespace Settings
