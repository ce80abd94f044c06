#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace Widgets
{
// What every small clickable control shares: a hover look, clicks that act on release and only
// when the pointer is still inside (dragging off cancels), Space and Return as clicks, and the
// focus bookkeeping behind the keyboard-only focus ring.
class Clickable : public juce::Component, public juce::SettableTooltipClient
{
public:
    Clickable();

    bool isHovered() const noexcept { return hovered; }

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent& event) override;
    bool keyPressed (const juce::KeyPress& key) override;
    void focusGained (FocusChangeType cause) override;
    void focusLost (FocusChangeType cause) override;

protected:
    // The control's action, from a click or from Space or Return.
    virtual void activate() = 0;
    // A click released inside the control; most controls do not care where.
    virtual void clickedAt (juce::Point<float>) { activate(); }
    // Controls without a hover look (the A/B switch) do not repaint on enter and exit.
    bool repaintsOnHover = true;

private:
    bool hovered = false;
};

// Space (32) and Return (13), the keys that click a focused control.
bool isClickKey (const juce::KeyPress& key);

// The parameter named by the ID in the tree (which must hold it).
juce::RangedAudioParameter& parameterFor (juce::AudioProcessorValueTreeState& parameters, const juce::String& id);
} // namespace Widgets
