/*
 * Test helpers for audio files: wavBytes renders float channels into WAV bytes in memory through
 * JUCE's WAV writer, writeWav stores those bytes as a file, readAudio reads any basic format back
 * into one float vector per channel, and ScratchFolder makes a temporary folder for a process and
 * deletes it when destroyed.
 */
#include "support/AudioFiles.h"

#include <unistd.h>

juce::MemoryBlock wavBytes (const std::vector<std::vector<float>>& channels, double rate, int bits)
{
    juce::MemoryBlock bytes;
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (new juce::MemoryOutputStream (bytes, false), rate,
                                                                          static_cast<unsigned> (channels.size()), bits, {}, 0));
    // Any failure gives an empty block, which writeWav treats as failure.
    if (writer == nullptr)
        return {};
    std::vector<const float*> pointers;
    for (const auto& c : channels)
        pointers.push_back (c.data());
    // The first channel sets the sample count, so every channel must hold at least that many
    // samples; at() throws when there are no channels.
    if (! writer->writeFromFloatArrays (pointers.data(), static_cast<int> (pointers.size()), static_cast<int> (channels.at (0).size())))
        return {};
    writer.reset(); // the header's sizes are written when the writer closes
    return bytes;
}

bool writeWav (const juce::File& file, const std::vector<std::vector<float>>& channels, double rate, int bits)
{
    // Deleted first so a failed write leaves no old file behind.
    file.deleteFile();
    const auto bytes = wavBytes (channels, rate, bits);
    return bytes.getSize() > 0 && file.replaceWithData (bytes.getData(), bytes.getSize());
}

std::vector<std::vector<float>> readAudio (const juce::File& file, double* rate, int* bits)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
    if (reader == nullptr)
        return {};
    // Cast from the reader's 64-bit length to int, as AudioBuffer sizes are int.
    const auto length = static_cast<int> (reader->lengthInSamples);
    juce::AudioBuffer<float> buffer (static_cast<int> (reader->numChannels), length);
    reader->read (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), 0, length);
    if (rate != nullptr)
        *rate = reader->sampleRate;
    if (bits != nullptr)
        *bits = static_cast<int> (reader->bitsPerSample);
    std::vector<std::vector<float>> out;
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        out.emplace_back (buffer.getReadPointer (ch), buffer.getReadPointer (ch) + length);
    return out;
}

ScratchFolder::ScratchFolder()
{
    // ctest runs tests in parallel processes: a name free in one may be taken by another before
    // it is created, so each process picks among names of its own.
    folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                 .getNonexistentChildFile ("nadrel-test-" + juce::String (static_cast<int> (getpid())), "", false);
    folder.createDirectory();
}

ScratchFolder::~ScratchFolder()
{
    folder.deleteRecursively();
}
