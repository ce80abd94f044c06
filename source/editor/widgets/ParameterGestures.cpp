/*
 * A parameter counts as on when its normalised value is above 0.5, and a flip sets the opposite
 * end, 0 or 1.
 */
#include "editor/widgets/ParameterGestures.h"

namespace Widgets
{
bool isOn (const juce::RangedAudioParameter& parameter) { return parameter.getValue() > 0.5f; }

void flipAsGesture (juce::ParameterAttachment& attachment, const juce::RangedAudioParameter& parameter)
{
    attachment.setValueAsCompleteGesture (isOn (parameter) ? 0.0f : 1.0f);
}
} // namespace Widgets
