/*
 * Lays out drawn controls in design pixels and paints them onto one sheet. panelLayout wraps one
 * control in a margin. galleryLayout fills rows left to right, wrapping at a fixed width, centres
 * each control on its row and puts its caption beneath. draw scales only the positions of the
 * control images, which arrive already rendered at the scale, and draws the captions through a
 * scale transform.
 */
#include "WidgetSheet.h"

#include "editor/look/Fonts.h"
#include "editor/look/TextDrawing.h"
#include "editor/look/Tokens.h"

#include <cmath>

namespace WidgetSheet
{
namespace
{
    constexpr int galleryMargin = 16;
    constexpr int galleryWidth = 720; // rows wrap at the editor's width (a wider control gets a row of its own)
    constexpr int columnGap = 24;
    constexpr int rowGap = 20;
    constexpr int captionGap = 6;
    constexpr int captionHeight = 13;

    juce::Font captionFont() { return Fonts::text (10.0f); }

    int captionWidth (const juce::String& name)
    {
        // Rounded up plus one pixel, so the caption box is at least as wide as its text.
        return static_cast<int> (std::ceil (Widgets::textWidth (captionFont(), name))) + 1;
    }
} // namespace

Layout panelLayout (const DrawnControl& control)
{
    Layout layout;
    layout.controls.push_back (control.bounds.withPosition (panelMargin, panelMargin));
    // The margin goes on every side: a 58 x 26 control gives an 82 x 50 sheet with the control at
    // (12, 12).
    layout.sheet = control.bounds.expanded (panelMargin).withPosition (0, 0);
    return layout;
}

Layout galleryLayout (const std::vector<DrawnControl>& controls)
{
    Layout layout;
    int x = galleryMargin, y = galleryMargin, right = 0;
    size_t rowStart = 0;
    int rowHeight = 0;

    // Controls are centred over their captions and, within a row, on the row's tallest control.
    auto finishRow = [&] (size_t rowEnd) {
        for (auto i = rowStart; i < rowEnd; ++i)
        {
            auto& c = layout.controls[i];
            // Integer halving: a 24-high control in a 28-high row sits at y + 2.
            c.setY (y + (rowHeight - c.getHeight()) / 2);
            layout.captions[i].setY (y + rowHeight + captionGap);
        }
        y += rowHeight + captionGap + captionHeight + rowGap;
        rowStart = rowEnd;
        rowHeight = 0;
        x = galleryMargin;
    };

    for (size_t i = 0; i < controls.size(); ++i)
    {
        const auto& control = controls[i];
        const auto cellWidth = juce::jmax (control.bounds.getWidth(), captionWidth (control.name));
        // i > rowStart keeps at least one control in every row, so an over-wide cell starts a row
        // rather than leaving one empty.
        if (i > rowStart && x + cellWidth > galleryWidth - galleryMargin)
            finishRow (i);

        layout.controls.push_back (control.bounds.withPosition (x + (cellWidth - control.bounds.getWidth()) / 2, 0));
        layout.captions.push_back ({ x, 0, cellWidth, captionHeight });
        rowHeight = juce::jmax (rowHeight, control.bounds.getHeight());
        x += cellWidth;
        right = juce::jmax (right, x);
        x += columnGap;
    }
    finishRow (controls.size());

    // The last row's trailing gap is taken back so the bottom margin matches the top.
    layout.sheet = { 0, 0, right + galleryMargin, y - rowGap + galleryMargin };
    return layout;
}

juce::Point<int> toPixels (juce::Point<int> designPosition, double scale)
{
    return { juce::roundToInt (designPosition.x * scale), juce::roundToInt (designPosition.y * scale) };
}

juce::Image draw (const Layout& layout, const std::vector<DrawnControl>& controls, double scale)
{
    const auto size = toPixels ({ layout.sheet.getWidth(), layout.sheet.getHeight() }, scale);
    juce::Image sheet (juce::Image::ARGB, size.x, size.y, true);
    juce::Graphics g (sheet);
    g.fillAll (Tokens::Colour::bgPanel);

    for (size_t i = 0; i < layout.controls.size(); ++i)
    {
        // Each position is rounded on its own: at scale 1.5 a control at design x 16 lands on
        // pixel 24.
        const auto at = toPixels (layout.controls[i].getPosition(), scale);
        g.drawImageAt (controls[i].image, at.x, at.y);
    }

    g.addTransform (juce::AffineTransform::scale (static_cast<float> (scale)));
    for (size_t i = 0; i < layout.captions.size(); ++i)
        Widgets::drawText (g, controls[i].name, captionFont(), Tokens::Colour::textSecondary, layout.captions[i].toFloat(),
                           juce::Justification::centred);
    return sheet;
}
} // namespace WidgetSheet
