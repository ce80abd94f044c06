#pragma once

#include "editor/widgets/Clickable.h"

#include <functional>

namespace Widgets
{
// A box that shows a name with a caret at its right (the preset and character boxes); a click
// opens whatever menu the editor gives it. Long names are cut at the caret, without an ellipsis.
class DropdownBox : public Clickable
{
public:
    explicit DropdownBox (juce::Colour background, float fontSize = 12.0f, int padding = 10);

    std::function<void()> onClick;

    // Repaints only when the text or either colour differs from what is shown.
    void setText (const juce::String& text, juce::Colour textColour, juce::Colour borderColour);
    const juce::String& getText() const noexcept { return text; }

    void paint (juce::Graphics& g) override;

private:
    void activate() override;

    juce::Colour background;
    juce::Colour textColour;
    juce::Colour borderColour;
    float fontSize;
    int padding;
    juce::String text;
};
} // namespace Widgets
