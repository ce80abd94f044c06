#pragma once

#include <juce_graphics/juce_graphics.h>

#include <vector>

// Compares two pictures of the same thing drawn along different paths (a window on a display
// and an offscreen image). Shapes drawn through a scale that is not a whole number are
// anti-aliased a little differently depending on where the repaint area starts: JUCE
// transforms and flattens paths in floating point, so an edge can move by a small fraction of
// a device pixel. Such a pixel still lies between the colours around it in the other picture,
// and close to its own colour there.
//
// A pixel matches when every channel is within `levels` of the other picture's pixel, or, where
// an edge runs through the other picture's 3 x 3 neighbourhood, lies within that
// neighbourhood's range and differs by no more than a quarter of it (plus `levels`); checked
// both ways. So an edge moved by up to a quarter of a pixel passes, while text a whole row off,
// and anything drawn, left out or recoloured (a missing star, a ring, another word), does not.
struct ImageMismatch
{
    int pixels = 0; // pixels that do not match
    juce::Rectangle<int> bounds; // the smallest rectangle holding them
    std::vector<juce::Point<int>> where; // every one of them

    bool none() const noexcept { return pixels == 0; }
    juce::String describe() const;
};

struct ImageComparison
{
    int levels = 5; // about 2 % of the colour range
    // Compared only inside this area (all of the picture when empty)...
    juce::Rectangle<int> within;
    // ...and not at all inside these.
    std::vector<juce::Rectangle<int>> ignored;
};

// Both pictures must have the same size; a size difference counts every pixel.
ImageMismatch compareImages (const juce::Image& shown, const juce::Image& expected, const ImageComparison& how = {});

// The shown picture, dimmed, with the mismatched pixels in red: for a test's artefacts.
juce::Image mismatchMap (const juce::Image& shown, const ImageMismatch& mismatch);
