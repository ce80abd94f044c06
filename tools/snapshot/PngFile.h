#pragma once

#include <juce_graphics/juce_graphics.h>

// Writes the image as a PNG through a temporary file beside the target, renamed only once
// complete. Returns an empty string on success, else what went wrong. The one place that
// knows how PNGs are written.
juce::String writePng (const juce::Image& image, const juce::File& target);
