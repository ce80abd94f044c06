/*
 * Renders a component and its children into a new, cleared ARGB image under a scale transform. The
 * background fill comes before the transform, so it covers the whole image. Each side is at least
 * one pixel, so a zero-size component still yields a 1x1 image.
 */
#include "ComponentImage.h"

juce::Image drawComponent (juce::Component& component, double scale, std::optional<juce::Colour> background)
{
    const auto width = juce::roundToInt (component.getWidth() * scale);
    const auto height = juce::roundToInt (component.getHeight() * scale);
    juce::Image image (juce::Image::ARGB, juce::jmax (1, width), juce::jmax (1, height), true);
    juce::Graphics g (image);
    if (background)
        g.fillAll (*background);
    g.addTransform (juce::AffineTransform::scale (static_cast<float> (scale)));
    component.paintEntireComponent (g, true);
    return image;
}
