#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// The chunk a host keeps in its project: the state tree as one line of XML inside JUCE's
// binary wrapper ("VC2!", length, text, zero byte).
namespace StateChunk
{
// Flushes the current parameter values into a copy of the tree, stamps the state version and
// replaces the block's contents with the chunk.
void write (juce::AudioProcessorValueTreeState& parameters, juce::MemoryBlock& destination);

// The state tree held in a chunk, or an invalid tree when the chunk is too short, lacks the
// magic number, is cut short, does not parse or has another root. The root's letter case is forgiven, and a
// parameter value that is not a finite number is dropped so that the parameter falls back to
// its default instead of carrying NaN to the audio thread.
juce::ValueTree read (const void* data, int sizeInBytes);
} // namespace StateChunk
