#pragma once

#include "editor/widgets/Clickable.h"

#include <functional>

namespace Widgets
{
// A word that acts when clicked ("ADVANCED"), either plain (text with an optional caret at its
// right, a fill only under the mouse) or boxed (an outline in the link's colour).
class TextLink : public Clickable
{
public:
    enum class Style { plain, boxed };

    TextLink (const juce::String& text, float fontSize, juce::Colour colour, Style style = Style::plain);

    std::function<void()> onClick;

    void setLinkColour (juce::Colour colour);
    // A 10 × 10 icon drawn at the right of a plain link, or none (nullptr).
    void setIcon (const juce::Path* icon);

    // The width that fits the text with the link's margins (and the icon's room, for plain).
    int getPreferredWidth() const;

    void paint (juce::Graphics& g) override;

private:
    void activate() override;
    juce::Font font() const;

    juce::String text;
    float fontSize;
    juce::Colour colour;
    bool boxed;
    const juce::Path* icon = nullptr;
};
} // namespace Widgets
