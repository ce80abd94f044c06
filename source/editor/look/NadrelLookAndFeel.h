#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Dresses JUCE's own parts of the interface (popup menus, tooltips, alert windows, text editors,
// text buttons) in Nadrel's colours and fonts. One instance per editor, installed on the editor,
// its content, the tooltip window and every dialog; never made the global default.
class NadrelLookAndFeel : public juce::LookAndFeel_V4
{
public:
    NadrelLookAndFeel();
    ~NadrelLookAndFeel() override;

    juce::Typeface::Ptr getTypefaceForFont (const juce::Font& font) override;

    void drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour& backgroundColour,
                               bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    juce::Font getTextButtonFont (juce::TextButton& button, int buttonHeight) override;

    juce::Font getAlertWindowTitleFont() override;
    juce::Font getAlertWindowMessageFont() override;
    juce::Font getAlertWindowFont() override;

    void fillTextEditorBackground (juce::Graphics& g, int width, int height, juce::TextEditor& editor) override;
    void drawTextEditorOutline (juce::Graphics& g, int width, int height, juce::TextEditor& editor) override;

    void drawPopupMenuBackground (juce::Graphics& g, int width, int height) override;
    void drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area, bool isSeparator, bool isActive,
                            bool isHighlighted, bool isTicked, bool hasSubMenu, const juce::String& text,
                            const juce::String& shortcutKeyText, const juce::Drawable* icon,
                            const juce::Colour* textColour) override;
    void drawPopupMenuSectionHeader (juce::Graphics& g, const juce::Rectangle<int>& area,
                                     const juce::String& sectionName) override;
    juce::Font getPopupMenuFont() override;
    void getIdealPopupMenuItemSize (const juce::String& text, bool isSeparator, int standardMenuItemHeight,
                                    int& idealWidth, int& idealHeight) override;
    int getPopupMenuBorderSize() override;

    juce::Rectangle<int> getTooltipBounds (const juce::String& tipText, juce::Point<int> screenPos,
                                           juce::Rectangle<int> parentArea) override;
    void drawTooltip (juce::Graphics& g, const juce::String& text, int width, int height) override;

    // The tooltip's text laid out at most maxWidth wide.
    juce::TextLayout tooltipLayout (const juce::String& text, float maxWidth);

    // Which embedded face a font asks for: mono for JUCE's monospaced placeholder, bold for a
    // style with the word "Bold" in it ("Bold Italic" yes, "Semibold" no), regular otherwise.
    enum class Face { regular, bold, mono };
    static Face faceFor (const juce::Font& font);
};
