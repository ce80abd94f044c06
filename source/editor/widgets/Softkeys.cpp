/*
 * Draws a row of fixed-width keys for a choice parameter and selects a key from clicks and arrow
 * keys. keyAt maps x to a key by summing widths in the same order paint lays the keys out, so
 * clicks and drawing agree. The selected key is read back from the parameter on each use, and
 * select writes it as one complete gesture after telling the state manager of a user change. Hover
 * is tracked per key and repaints only when the key under the mouse changes.
 */
#include "editor/widgets/Softkeys.h"

#include "editor/look/FocusRing.h"
#include "editor/look/Fonts.h"
#include "editor/look/Placement.h"
#include "editor/look/TextDrawing.h"
#include "editor/look/Tokens.h"
#include "state/StateManager.h"

#include <algorithm>

namespace Widgets
{
namespace C = Tokens::Colour;

Softkeys::Softkeys (juce::AudioProcessorValueTreeState& parameters, StateManager& stateManager,
                    const juce::String& parameterId, const juce::StringArray& keyLabels, std::vector<int> widths)
    : parameter (&parameterFor (parameters, parameterId)),
      state (&stateManager),
      labels (keyLabels),
      keyWidths (std::move (widths)),
      attachment (*parameter, [this] (float) { repaint(); })
{
    // Labels and widths must pair one to one, because paint and keyAt index both by key.
    jassert ((size_t) labels.size() == keyWidths.size());
    repaintsOnHover = false; // only a change of the hovered key repaints
}

// Converts the normalised value to the parameter's own range and rounds; for a parameter ranging 0
// to 2, normalised 0.5 gives key 1.
int Softkeys::getSelectedKey() const { return juce::roundToInt (parameter->convertFrom0to1 (parameter->getValue())); }

void Softkeys::paint (juce::Graphics& g)
{
    ScopedPixelOffset offset (*this);
    const auto h = (float) getHeight();
    const auto selected = getSelectedKey();
    const auto font = Fonts::bold (10.0f, 0.04f);

    auto x = 0.0f;
    for (int i = 0; i < (int) keyWidths.size(); ++i)
    {
        const auto width = (float) keyWidths[(size_t) i];
        const auto isSelected = i == selected;
        // every key but the first starts with the one-pixel gap, which its bar and label leave out
        const auto inset = i == 0 ? 0.0f : 1.0f;

        // The selected key never takes the hover colour, so the lit key looks the same under the
        // mouse.
        g.setColour (i == hoveredKey && ! isSelected ? C::bgHover : C::bgRaised);
        g.fillRect (x, 0.0f, width, h);
        if (i > 0)
        {
            g.setColour (C::bgPanel);
            g.fillRect (x, 0.0f, 1.0f, h);
        }
        if (isSelected)
        {
            g.setColour (C::cyan);
            g.fillRect (x + inset, h - 2.0f, width - inset, 2.0f);
        }
        drawText (g, labels[i], font, isSelected ? C::cyan : C::textSecondary, { x + inset, 0.0f, width - inset, h - 2.0f },
                  juce::Justification::centred);
        x += width;
    }

    if (showsFocusRing (*this))
        drawFocusRing (*this, getLocalBounds().toFloat(), 0.0f);
}

void Softkeys::mouseMove (const juce::MouseEvent& event)
{
    const auto key = keyAt (event.position.x);
    if (key == hoveredKey)
        return;
    hoveredKey = key;
    repaint();
}

void Softkeys::mouseExit (const juce::MouseEvent& event)
{
    Clickable::mouseExit (event);
    hoveredKey = -1;
    repaint();
}

bool Softkeys::keyPressed (const juce::KeyPress& key)
{
    const auto code = key.getKeyCode();
    if (code != juce::KeyPress::leftKey && code != juce::KeyPress::rightKey)
        return false;

    // at either end the arrow is still used up, so it does not move the focus elsewhere
    const auto selected = getSelectedKey();
    const auto last = (int) keyWidths.size() - 1;
    // The index is clamped to 0..last, and select ignores an unchanged key, so an arrow at either
    // end sends nothing.
    select (code == juce::KeyPress::rightKey ? std::min (selected + 1, last) : std::max (selected - 1, 0));
    return true;
}

void Softkeys::clickedAt (juce::Point<float> position) { select (keyAt (position.x)); }

int Softkeys::keyAt (float x) const
{
    auto right = 0.0f;
    for (int i = 0; i < (int) keyWidths.size(); ++i)
    {
        const auto left = right;
        right += (float) keyWidths[(size_t) i];
        if (x >= left && x < right)
            return i;
    }
    // An x that is negative, or at or past the summed widths, lands on no key.
    return -1;
}

void Softkeys::select (int key)
{
    // A click on no key (-1) or on the key already selected sends nothing to the state manager or
    // the host.
    if (key < 0 || key == getSelectedKey())
        return;
    state->beginUserChange();
    // The key index is passed as a plain value, and the attachment converts it to the parameter's
    // normalised range.
    attachment.setValueAsCompleteGesture ((float) key);
}
} // namespace Widgets
