#pragma once

#include <juce_graphics/juce_graphics.h>

// Tiny line icons, built once from SVG path data and shared. Widgets stroke them (never fill)
// in their own small boxes: 16 × 16 for header buttons, 10 × 10 for carets, 12 × 12 for the
// listen and bypass buttons.
namespace Icons
{
// Parses SVG path data; null or empty data gives an empty path.
juce::Path path (const char* svgPathData);

const juce::Path& chevronLeft();
const juce::Path& chevronRight();
const juce::Path& undo();
const juce::Path& redo();
const juce::Path& menu();
const juce::Path& caretUp();
const juce::Path& caretDown();
const juce::Path& headphones();
const juce::Path& power();
} // namespace Icons
