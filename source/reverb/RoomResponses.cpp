/*
 * Turns the three embedded room-response files into sample buffers, one per size class. decode
 * builds one format manager and hands each file's bytes to decodeOne, which reads it only when a
 * registered format recognises it and its header passes plausible; otherwise that slot stays an
 * empty, unloaded response. sharedEmbedded decodes on its first call, with C++ static
 * initialisation running the lambda once even under concurrent first calls, and keeps the result
 * for every later caller.
 */
#include "reverb/RoomResponses.h"

#include "BinaryData.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>

namespace RoomResponses
{
namespace
{
// A damaged header can claim any length or channel count. Real responses are a fraction
// of a second of stereo; believing a header beyond these limits would mean allocating
// gigabytes on the strength of a few bytes.
constexpr unsigned int maxChannels = 8;
// 1 << 20 is 1,048,576 frames, about 21.8 s at 48 kHz.
constexpr juce::int64 maxFrames = 1 << 20;

bool plausible (const juce::AudioFormatReader& reader)
{
    return reader.sampleRate > 0.0 && reader.numChannels >= 1 && reader.numChannels <= maxChannels
           && reader.lengthInSamples >= 0 && reader.lengthInSamples <= maxFrames;
}

RoomResponse decodeOne (juce::AudioFormatManager& formats, Bytes file)
{
    RoomResponse response;
    if (file.data == nullptr)
        return response;

    std::unique_ptr<juce::AudioFormatReader> reader (
        formats.createReaderFor (std::make_unique<juce::MemoryInputStream> (file.data, file.size, false)));
    if (reader == nullptr || ! plausible (*reader))
        return response;

    const auto channels = static_cast<int> (reader->numChannels);
    const auto length = static_cast<int> (reader->lengthInSamples);
    response.buffer.setSize (channels, length);
    // Frames the reader leaves unwritten stay silent.
    response.buffer.clear();
    reader->read (&response.buffer, 0, length, 0, true, true);
    response.sampleRate = reader->sampleRate;
    // A header of zero frames still decodes, but the response counts as not loaded.
    response.loaded = length > 0;
    // For example, a stereo file at 44.1 kHz is loaded yet not usable, as it is 3900 Hz off.
    response.usableForImpulseBuilder = response.loaded && channels >= 2 && std::abs (response.sampleRate - 48000.0) <= 1.0;
    return response;
}
} // namespace

PerSizeClass decode (const std::array<Bytes, 3>& files)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();

    PerSizeClass responses;
    for (size_t sizeClass = 0; sizeClass < files.size(); ++sizeClass)
        responses[sizeClass] = decodeOne (formats, files[sizeClass]);
    return responses;
}

std::array<Bytes, 3> embeddedFiles()
{
    const auto bytes = [] (const char* data, int size) { return Bytes { data, static_cast<size_t> (size) }; };
    return { bytes (BinaryData::room_wav, BinaryData::room_wavSize),
             bytes (BinaryData::chamber_wav, BinaryData::chamber_wavSize),
             bytes (BinaryData::hall_wav, BinaryData::hall_wavSize) };
}

PerSizeClass decodeEmbedded() { return decode (embeddedFiles()); }

const std::array<SharedRoom, 3>& sharedEmbedded()
{
    // Never destroyed: hosts unload plug-ins in any order.
    static const auto* rooms = [] {
        auto* shared = new std::array<SharedRoom, 3>();
        auto decoded = decodeEmbedded();
        for (size_t i = 0; i < decoded.size(); ++i)
            (*shared)[i] = { std::make_shared<const juce::AudioBuffer<float>> (std::move (decoded[i].buffer)), decoded[i].sampleRate,
                             decoded[i].loaded };
        return shared;
    }();
    return *rooms;
}
} // namespace RoomResponses
