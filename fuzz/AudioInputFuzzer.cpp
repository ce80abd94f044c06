// The renderer reads files users point it at: any bytes must give a clean refusal or a track
// that reads to its end in bounded time, never a crash or an endless read. This drives the
// renderer's own input stage through libsndfile: opening and checking the track, reading it
// block by block to its end, and the same bytes as a sidechain converted to a 48 kHz track's
// rate.
#include "FuzzSetup.h"
#include "InputFiles.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstddef>
#include <cstdint>
#include <unistd.h>

namespace
{
juce::File* folder = nullptr;
juce::File* track48k = nullptr;

void readToEnd (SoundFileReader& reader)
{
    juce::AudioBuffer<float> block (reader.channels(), 4096);
    while (reader.read (block.getArrayOfWritePointers(), block.getNumSamples()) == block.getNumSamples())
    {
    }
}

void feedToEnd (SidechainFeed& feed)
{
    juce::AudioBuffer<float> block (feed.channels(), 4096);
    while (! feed.hasEnded())
        feed.read (block.getArrayOfWritePointers(), block.getNumSamples());
}
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    startJuceForFuzzing();
    folder = new juce::File (juce::File::getSpecialLocation (juce::File::tempDirectory)
                                 .getChildFile ("nadrel-fuzz-" + juce::String (static_cast<int> (getpid()))));
    folder->createDirectory();

    // A short silent 48 kHz track for the sidechain to be converted against.
    track48k = new juce::File (folder->getChildFile ("track48k.wav"));
    Encoding encoding;
    encoding.sampleRate = 48000;
    encoding.channels = 1;
    juce::String error;
    auto writer = SoundFileWriter::create (*track48k, encoding, {}, error);
    std::vector<float> silence (64, 0.0f);
    const float* channels[] = { silence.data() };
    writer->write (channels, 64);
    writer->close();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    // libsndfile tells the formats apart by their bytes; only a bare MPEG stream (no ID3 tag)
    // is known by its name, so bytes that start like one are given a .mp3 name.
    const bool mpegSync = size >= 2 && data[0] == 0xff && (data[1] & 0xe0) == 0xe0;
    const auto file = folder->getChildFile (mpegSync ? "input.mp3" : "input.wav");
    file.replaceWithData (data, size);

    auto asTrack = InputFiles::open (file, {});
    if (asTrack.exitCode != 0)
        return 0;
    readToEnd (*asTrack.track);

    // At another rate the same bytes also go through the sidechain's conversion.
    if (asTrack.track->sampleRate() != 48000)
    {
        auto asSidechain = InputFiles::open (*track48k, file);
        if (asSidechain.exitCode == 0)
            feedToEnd (*asSidechain.sidechain);
    }
    return 0;
}
