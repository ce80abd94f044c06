/*
 * Keeps the table of written formats and derives each format's choices from it: codec lookup by
 * extension, names, depths, quality ranges and the written sample rate. forFile, knownExtensions
 * and extension split the table's space-separated extension lists; nearestDepth relies on the
 * order of Depth, and writtenRate picks from fixed rate lists for Opus and MP3.
 */
#include "OutputFormat.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace OutputFormat
{
namespace
{
    struct Entry
    {
        Codec codec;
        const char* name;
        const char* extensions; // the first is the one written for batch outputs
    };

    constexpr std::array<Entry, 6> table { {
        { Codec::wav, "WAV", "wav" },
        { Codec::aiff, "AIFF", "aiff aif" },
        { Codec::flac, "FLAC", "flac" },
        { Codec::vorbis, "Ogg Vorbis", "ogg" },
        { Codec::opus, "Opus", "opus" },
        { Codec::mp3, "MP3", "mp3" },
    } };

    // A codec missing from the table falls back to the first entry, WAV.
    const Entry& entry (Codec codec)
    {
        for (const auto& e : table)
            if (e.codec == codec)
                return e;
        return table[0];
    }

    // Layer III's rates (MPEG-1, -2 and -2.5) and Opus's, rising.
    constexpr std::array<int, 9> mp3Rates { 8000, 11025, 12000, 16000, 22050, 24000, 32000, 44100, 48000 };
    constexpr std::array<int, 5> opusRates { 8000, 12000, 16000, 24000, 48000 };

    // The list must be rising. For MP3: 44100 stays, 37800 goes up to 44100, 88200 (a multiple of
    // 11025) goes to 44100 and 96000 to 48000. For Opus, 44100 goes up to 48000, and so does
    // 176400, since 44100 is not in its list.
    template <size_t n>
    int nearestHeld (const std::array<int, n>& rates, int rate)
    {
        if (std::find (rates.begin(), rates.end(), rate) != rates.end())
            return rate;
        // Resample upwards where possible, so nothing of the track's band is lost.
        for (auto held : rates)
            if (held > rate)
                return held;
        // Above the highest rate: stay in the track's family (88.2 kHz goes to 44.1 kHz).
        return rate % 11025 == 0 && std::find (rates.begin(), rates.end(), 44100) != rates.end() ? 44100 : rates.back();
    }
} // namespace

std::optional<Codec> forFile (const juce::File& file)
{
    // The dot is trimmed and case ignored, so "take.AIF" gives "aif" and thus AIFF; a file with no
    // extension gives none.
    const auto extension = file.getFileExtension().trimCharactersAtStart (".").toLowerCase();
    if (extension.isEmpty())
        return std::nullopt;
    for (const auto& e : table)
        if (juce::StringArray::fromTokens (e.extensions, " ", {}).contains (extension))
            return e.codec;
    return std::nullopt;
}

juce::String knownExtensions()
{
    juce::StringArray all;
    // Order follows the table and each entry's list: ".wav, .aiff, .aif, .flac, .ogg, .opus,
    // .mp3".
    for (const auto& e : table)
        for (const auto& extension : juce::StringArray::fromTokens (e.extensions, " ", {}))
            all.add ("." + extension);
    return all.joinIntoString (", ");
}

juce::String name (Codec codec)
{
    return entry (codec).name;
}

juce::String extension (Codec codec)
{
    // The first extension listed, so AIFF gives "aiff".
    return juce::StringArray::fromTokens (entry (codec).extensions, " ", {})[0];
}

bool isLossy (Codec codec)
{
    return codec == Codec::vorbis || codec == Codec::opus || codec == Codec::mp3;
}

std::vector<Depth> depthsHeld (Codec codec)
{
    switch (codec)
    {
        case Codec::wav:
        case Codec::aiff:
            return { Depth::int8, Depth::int16, Depth::int24, Depth::int32, Depth::float32 };
        case Codec::flac:
            return { Depth::int8, Depth::int16, Depth::int24 };
        case Codec::vorbis:
        case Codec::opus:
        case Codec::mp3:
            break;
    }
    return {};
}

juce::String describe (Depth depth)
{
    switch (depth)
    {
        case Depth::int8:    return "8-bit";
        case Depth::int16:   return "16-bit";
        case Depth::int24:   return "24-bit";
        case Depth::int32:   return "32-bit";
        case Depth::float32: return "32-bit float";
    }
    return {};
}

Depth nearestDepth (Codec codec, Depth wanted)
{
    const auto held = depthsHeld (codec);
    if (held.empty())
        return Depth::float32; // lossy encoders take the float samples as they are

    auto best = held.front();
    // With <=, a later, finer depth wins at equal distance. For FLAC, wanting int32 or float32
    // gives int24, the closest it holds.
    for (auto depth : held)
    {
        const auto distance = std::abs (static_cast<int> (depth) - static_cast<int> (wanted));
        const auto bestDistance = std::abs (static_cast<int> (best) - static_cast<int> (wanted));
        if (distance <= bestDistance)
            best = depth;
    }
    return best;
}

QualityRange qualityRange (Codec codec, int channels)
{
    // Channels are held to 1 or 2: MP3's default is 96 kb/s for mono and 192 for stereo, and
    // stereo Opus ranges from 12 to 512 kb/s. Lossless codecs get all zeros.
    const auto c = static_cast<double> (juce::jlimit (1, 2, channels));
    switch (codec)
    {
        case Codec::mp3:    return { 32.0, 320.0, 96.0 * c, "kb/s" };
        case Codec::opus:   return { 6.0 * c, 256.0 * c, 96.0 * c, "kb/s" };
        case Codec::vorbis: return { 0.0, 10.0, 6.0, "" };
        case Codec::wav:
        case Codec::aiff:
        case Codec::flac:
            break;
    }
    return { 0.0, 0.0, 0.0, "" };
}

juce::String describeQuality (Codec codec, double quality)
{
    // Whole Vorbis qualities print without decimals and others with one: 6 gives "quality 6" and
    // 6.5 "quality 6.5". Bitrates round to whole kb/s: 191.6 gives "192 kb/s".
    if (codec == Codec::vorbis)
        return "quality " + juce::String (quality, quality == std::round (quality) ? 0 : 1);
    return juce::String (juce::roundToInt (quality)) + " kb/s";
}

int writtenRate (Codec codec, int trackRate)
{
    // Only Opus and MP3 are limited to fixed rates; the others keep the track's rate.
    switch (codec)
    {
        case Codec::opus: return nearestHeld (opusRates, trackRate);
        case Codec::mp3:  return nearestHeld (mp3Rates, trackRate);
        case Codec::wav:
        case Codec::aiff:
        case Codec::flac:
        case Codec::vorbis:
            break;
    }
    return trackRate;
}
} // namespace OutputFormat
