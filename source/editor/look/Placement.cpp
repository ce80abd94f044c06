/*
 * Positions components at fractional coordinates and tells their painting the vertical fraction
 * left over. place stores that fraction as a property, and ScopedPixelOffset copies it into a
 * per-thread value that currentOffsetY reads until the scope closes.
 */
#include "editor/look/Placement.h"

#include <cmath>

namespace Widgets
{
namespace
{
thread_local float offsetY = 0.0f;
const juce::Identifier pixelOffsetYKey { "pixelOffsetY" };
} // namespace

void place (juce::Component& component, float x, float y, float w, float h)
{
    const auto left = std::floor (x);
    const auto top = std::floor (y);
    // x = 3.7 gives a left edge at 3 and a translation of 0.7.
    component.setBounds ((int) left, (int) top, juce::roundToInt (w), juce::roundToInt (h));
    component.setTransform (juce::AffineTransform::translation (x - left, y - top));
    component.getProperties().set (pixelOffsetYKey, (double) (y - top));
}

float currentOffsetY() noexcept { return offsetY; }

ScopedPixelOffset::ScopedPixelOffset (const juce::Component& component)
    : previous (offsetY)
{
    offsetY = (float) (double) component.getProperties().getWithDefault (pixelOffsetYKey, 0.0);
}

ScopedPixelOffset::~ScopedPixelOffset() { offsetY = previous; }
} // namespace Widgets
