/*
 * Restyles JUCE's V4 look with the Tokens palette and the embedded B612 faces. The constructor
 * installs a colour scheme plus per-widget colour IDs. getTypefaceForFont maps every requested
 * font to the regular, bold or mono face. The draw overrides paint buttons, text editors, popup
 * menus and tooltips as flat rounded boxes with cyan accents. Tooltip sizing and drawing share
 * tooltipLayout, so the measured height matches the painted text.
 */
#include "editor/look/NadrelLookAndFeel.h"

#include "editor/look/Fonts.h"
#include "editor/look/TextDrawing.h"
#include "editor/look/Tokens.h"

#include <algorithm>
#include <cmath>

namespace
{
namespace C = Tokens::Colour;

// A 220-wide box leaves 11 on each side of the 198-wide text column, the same inset drawTooltip
// applies (w - 22).
constexpr int tooltipWidth = 220;
constexpr float tooltipTextWidth = 198.0f;
constexpr int tooltipPadding = 18; // 9 above and 9 below the text

// Fills V4's nine scheme slots in JUCE's order: window background, widget background, menu
// background, outline, default text, default fill, highlighted text, highlighted fill, menu text.
juce::LookAndFeel_V4::ColourScheme nadrelScheme()
{
    return { C::bgBezel, C::bgRaised, C::bgBezel, C::lineStrong, C::textPrimary,
             C::bgRaised, C::textPrimary, C::bgHover, C::textPrimary };
}

// Splits on space, hyphen, underscore and comma and matches "bold" in any case, so "Semi-Bold"
// counts but "Boldface" does not.
bool hasWholeWordBold (const juce::String& styleName)
{
    juce::StringArray words;
    words.addTokens (styleName, " -_,", "");
    for (auto& word : words)
        if (word.equalsIgnoreCase ("bold"))
            return true;
    return false;
}
} // namespace

// The setColour calls pin popup menu, tooltip, text editor, alert, button, caret and scrollbar
// colours directly instead of leaving them to what V4 derives from the scheme.
NadrelLookAndFeel::NadrelLookAndFeel()
    : juce::LookAndFeel_V4 (nadrelScheme())
{
    setColour (juce::PopupMenu::backgroundColourId, C::bgBezel);
    setColour (juce::PopupMenu::textColourId, C::textPrimary);
    setColour (juce::PopupMenu::headerTextColourId, C::textSecondary);
    setColour (juce::PopupMenu::highlightedBackgroundColourId, C::bgHover);
    setColour (juce::PopupMenu::highlightedTextColourId, C::textPrimary);
    setColour (juce::TooltipWindow::backgroundColourId, C::bgBezel);
    setColour (juce::TooltipWindow::textColourId, C::textPrimary);
    setColour (juce::TooltipWindow::outlineColourId, C::lineStrong);
    setColour (juce::TextEditor::backgroundColourId, C::bgDisplay);
    setColour (juce::TextEditor::textColourId, C::textPrimary);
    setColour (juce::TextEditor::outlineColourId, C::lineSubtle);
    setColour (juce::TextEditor::focusedOutlineColourId, C::cyan);
    setColour (juce::TextEditor::highlightColourId, C::cyan.withAlpha ((juce::uint8) 0x59));
    setColour (juce::CaretComponent::caretColourId, C::cyan);
    setColour (juce::AlertWindow::backgroundColourId, C::bgBezel);
    setColour (juce::AlertWindow::textColourId, C::textPrimary);
    setColour (juce::AlertWindow::outlineColourId, C::lineStrong);
    setColour (juce::TextButton::buttonColourId, C::bgRaised);
    setColour (juce::TextButton::buttonOnColourId, C::bgRaised);
    setColour (juce::TextButton::textColourOffId, C::textPrimary);
    setColour (juce::TextButton::textColourOnId, C::cyan);
    setColour (juce::ScrollBar::thumbColourId, C::lineStrong);
}

NadrelLookAndFeel::~NadrelLookAndFeel() = default;

// Mono is tested first, so a bold request for the default monospaced name still gets the mono
// face.
NadrelLookAndFeel::Face NadrelLookAndFeel::faceFor (const juce::Font& font)
{
    if (font.getTypefaceName() == juce::Font::getDefaultMonospacedFontName())
        return Face::mono;
    if (hasWholeWordBold (font.getTypefaceStyle()))
        return Face::bold;
    return Face::regular;
}

// Every font drawn under this look resolves to one of the three shared embedded faces, whatever
// typeface name was asked for.
juce::Typeface::Ptr NadrelLookAndFeel::getTypefaceForFont (const juce::Font& font)
{
    const auto& faces = Fonts::faces();
    switch (faceFor (font))
    {
        case Face::mono: return faces.mono;
        case Face::bold: return faces.bold;
        case Face::regular: break;
    }
    return faces.regular;
}

// The colour JUCE passes is ignored. The fill depends only on hover or press, and the outline
// turns cyan while the button itself holds keyboard focus.
void NadrelLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                              bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    auto bounds = button.getLocalBounds().toFloat();
    // The half-pixel inset puts the 1-pixel outline on whole rows; clamping at zero keeps a tiny
    // button from giving a negative box.
    const juce::Rectangle<float> box (bounds.getX() + 0.5f, bounds.getY() + 0.5f, std::max (0.0f, bounds.getWidth() - 1.0f),
                                      std::max (0.0f, bounds.getHeight() - 1.0f));
    g.setColour (shouldDrawButtonAsHighlighted || shouldDrawButtonAsDown ? C::bgHover : C::bgRaised);
    g.fillRoundedRectangle (box, 2.0f);
    g.setColour (button.hasKeyboardFocus (false) ? C::cyan : C::lineSubtle);
    g.drawRoundedRectangle (box, 2.0f, 1.0f);
}

// Bold 11 pt with 0.06 tracking adds about 0.66 pixels after each glyph, whatever size the ignored
// int proposes.
juce::Font NadrelLookAndFeel::getTextButtonFont (juce::TextButton&, int) { return Fonts::bold (11.0f, 0.06f); }

juce::Font NadrelLookAndFeel::getAlertWindowTitleFont() { return Fonts::bold (13.0f, 0.04f); }
juce::Font NadrelLookAndFeel::getAlertWindowMessageFont() { return Fonts::text (12.0f); }
juce::Font NadrelLookAndFeel::getAlertWindowFont() { return Fonts::text (12.0f); }

void NadrelLookAndFeel::fillTextEditorBackground (juce::Graphics& g, int width, int height, juce::TextEditor&)
{
    g.setColour (C::bgDisplay);
    g.fillRoundedRectangle (0.0f, 0.0f, (float) width, (float) height, 2.0f);
}

void NadrelLookAndFeel::drawTextEditorOutline (juce::Graphics& g, int width, int height, juce::TextEditor& editor)
{
    // Passing true also counts focused children, so the outline stays cyan while an inner part of
    // the editor holds focus.
    g.setColour (editor.hasKeyboardFocus (true) ? C::cyan : C::lineSubtle);
    g.drawRoundedRectangle (0.5f, 0.5f, (float) width - 1.0f, (float) height - 1.0f, 2.0f, 1.0f);
}

void NadrelLookAndFeel::drawPopupMenuBackground (juce::Graphics& g, int width, int height)
{
    g.fillAll (C::bgBezel);
    g.setColour (C::lineStrong);
    g.drawRect (0, 0, width, height, 1);
}

void NadrelLookAndFeel::drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area, bool isSeparator,
                                           bool isActive, bool isHighlighted, bool isTicked, bool hasSubMenu,
                                           const juce::String& text, const juce::String& shortcutKeyText,
                                           const juce::Drawable*, const juce::Colour*)
{
    const auto x = area.getX();
    const auto y = area.getY();
    const auto w = area.getWidth();
    const auto h = area.getHeight();

    // With the separator height of 9 from getIdealPopupMenuItemSize, the 1-pixel line lands at y +
    // 4, inset 8 on each side.
    if (isSeparator)
    {
        g.setColour (C::lineSubtle);
        g.fillRect (x + 8, y + (h - 1) / 2, w - 16, 1);
        return;
    }

    if (isHighlighted && isActive)
    {
        g.setColour (C::bgHover);
        g.fillRect (area);
    }

    // A ticked item shows a 3-wide cyan bar at its left edge in place of a check mark, and its
    // text turns cyan too.
    if (isTicked)
    {
        g.setColour (C::cyan);
        g.fillRect (x + 1, y + 4, 3, h - 8);
    }

    const auto textColour = isTicked ? C::cyan : (isActive ? C::textPrimary : C::textSecondary);
    g.setFont (Fonts::text (12.0f));

    // The text area is inset 14 from each side and clamped at zero for narrow items; those 28 are
    // part of the 44 added in getIdealPopupMenuItemSize.
    juce::Rectangle<int> textArea (x + 14, y, std::max (0, w - 28), std::max (0, h));

    if (hasSubMenu)
    {
        // The chevron takes the rightmost 10 pixels, or fewer if the area is narrower, and that
        // strip is removed before any text is drawn.
        const auto arrowWidth = std::min (textArea.getWidth(), 10);
        const juce::Point<float> centre ((float) textArea.getRight() - (float) arrowWidth * 0.5f, (float) area.getCentreY());
        juce::Path chevron;
        chevron.startNewSubPath (centre.x - 2.0f, centre.y - 3.5f);
        chevron.lineTo (centre.x + 1.5f, centre.y);
        chevron.lineTo (centre.x - 2.0f, centre.y + 3.5f);
        g.setColour (C::textSecondary);
        g.strokePath (chevron, juce::PathStrokeType (1.5f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
        textArea.removeFromRight (arrowWidth);
    }

    if (shortcutKeyText.isNotEmpty())
    {
        g.setColour (C::textSecondary);
        g.drawText (shortcutKeyText, textArea, juce::Justification::centredRight, true);
    }

    g.setColour (textColour);
    g.drawText (text, textArea, juce::Justification::centredLeft, true);
}

void NadrelLookAndFeel::drawPopupMenuSectionHeader (juce::Graphics& g, const juce::Rectangle<int>& area,
                                                    const juce::String& sectionName)
{
    g.setFont (Fonts::bold (10.0f, 0.1f));
    g.setColour (C::textSecondary);
    g.drawText (sectionName.toUpperCase(),
                juce::Rectangle<int> (area.getX() + 14, area.getY() + 4, std::max (0, area.getWidth() - 28),
                                      std::max (0, area.getHeight() - 4)),
                juce::Justification::centredLeft, true);
}

juce::Font NadrelLookAndFeel::getPopupMenuFont() { return Fonts::text (12.0f); }

// The width is the label measured in the same 12 pt face plus 44 for the insets and the chevron.
// Each item row is 26 high, and a separator is 9.
void NadrelLookAndFeel::getIdealPopupMenuItemSize (const juce::String& text, bool isSeparator, int, int& idealWidth,
                                                   int& idealHeight)
{
    if (isSeparator)
    {
        idealWidth = 50;
        idealHeight = 9;
        return;
    }
    idealWidth = juce::roundToInt (Widgets::textWidth (Fonts::text (12.0f), text)) + 44;
    idealHeight = 26;
}

int NadrelLookAndFeel::getPopupMenuBorderSize() { return 4; }

// Used by both getTooltipBounds and drawTooltip, so the box height comes from the same font, word
// wrap and line spacing as the drawn text.
juce::TextLayout NadrelLookAndFeel::tooltipLayout (const juce::String& text, float maxWidth)
{
    juce::AttributedString attributed;
    attributed.setJustification (juce::Justification::topLeft);
    attributed.setWordWrap (juce::AttributedString::byWord);
    attributed.setLineSpacing (2.8f);
    attributed.append (text, Fonts::text (12.0f), C::textPrimary);

    juce::TextLayout layout;
    layout.createLayout (attributed, maxWidth);
    return layout;
}

juce::Rectangle<int> NadrelLookAndFeel::getTooltipBounds (const juce::String& tipText, juce::Point<int> screenPos,
                                                          juce::Rectangle<int> parentArea)
{
    // Example: on a 1000×600 parent at the origin, with the pointer at (800,100) and text 44 tall,
    // x becomes 800-232=568, y becomes 118, and the box is 62 high.
    const auto width = std::min (tooltipWidth, parentArea.getWidth());
    const auto textHeight = juce::roundToInt (tooltipLayout (tipText, tooltipTextWidth).getHeight());
    const auto boxHeight = std::min (textHeight + tooltipPadding, parentArea.getHeight());

    // A pointer in the right half puts the tip to its left, otherwise 12 to its right. The clamp
    // then keeps the full 220 width inside the parent.
    auto x = screenPos.x > parentArea.getCentreX() ? screenPos.x - (tooltipWidth + 12) : screenPos.x + 12;
    x = juce::jlimit (parentArea.getX(), parentArea.getX() + std::max (0, parentArea.getWidth() - tooltipWidth), x);

    // In the lower half the box goes above the pointer, ending 6 pixels over it; otherwise its top
    // sits 18 below. The clamp keeps the box's bottom inside the parent.
    auto y = screenPos.y > parentArea.getCentreY() ? screenPos.y - 24 - textHeight : screenPos.y + 18;
    y = juce::jlimit (parentArea.getY(), parentArea.getY() + std::max (0, parentArea.getHeight() - (textHeight + tooltipPadding)), y);

    return { x, y, width, boxHeight };
}

void NadrelLookAndFeel::drawTooltip (juce::Graphics& g, const juce::String& text, int width, int height)
{
    const auto w = (float) width;
    const auto h = (float) height;
    g.setColour (C::bgBezel);
    g.fillRoundedRectangle (0.0f, 0.0f, w, h, 2.0f);
    g.setColour (C::lineStrong);
    g.drawRoundedRectangle (0.5f, 0.5f, w - 1.0f, h - 1.0f, 2.0f, 1.0f);

    // The 11-pixel side insets give 198 of text width in a 220 box, matching tooltipTextWidth, so
    // the wrap here matches the measured height. The 9 at top and bottom matches tooltipPadding.
    const auto textWidth = std::max (0.0f, w - 22.0f);
    tooltipLayout (text, textWidth).draw (g, { 11.0f, 9.0f, textWidth, std::max (0.0f, h - 18.0f) });
}
