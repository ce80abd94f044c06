/*
 * Draws a clickable text link in one of two styles and runs its onClick handler when activated.
 * The constructor fixes the style; paint picks a boxed layout (centred text, outline, tinted
 * hover) or a plain one (left-inset text, hover fill, optional caret at the right).
 * getPreferredWidth adds the same margins that paint lays out.
 */
#include "editor/widgets/TextLink.h"

#include "editor/look/FocusRing.h"
#include "editor/look/Fonts.h"
#include "editor/look/Placement.h"
#include "editor/look/TextDrawing.h"
#include "editor/widgets/ControlDrawing.h"

#include <algorithm>

namespace Widgets
{
namespace
{
// Room beside the text: the plain link keeps 6 pixels at the left and space for its caret at
// the right; the boxed one 13 pixels each side.
constexpr float plainMargins = 28.0f;
constexpr float boxedMargins = 26.0f;
// Must agree with the 6-pixel left share of plainMargins, or preferred widths clip or pad the
// text.
constexpr float plainTextLeft = 6.0f;
} // namespace

TextLink::TextLink (const juce::String& linkText, float size, juce::Colour linkColour, Style style)
    : text (linkText),
      fontSize (size),
      colour (linkColour),
      boxed (style == Style::boxed)
{
}

void TextLink::setLinkColour (juce::Colour newColour)
{
    // Skips the repaint when nothing changed.
    if (newColour == colour)
        return;
    colour = newColour;
    repaint();
}

void TextLink::setIcon (const juce::Path* newIcon)
{
    // Compares pointers, not path contents; only the pointer is kept, so the path must outlive the
    // link.
    if (newIcon == icon)
        return;
    icon = newIcon;
    repaint();
}

juce::Font TextLink::font() const { return Fonts::bold (fontSize, 0.06f); }

int TextLink::getPreferredWidth() const
{
    // For text 60 pixels wide, this gives 88 when plain and 86 when boxed.
    return juce::roundToInt (textWidth (font(), text) + (boxed ? boxedMargins : plainMargins));
}

void TextLink::paint (juce::Graphics& g)
{
    ScopedPixelOffset offset (*this);
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();

    if (boxed)
    {
        if (isHovered())
        {
            g.setColour (colour.withAlpha ((juce::uint8) 0x1f));
            g.fillRoundedRectangle (getLocalBounds().toFloat(), 2.0f);
        }
        drawOutline (g, *this, colour);
        drawText (g, text, font(), colour, getLocalBounds().toFloat(), juce::Justification::centred);
    }
    else
    {
        if (isHovered())
            fillHover (g, *this);
        // The clamp keeps the text box's width from going negative when the link is narrower than
        // 6 pixels.
        drawText (g, text, font(), colour, { plainTextLeft, 0.0f, std::max (0.0f, w - plainTextLeft), h },
                  juce::Justification::centredLeft);
        if (icon != nullptr) // the 10 × 10 caret, 6 pixels from the right edge
            strokeIcon (g, *icon, colour, { w - 16.0f, h / 2.0f - 5.0f });
    }

    if (showsFocusRing (*this))
        drawFocusRing (*this, getLocalBounds().toFloat(), 2.0f);
}

void TextLink::activate()
{
    // Without a handler, a click does nothing.
    if (onClick != nullptr)
        onClick();
}
} // namespace Widgets
