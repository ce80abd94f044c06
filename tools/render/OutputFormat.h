#pragma once

#include <juce_core/juce_core.h>

#include <optional>
#include <vector>

// The audio file formats the renderer writes, chosen by the output file's extension, and the
// choices each one leaves: sample depth for the lossless ones, a quality for the lossy ones,
// and the sample rates it can hold.
enum class Codec
{
    wav,
    aiff,
    flac,
    vorbis,
    opus,
    mp3
};

// Sample depths in rising order of resolution, so "nearest" can compare them.
enum class Depth
{
    int8,
    int16,
    int24,
    int32,
    float32
};

namespace OutputFormat
{
// The codec for a file name's extension (case ignored), or none when it is not written.
std::optional<Codec> forFile (const juce::File& file);
juce::String knownExtensions(); // ".wav, .aif, .aiff, ..." for messages

juce::String name (Codec codec);      // "WAV", "FLAC", "Ogg Vorbis", ...
juce::String extension (Codec codec); // "wav", "flac", "ogg", ...
bool isLossy (Codec codec);

std::vector<Depth> depthsHeld (Codec codec); // empty for lossy codecs
juce::String describe (Depth depth);        // "16-bit", "32-bit float", ...

// The track's depth when the codec holds it, otherwise the nearest one it holds (ties go to
// the finer depth).
Depth nearestDepth (Codec codec, Depth wanted);

// Quality on the format's own scale: kb/s for MP3 and Opus (all channels together), Vorbis's
// quality 0 to 10 for Ogg Vorbis.
struct QualityRange
{
    double minimum, maximum, standard;
    juce::String unit; // "kb/s" or "" (Vorbis quality)
};
QualityRange qualityRange (Codec codec, int channels);
juce::String describeQuality (Codec codec, double quality); // "192 kb/s", "quality 6"

// The sample rate written for a track at the given rate: the same when the codec holds it,
// otherwise the nearest rate it holds (Opus: 48 kHz; MP3: up to 48 kHz).
int writtenRate (Codec codec, int trackRate);
} // namespace OutputFormat
