/*
 * Converts label widths, measured by the caller, into positions on the 720-wide design surface.
 * The header is laid out right to left from x = 668. The footer is laid out from both ends: the
 * left half starts at x = 152, and the right half works back from x = 708. The window size is the
 * design size times the scale, rounded to whole pixels.
 */
#include "editor/EditorLayout.h"

#include <algorithm>
#include <cmath>

namespace EditorLayout
{
int designHeight (bool advancedOpen) { return advancedOpen ? openHeight : closedHeight; }

juce::Point<int> windowSize (double scale, bool advancedOpen)
{
    // For example, a scale of 1.5 with the panel closed gives 1080 × 678.
    return { (int) std::lround (designWidth * scale), (int) std::lround (designHeight (advancedOpen) * scale) };
}

// The design height less the 68 px footer band.
float footerTop (bool advancedOpen) { return advancedOpen ? 480.0f : 384.0f; }

Header header (float bypassLabelWidth)
{
    Header h {};
    // For example, a label 40.3 wide rounds to 76. This gives bypassX = 592, undoX = 526, redoX =
    // 552 and abX = 452.
    h.bypassWidth = (float) std::lround (bypassLabelWidth + 36.0f);
    h.bypassX = 668.0f - h.bypassWidth;
    h.undoX = h.bypassX - 66.0f;
    h.redoX = h.undoX + 26.0f;
    h.abX = h.undoX - 74.0f;
    return h;
}

Footer footer (float autoGainLabelWidth, float inLabelWidth, float outLabelWidth, float makerNameWidth, float advancedLabelWidth)
{
    Footer f {};
    f.autoGainWidth = (float) std::lround (autoGainLabelWidth + 35.0f);
    f.dividerX = 152.0f + f.autoGainWidth + 12.0f;
    f.makerWidth = makerNameWidth + 1.0f;
    // Working leftwards from x = 708: the maker name, a 7 px gap, then 46 px for the logo.
    f.logoX = 708.0f - f.makerWidth - 7.0f - 46.0f;
    f.inputMeterX = f.dividerX + 13.0f;
    // A meter stays at least 8 px wide even for a very short or empty label.
    f.inputMeterWidth = std::max (8.0f, inLabelWidth + 0.6f);
    f.outputMeterX = f.inputMeterX + f.inputMeterWidth + 6.0f;
    f.outputMeterWidth = std::max (8.0f, outLabelWidth + 0.6f);
    f.advancedLinkWidth = (float) std::lround (advancedLabelWidth + 28.0f);
    f.advancedLinkX = f.logoX - 12.0f - f.advancedLinkWidth;
    return f;
}
} // namespace EditorLayout
