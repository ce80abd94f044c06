#pragma once

#include "OutputFormat.h"

#include <juce_core/juce_core.h>

#include <memory>
#include <utility>
#include <vector>

struct sf_private_tag;

// Text tags a file carries (title, artist, ...), as libsndfile's string types and their text.
using AudioTags = std::vector<std::pair<int, juce::String>>;

// One audio file read from start to end through libsndfile: WAV, RF64, AIFF, FLAC, Ogg Vorbis,
// Opus, MP3 and the other formats it knows. Samples come out as floats, full scale 1.0.
class SoundFileReader
{
public:
    ~SoundFileReader();

    // Null, with the reason in error, when the file cannot be opened as audio.
    static std::unique_ptr<SoundFileReader> open (const juce::File& file, juce::String& error);

    int channels() const noexcept { return channelCount; }
    int sampleRate() const noexcept { return rate; }
    // Frames the header claims; -1 when it does not say. Reading goes on to the real end.
    juce::int64 claimedFrames() const noexcept { return claimed; }
    // The depth the file stores; lossy codecs decode to floats and count as float.
    Depth depth() const noexcept { return storedDepth; }
    bool isLossy() const noexcept { return lossy; }
    juce::String formatName() const { return format; }
    const AudioTags& tags() const noexcept { return fileTags; }

    // Reads up to frames frames into one pointer per channel; returns how many were read.
    // Fewer than asked means the end of the audio (or damage: see failed()).
    int read (float* const* destination, int frames);
    // True when reading stopped on an error in the file rather than at its end.
    bool failed() const noexcept { return readError; }
    juce::String errorText() const;

private:
    SoundFileReader() = default;

    sf_private_tag* file = nullptr;
    int channelCount = 0;
    int rate = 0;
    juce::int64 claimed = -1;
    Depth storedDepth = Depth::int16;
    bool lossy = false;
    bool readError = false;
    juce::String format;
    AudioTags fileTags;
    std::vector<float> interleaved;

    JUCE_DECLARE_NON_COPYABLE (SoundFileReader)
};

// What the writer produces: the container and codec, the depth (lossless) or the quality
// (lossy, on the format's own scale) and the sample rate.
struct Encoding
{
    Codec codec = Codec::wav;
    Depth depth = Depth::int24;
    double quality = 0.0;
    int sampleRate = 48000;
    int channels = 2;
};

// One audio file written through libsndfile. Samples beyond full scale are clipped, never
// wrapped, in fixed-point files. Large WAV files become RF64 by themselves.
class SoundFileWriter
{
public:
    ~SoundFileWriter();

    static std::unique_ptr<SoundFileWriter> create (const juce::File& file, const Encoding& encoding, const AudioTags& tags,
                                                    juce::String& error);

    bool write (const float* const* source, int frames);
    // Finishes the file (headers, encoder flush); false when anything failed.
    bool close();
    juce::String errorText() const;

private:
    SoundFileWriter() = default;

    sf_private_tag* file = nullptr;
    int channelCount = 0;
    bool ok = true;
    std::vector<float> interleaved;

    JUCE_DECLARE_NON_COPYABLE (SoundFileWriter)
};

// libsndfile's own version text, for --version.
juce::String soundFileLibraryVersion();
