#pragma once

#include "editor/widgets/Clickable.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>

namespace Widgets
{
// The power switch in the header: green "ON" while Nadrel runs, white "BYPASSED" while it is
// bypassed. Bypass stays outside the undo history, so a click records no undo step.
class BypassButton : public Clickable
{
public:
    explicit BypassButton (juce::AudioProcessorValueTreeState& parameters);

    // Run after every change of the bypass parameter, whoever made it (a click, a key, the
    // host): the label's width changes, so the editor lays its header out again.
    std::function<void()> onChange;

    bool isBypassed() const;
    juce::String getLabel() const;
    int getPreferredWidth() const;

    void paint (juce::Graphics& g) override;

private:
    void activate() override;
    void parameterChanged();

    juce::RangedAudioParameter* parameter;
    juce::ParameterAttachment attachment;
};
} // namespace Widgets
