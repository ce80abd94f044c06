#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

// A voice-like sidechain made without speech synthesis: two phrases of sung-vowel syllables
// (a glottal-like harmonic series through vowel formants, a short hiss before some syllables,
// a falling phrase pitch) with pauses around them, laid out over the bed's ten-second loop so
// the two loop together. Deterministic.
namespace SyllableVoice
{
// A mono signal of the given length (silent after the loop's end), peak-normalised to 0.5.
juce::AudioBuffer<float> make (int length, double sampleRate);
} // namespace SyllableVoice
