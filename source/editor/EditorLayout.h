#pragma once

#include <juce_graphics/juce_graphics.h>

// Geometry of the editor's design surface (720 wide, 452 high closed, 548 with the advanced
// panel open), drawn through one uniform scale to the window's size.
namespace EditorLayout
{
inline constexpr int designWidth = 720;
inline constexpr int closedHeight = 452;
inline constexpr int openHeight = 548;

int designHeight (bool advancedOpen);
// The window in pixels for a snapped scale factor.
juce::Point<int> windowSize (double scale, bool advancedOpen);
// Top of the footer row: 384 closed, 480 open.
float footerTop (bool advancedOpen);

// The header grows leftwards from the menu button: menu, bypass (as wide as its label),
// redo and undo, A/B. Only the bypass label's width moves the rest.
struct Header
{
    float bypassX, bypassWidth, undoX, redoX, abX;
};
Header header (float bypassLabelWidth);

// The footer: mix, output and auto gain on the left, the meters after a divider, the
// advanced link and the logo with the maker's name on the right.
struct Footer
{
    float dividerX, logoX, makerWidth;
    float autoGainWidth, inputMeterX, inputMeterWidth, outputMeterX, outputMeterWidth, advancedLinkX, advancedLinkWidth;
};
Footer footer (float autoGainLabelWidth, float inLabelWidth, float outLabelWidth, float makerNameWidth, float advancedLabelWidth);
} // namespace EditorLayout
