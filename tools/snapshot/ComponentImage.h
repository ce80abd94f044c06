#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>

// A component drawn offscreen into an image of its size times the scale (rounded to whole
// pixels), children included, through JUCE's software renderer: the same pixels with or
// without a display. Without a background colour, what the component leaves unpainted stays
// transparent.
juce::Image drawComponent (juce::Component& component, double scale, std::optional<juce::Colour> background = {});
