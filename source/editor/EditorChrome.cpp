/*
 * Paints the editor's fixed backdrop in one pass from a Geometry. It draws the panel and the
 * header band with a stepped wordmark, then the captions with their rules, the column divider, and
 * the footer band with the logo and maker name. Most positions are fixed design-surface numbers.
 * Only the width, height, footer divider, logo position, maker width and advanced flag come from
 * the caller.
 */
#include "editor/EditorChrome.h"

#include "editor/look/Fonts.h"
#include "editor/look/TextDrawing.h"
#include "editor/look/Tokens.h"

#include <algorithm>

namespace EditorChrome
{
namespace
{
namespace C = Tokens::Colour;

// The last four letters of the wordmark recede: each smaller, fainter and, for the last two,
// a little higher, trailed by four dots.
struct RecedingLetter
{
    float size;
    float baseline;
    float alpha;
};
// One entry per trailing letter. Its size, baseline and alpha shrink from first to last, and the
// last two sit 2 px higher (baseline 21 instead of 23).
constexpr RecedingLetter receding[] = {
    { 17.0f, 23.0f, 1.0f },
    { 14.0f, 23.0f, 0.82f },
    { 11.5f, 21.0f, 0.64f },
    { 9.5f, 21.0f, 0.46f },
};

struct TrailingDot
{
    float x, y, w, h;
    juce::uint8 alpha;
};
// Offsets in x are from the point 3 px past the last letter. The y values are absolute within the
// 36 px header.
constexpr TrailingDot trailingDots[] = {
    { 1.7f, 18.0f, 2.6f, 4.0f, 0x66 },
    { 7.4f, 15.3f, 2.2f, 3.4f, 0x4c },
    { 12.6f, 17.6f, 1.8f, 2.8f, 0x38 },
    { 17.25f, 15.35f, 1.5f, 2.3f, 0x26 },
};

// Draws the text starting at x and returns the x just past it, so runs can be chained left to
// right.
float drawRun (juce::Graphics& g, const juce::String& text, const juce::Font& font, float x, float baseline)
{
    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText (font, text, x, Widgets::deviceRowSafe (baseline));
    glyphs.draw (g);
    return x + Widgets::textWidth (font, text);
}

void paintWordmark (juce::Graphics& g)
{
    const juce::String name (productName);
    // Every character except the last four is drawn at full size. The four held back are drawn one
    // at a time, each styled by its own entry in receding.
    const auto front = name.dropLastCharacters (4);

    g.setColour (C::textPrimary);
    // 7 px gap between the full-size run and the receding letters.
    auto x = drawRun (g, front, Fonts::bold (17.0f, 0.08f), 16.0f, 23.0f) + 7.0f;

    for (int i = 0; i < 4; ++i)
    {
        const auto& letter = receding[i];
        g.setColour (C::magenta.withMultipliedAlpha (letter.alpha));
        // Picks character front.length() + i. This is the i-th of the four held-back letters, and
        // i indexes the style with the same number.
        x = drawRun (g, name.substring (front.length() + i, front.length() + i + 1), Fonts::bold (letter.size, 0.05f), x,
                     letter.baseline);
    }

    const auto e = x + 3.0f;
    for (auto& dot : trailingDots)
    {
        g.setColour (C::magenta.withAlpha (dot.alpha));
        g.fillEllipse (e + dot.x, dot.y, dot.w, dot.h);
    }
}

// A section caption with its rule, which starts 8 px after the text and runs to the column's edge.
void paintSectionCaption (juce::Graphics& g, const juce::String& text, float x, float y, float ruleEnd)
{
    const auto font = Fonts::bold (10.0f, 0.1f);
    const auto width = Widgets::textWidth (font, text);
    Widgets::drawText (g, text, font, C::textSecondary, { x, y, width + 1.0f, 13.0f }, juce::Justification::centredLeft);
    const auto ruleStart = x + width + 8.0f;
    g.setColour (C::lineSubtle);
    // Clamped at zero, so a caption wider than its column draws no rule instead of a
    // negative-width one.
    g.fillRect (ruleStart, y + 6.0f, std::max (0.0f, ruleEnd - ruleStart), 1.0f);
}
} // namespace

juce::Font makerFont() { return Fonts::bold (11.0f, 0.1f); }

void paint (juce::Graphics& g, const Geometry& geometry, const juce::Drawable* logo)
{
    const auto w = geometry.width;
    const auto h = geometry.height;

    g.fillAll (C::bgPanel);

    g.setColour (C::bgBezel);
    // Header band is 36 px tall. Its bottom edge is the 1 px line at y = 35.
    g.fillRect (0.0f, 0.0f, w, 36.0f);
    g.setColour (C::lineSubtle);
    g.fillRect (0.0f, 35.0f, w, 1.0f);
    paintWordmark (g);

    g.setColour (C::lineSubtle);
    // The column divider runs from y = 44 to h − 70, ending 2 px above the footer band. With h =
    // 452 it stops at 382, and the band starts at 384.
    g.fillRect (452.0f, 44.0f, 1.0f, h - 114.0f);

    paintSectionCaption (g, "STEP", 16.0f, 248.0f, 436.0f);
    paintSectionCaption (g, "REVERB", 469.0f, 248.0f, 704.0f);
    // The trigger section exists only when the advanced panel is open, so its caption is drawn
    // only then.
    if (geometry.advancedOpen)
        paintSectionCaption (g, "TRIGGER", 16.0f, 357.0f, 436.0f);

    const auto smallCaption = Fonts::bold (10.0f, 0.04f);
    Widgets::drawText (g, "TYPE", smallCaption, C::textSecondary, { 469.0f, 265.0f, 40.0f, 13.0f }, juce::Justification::centredLeft);
    Widgets::drawText (g, "CHARACTER", smallCaption, C::textSecondary, { 469.0f, 324.0f, 148.0f, 13.0f },
                       juce::Justification::centredLeft);

    g.setColour (C::bgBezel);
    // Footer band is 68 px tall. Its top edge matches EditorLayout::footerTop: 452 − 68 = 384, and
    // 548 − 68 = 480.
    g.fillRect (0.0f, h - 68.0f, w, 68.0f);
    g.setColour (C::lineSubtle);
    g.fillRect (0.0f, h - 68.0f, w, 1.0f);
    g.fillRect (geometry.dividerX, h - 53.5f, 1.0f, 40.0f);

    if (logo != nullptr)
        logo->draw (g, 1.0f, juce::AffineTransform::scale (0.575f).translated (geometry.logoX, h - 49.525f));

    // The maker name starts 53 px right of the logo's x. Its box is 2 px wider than the measured
    // text.
    Widgets::drawText (g, makerName, makerFont(), C::textPrimary, { geometry.logoX + 53.0f, h - 41.0f, geometry.makerWidth + 2.0f, 14.0f },
                       juce::Justification::centredLeft);
}
} // namespace EditorChrome
