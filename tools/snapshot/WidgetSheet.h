#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

// One control drawn at the sheet's scale, with its size in design pixels.
struct DrawnControl
{
    juce::String name;
    juce::Image image;
    juce::Rectangle<int> bounds; // design size, at the origin
};

// Sheets of controls on the editor's background: a small panel around one control, or the
// gallery, every control side by side in rows with its name under it. Positions are whole
// design pixels; each control's image lands on the nearest whole pixel of the scaled sheet,
// so a control looks the same on a sheet as on its own.
namespace WidgetSheet
{
inline constexpr int panelMargin = 12;

struct Layout
{
    juce::Rectangle<int> sheet;
    std::vector<juce::Rectangle<int>> controls; // in the order given
    std::vector<juce::Rectangle<int>> captions;
};

Layout panelLayout (const DrawnControl& control);
Layout galleryLayout (const std::vector<DrawnControl>& controls);

// Where a design position falls on the sheet drawn at the scale.
juce::Point<int> toPixels (juce::Point<int> designPosition, double scale);

juce::Image draw (const Layout& layout, const std::vector<DrawnControl>& controls, double scale);
} // namespace WidgetSheet
