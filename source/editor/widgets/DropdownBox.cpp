/*
 * A box that shows text with a caret at its right. setText stores the text and both colours and
 * repaints only when one of them differs. A click or key calls onClick, which the owner sets, for
 * example to open a menu. Paint clips the text so that it stops before the caret.
 */
#include "editor/widgets/DropdownBox.h"

#include "editor/look/FocusRing.h"
#include "editor/look/Fonts.h"
#include "editor/look/Icons.h"
#include "editor/look/Placement.h"
#include "editor/look/TextDrawing.h"
#include "editor/look/Tokens.h"
#include "editor/widgets/ControlDrawing.h"

#include <algorithm>

namespace Widgets
{
namespace C = Tokens::Colour;

DropdownBox::DropdownBox (juce::Colour backgroundColour, float size, int paddingPixels)
    : background (backgroundColour),
      textColour (C::cyan),
      borderColour (C::lineSubtle),
      fontSize (size),
      padding (paddingPixels)
{
}

void DropdownBox::setText (const juce::String& newText, juce::Colour newTextColour, juce::Colour newBorderColour)
{
    // Skipping equal updates lets callers set the text on every refresh without causing repaints.
    if (newText == text && newTextColour == textColour && newBorderColour == borderColour)
        return;
    text = newText;
    textColour = newTextColour;
    borderColour = newBorderColour;
    repaint();
}

void DropdownBox::paint (juce::Graphics& g)
{
    ScopedPixelOffset offset (*this);
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();

    g.setColour (isHovered() ? C::bgHover : background);
    g.fillRoundedRectangle (0.0f, 0.0f, w, h, 2.0f);
    drawOutline (g, *this, borderColour);

    // The caret sits 10 pixels left of the padded right edge: width 200 and padding 10 give arrowX
    // = 200 - 11 - 10 = 179.
    const auto arrowX = w - (float) (padding + 1) - 10.0f;
    strokeIcon (g, Icons::caretDown(), C::textSecondary, { arrowX, h / 2.0f - 5.0f });

    const auto textLeft = (float) (padding + 1);
    // The text runs from padding + 1 to 4 pixels before the caret, 11 to 175 in that example. In a
    // box too narrow for that, the width clamps at zero and the left edge moves back, so the area
    // never inverts.
    const juce::Rectangle<float> textArea (std::min (arrowX - 4.0f, textLeft), 0.0f,
                                           std::max (0.0f, arrowX - 4.0f - textLeft), h);
    {
        // The saved state restores the clip at the end of the block, so the focus ring drawn later
        // is not clipped.
        juce::Graphics::ScopedSaveState clip (g);
        g.reduceClipRegion (textArea.toNearestInt());
        drawText (g, text, Fonts::text (fontSize), textColour, textArea, juce::Justification::centredLeft);
    }

    if (showsFocusRing (*this))
        drawFocusRing (*this, getLocalBounds().toFloat(), 2.0f);
}

void DropdownBox::activate()
{
    // Without onClick set, a click does nothing.
    if (onClick != nullptr)
        onClick();
}
} // namespace Widgets
