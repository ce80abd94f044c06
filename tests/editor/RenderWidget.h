#pragma once

#include "editor/look/Tokens.h"

#include <juce_gui_basics/juce_gui_basics.h>

// A control drawn on the editor's panel colour into an image of its own size, as the pixel
// tests read it.
inline juce::Image renderOnPanel (juce::Component& component)
{
    juce::Image image (juce::Image::RGB, component.getWidth(), component.getHeight(), true);
    juce::Graphics g (image);
    g.fillAll (Tokens::Colour::bgPanel);
    component.paintEntireComponent (g, false);
    return image;
}
