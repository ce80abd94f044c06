#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// The processor that createPluginFilter made last on the calling thread. JUCE's LV2 wrapper
// creates its processor inside the host's instantiate call and keeps it to itself; Nadrel's
// LV2 entry point (wrappers/lv2) reads it here, right after that call, to answer the host's
// questions about parameter values.
namespace CreatedProcessor
{
void note (juce::AudioProcessor& processor) noexcept;

// What was noted since the last take on this thread, or null; clears it.
juce::AudioProcessor* take() noexcept;
} // namespace CreatedProcessor
