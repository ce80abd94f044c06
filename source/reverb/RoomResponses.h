#pragma once

#include "dsp/SharedBuffer.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <cstddef>

// A decoded room response: the early reflections one size class feeds into the reverb.
struct RoomResponse
{
    juce::AudioBuffer<float> buffer; // the file's channels and length, full scale at 1
    double sampleRate = 0.0;
    bool loaded = false;                  // at least one sample
    bool usableForImpulseBuilder = false; // loaded, stereo or more, and recorded at 48 kHz (±1 Hz)
};

// The three room responses compiled into the plug-in, one per size class (0 Room,
// 1 Chamber, 2 Hall). Decoded once, when the processor is built, never on the audio thread.
namespace RoomResponses
{
// Bytes that stay where they are while they are decoded.
struct Bytes
{
    const void* data = nullptr;
    size_t size = 0;
};

using PerSizeClass = std::array<RoomResponse, 3>;

// Bytes that no registered audio format can read leave their size class without a
// response (nothing loaded, not usable); the other classes decode as usual.
PerSizeClass decode (const std::array<Bytes, 3>& files);

// The embedded "room.wav", "chamber.wav" and "hall.wav", in size-class order.
std::array<Bytes, 3> embeddedFiles();

PerSizeClass decodeEmbedded();

// The embedded responses decoded once per process (on first use), shared by every instance.
struct SharedRoom
{
    SharedBuffer buffer;
    double sampleRate = 0.0;
    bool loaded = false;
};
const std::array<SharedRoom, 3>& sharedEmbedded();
} // namespace RoomResponses
