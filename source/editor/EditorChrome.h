#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The editor's static drawing under the controls: panel, header band with the wordmark,
// section captions and rules, the column divider, and the footer band with its divider, the
// logo and the maker's name.
namespace EditorChrome
{
struct Geometry
{
    float width = 720.0f;
    float height = 452.0f;
    float dividerX = 0.0f;
    float logoX = 0.0f;
    float makerWidth = 0.0f;
    bool advancedOpen = false;
};

inline const char* makerName = "KOLVANE AUDIO";
inline const char* productName = "NADREL";

juce::Font makerFont();

void paint (juce::Graphics& g, const Geometry& geometry, const juce::Drawable* logo);
} // namespace EditorChrome
