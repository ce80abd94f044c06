#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace Widgets
{
// Flips an on/off parameter (on above 0.5) as one complete gesture, so the host records a
// single automation step.
void flipAsGesture (juce::ParameterAttachment& attachment, const juce::RangedAudioParameter& parameter);

bool isOn (const juce::RangedAudioParameter& parameter);
} // namespace Widgets
