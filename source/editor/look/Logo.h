#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

// Kolvane Audio's mark: a ring half lit in cyan and magenta rising over two hills. Kept as
// SVG text so the artwork can be edited as a drawing; parsed when an editor opens.
namespace Logo
{
inline constexpr float viewBoxWidth = 80.0f;
inline constexpr float viewBoxHeight = 54.0f;

const char* svgText();

// Null when the text does not parse (the footer then simply has no logo).
std::unique_ptr<juce::Drawable> create (const char* svg);
} // namespace Logo
