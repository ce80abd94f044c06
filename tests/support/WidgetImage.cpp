/*
 * Sizes the image by rounding width and height times scale, e.g. 101 px at 1.5 gives 152, and
 * fills it before scaling so the fill covers every pixel.
 */
#include "support/WidgetImage.h"

#include "editor/look/Tokens.h"

juce::Image renderWidget (juce::Component& component, float scale)
{
    juce::Image image (juce::Image::RGB, juce::roundToInt ((float) component.getWidth() * scale),
                       juce::roundToInt ((float) component.getHeight() * scale), true);
    juce::Graphics g (image);
    g.fillAll (Tokens::Colour::bgPanel);
    g.addTransform (juce::AffineTransform::scale (scale));
    component.paintEntireComponent (g, false);
    return image;
}
