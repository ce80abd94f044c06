#pragma once

#include <juce_graphics/juce_graphics.h>

// The three B612 faces embedded in the plug-in. Sizes are point heights; tracking is extra
// letter spacing as a fraction of the size (0.06 adds six hundredths of the size after each
// glyph, whatever the face's own metrics).
namespace Fonts
{
struct Faces
{
    juce::Typeface::Ptr regular;
    juce::Typeface::Ptr bold;
    juce::Typeface::Ptr mono;
};

// Made from the embedded data on first use and shared by every editor in the process.
const Faces& faces();

juce::Font make (const juce::Typeface::Ptr& typeface, float size, float tracking);
juce::Font text (float size);
juce::Font bold (float size, float tracking);
juce::Font mono (float size);
} // namespace Fonts
