/*
 * Measures and draws single lines of text through glyph arrangements, so the width layout measures
 * is the width that gets drawn. drawText places the baseline on a whole row of the outer surface,
 * using the offset made current by ScopedPixelOffset. Both drawing paths pass their baseline
 * through deviceRowSafe.
 */
#include "editor/look/TextDrawing.h"

#include "editor/look/Placement.h"

#include <cmath>

namespace Widgets
{
juce::Rectangle<float> stringBounds (const juce::Font& font, const juce::String& text)
{
    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText (font, text, 0.0f, 0.0f);
    return glyphs.getBoundingBox (0, -1, true);
}

float textWidth (const juce::Font& font, const juce::String& text) { return stringBounds (font, text).getWidth(); }

void drawText (juce::Graphics& g, const juce::String& text, const juce::Font& font, juce::Colour colour,
               juce::Rectangle<float> area, juce::Justification justification)
{
    g.setFont (font);
    g.setColour (colour);

    // Ascent and descent are rounded, so the centring term below is always a whole or half pixel.
    const auto ascent = (float) juce::roundToInt (font.getAscent());
    const auto descent = (float) juce::roundToInt (font.getHeight() - font.getAscent());
    const auto offset = currentOffsetY();
    // The offset is added before flooring and taken off after, so the baseline is whole on the
    // outer surface. Centre 10, offset 0.4, ascent 12 and descent 4 give floor(10 + 0.4 + 4 + 0.5)
    // = 14, which is 13.6 inside the component.
    const auto baseline = std::floor (area.getCentreY() + offset + (ascent - descent) * 0.5f + 0.5f) - offset;

    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText (font, text, 0.0f, deviceRowSafe (baseline));
    const auto width = glyphs.getBoundingBox (0, -1, true).getWidth();

    auto x = area.getX();
    if (justification.testFlags (juce::Justification::horizontallyCentred))
        x = area.getX() + area.getWidth() * 0.5f - width * 0.5f;
    else if (justification.testFlags (juce::Justification::right))
        x = area.getRight() - width;

    // The glyphs were laid out from x 0, so a move by x puts the line's left edge at x.
    glyphs.moveRangeOfGlyphs (0, -1, x, 0.0f);
    glyphs.draw (g);
}

void drawLine (juce::Graphics& g, const juce::String& text, float x, float baseline, juce::Justification justification)
{
    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText (g.getCurrentFont(), text, x, deviceRowSafe (baseline));
    if (justification.testFlags (juce::Justification::right))
        glyphs.moveRangeOfGlyphs (0, -1, -glyphs.getBoundingBox (0, -1, true).getWidth(), 0.0f);
    glyphs.draw (g);
}

float deviceRowSafe (float baseline) noexcept
{
    // Far below anything visible, far above float rounding at these sizes.
    return baseline - 1.0f / 64.0f;
}
} // namespace Widgets
