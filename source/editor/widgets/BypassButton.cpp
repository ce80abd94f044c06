/*
 * Shows and flips the "bypass" parameter. Its ParameterAttachment reports every value change,
 * which repaints the button and calls onChange. A click or key flips the value as one host
 * gesture. The label and colour are read from the parameter at each paint, so they follow whatever
 * value the host holds.
 */
#include "editor/widgets/BypassButton.h"

#include "editor/look/FocusRing.h"
#include "editor/look/Fonts.h"
#include "editor/look/Icons.h"
#include "editor/look/Placement.h"
#include "editor/look/TextDrawing.h"
#include "editor/look/Tokens.h"
#include "editor/widgets/ControlDrawing.h"
#include "editor/widgets/ParameterGestures.h"

#include <algorithm>

namespace Widgets
{
namespace C = Tokens::Colour;

namespace
{
juce::Font labelFont() { return Fonts::bold (11.0f, 0.06f); }
constexpr float labelLeft = 27.0f;
constexpr float iconAndMargins = 36.0f; // the power icon and the room around it and the label
} // namespace

BypassButton::BypassButton (juce::AudioProcessorValueTreeState& parameters)
    : parameter (&parameterFor (parameters, "bypass")),
      attachment (*parameter, [this] (float) { parameterChanged(); })
{
}

bool BypassButton::isBypassed() const { return isOn (*parameter); }

juce::String BypassButton::getLabel() const { return isBypassed() ? "BYPASSED" : "ON"; }

// The width is the label's text width plus 36: a 60-pixel label gives 96.
int BypassButton::getPreferredWidth() const { return juce::roundToInt (textWidth (labelFont(), getLabel()) + iconAndMargins); }

void BypassButton::paint (juce::Graphics& g)
{
    ScopedPixelOffset offset (*this);
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    const auto colour = isBypassed() ? C::textPrimary : C::green;

    if (isHovered())
        fillHover (g, *this);
    drawOutline (g, *this, colour);
    // The power icon's box starts at x 9, 6 pixels above the vertical middle.
    strokeIcon (g, Icons::power(), colour, { 9.0f, h / 2.0f - 6.0f });
    // The label starts at x 27, right of the icon; the width is clamped at zero, so a narrower
    // button gets an empty area instead of a negative one.
    drawText (g, getLabel(), labelFont(), colour, { labelLeft, 0.0f, std::max (0.0f, w - labelLeft), h },
              juce::Justification::centredLeft);

    if (showsFocusRing (*this))
        drawFocusRing (*this, getLocalBounds().toFloat(), 2.0f);
}

// No beginUserChange is called here, unlike the chips, so the flip opens no undo step.
void BypassButton::activate() { flipAsGesture (attachment, *parameter); }

void BypassButton::parameterChanged()
{
    repaint();
    // onChange is optional; without it the button only repaints.
    if (onChange != nullptr)
        onChange();
}
} // namespace Widgets
