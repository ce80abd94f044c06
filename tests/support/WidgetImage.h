#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// A control drawn as the editor would draw it, on the panel colour, into an image of its size
// times the scale, so tests can read token colours at known points. At scale 2 a 1.5-pixel
// stroke covers whole pixels.
juce::Image renderWidget (juce::Component& component, float scale = 1.0f);
