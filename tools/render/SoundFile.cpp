/*
 * Wraps libsndfile for reading and writing planar float audio. The reader opens a file and records
 * its channels, rate, header frame count, stored depth, lossiness, format name and valid UTF-8
 * tags, then de-interleaves each block of float frames into per-channel buffers. The writer maps
 * an Encoding onto a libsndfile major format and subformat and checks the pair before opening. It
 * then sets clipping, the RF64 downgrade, MP3 constant bitrate and a lossy compression level, and
 * interleaves each block before writing it. A failed write stays recorded in ok, so later writes
 * return false and close() reports it.
 */
#include "SoundFile.h"

#include <sndfile.h>

namespace
{
// Maps a libsndfile subformat onto the nearest Depth. lossy is reset on every call. Depths with no
// exact match round to a listed one: ALAC 20-bit counts as int24 and double counts as float32.
Depth depthOf (int subformat, bool& lossy)
{
    lossy = false;
    switch (subformat)
    {
        case SF_FORMAT_PCM_S8:
        case SF_FORMAT_PCM_U8:
        case SF_FORMAT_DPCM_8:
            return Depth::int8;
        case SF_FORMAT_PCM_24:
        case SF_FORMAT_DWVW_24:
        case SF_FORMAT_ALAC_20:
        case SF_FORMAT_ALAC_24:
            return Depth::int24;
        case SF_FORMAT_PCM_32:
        case SF_FORMAT_ALAC_32:
            return Depth::int32;
        case SF_FORMAT_FLOAT:
        case SF_FORMAT_DOUBLE:
            return Depth::float32;
        case SF_FORMAT_VORBIS:
        case SF_FORMAT_OPUS:
        case SF_FORMAT_MPEG_LAYER_I:
        case SF_FORMAT_MPEG_LAYER_II:
        case SF_FORMAT_MPEG_LAYER_III:
            lossy = true;
            return Depth::float32;
        default: // 16-bit PCM and the companded and ADPCM codecs, which decode to about 16 bits
            return Depth::int16;
    }
}

// Asks libsndfile to name only the container bits. It falls back to "audio" when the type is
// unknown.
juce::String majorFormatName (int format)
{
    SF_FORMAT_INFO info {};
    info.format = format & SF_FORMAT_TYPEMASK;
    if (sf_command (nullptr, SFC_GET_FORMAT_INFO, &info, sizeof (info)) != 0 || info.name == nullptr)
        return "audio";
    return info.name;
}

// Lossy codecs ignore depth. Lossless containers take the PCM or float subformat of the asked
// depth.
int subformatFor (Codec codec, Depth depth)
{
    switch (codec)
    {
        case Codec::vorbis: return SF_FORMAT_VORBIS;
        case Codec::opus:   return SF_FORMAT_OPUS;
        case Codec::mp3:    return SF_FORMAT_MPEG_LAYER_III;
        case Codec::wav:
        case Codec::aiff:
        case Codec::flac:
            break;
    }
    switch (depth)
    {
        case Depth::int8:    return codec == Codec::wav ? SF_FORMAT_PCM_U8 : SF_FORMAT_PCM_S8; // WAV's 8-bit PCM is unsigned
        case Depth::int16:   return SF_FORMAT_PCM_16;
        case Depth::int24:   return SF_FORMAT_PCM_24;
        case Depth::int32:   return SF_FORMAT_PCM_32;
        case Depth::float32: return SF_FORMAT_FLOAT;
    }
    // A Depth outside the listed cases falls back to 16-bit PCM.
    return SF_FORMAT_PCM_16;
}

int majorFormatFor (Codec codec)
{
    switch (codec)
    {
        case Codec::wav:    return SF_FORMAT_RF64; // written as plain WAV unless it outgrows 4 GB
        case Codec::aiff:   return SF_FORMAT_AIFF;
        case Codec::flac:   return SF_FORMAT_FLAC;
        case Codec::vorbis:
        case Codec::opus:   return SF_FORMAT_OGG;
        case Codec::mp3:    return SF_FORMAT_MPEG;
    }
    return SF_FORMAT_WAV;
}

// libsndfile sets lossy quality as a "compression level" from 0 (best) to 1; each encoder maps
// it onto its own scale. These invert those mappings for the quality asked for.
double compressionLevelFor (const Encoding& e)
{
    switch (e.codec)
    {
        case Codec::vorbis:
            return 1.0 - e.quality / 10.0; // Vorbis quality q is level 1 - q/10
        case Codec::opus:
        {
            // Opus: per channel, 6 kb/s at level 1 up to 256 kb/s at level 0.
            const auto perChannel = e.quality * 1000.0 / e.channels;
            // Quality is in kb/s for the whole stream. For example, 128 kb/s in stereo is 64000
            // per channel, giving 1 - 58000/250000 = 0.768.
            return 1.0 - (perChannel - 6000.0) / 250000.0;
        }
        case Codec::mp3:
        {
            // LAME at constant bitrate: the top rate at level 0 down to the lowest at 1, by
            // MPEG version; a quarter kb/s over so that truncation lands on the rate asked for.
            const auto top = e.sampleRate >= 32000 ? 320.0 : (e.sampleRate >= 16000 ? 160.0 : 64.0);
            const auto bottom = e.sampleRate >= 32000 ? 32.0 : 8.0;
            // For example, 192 kb/s at 44100 Hz gives (320 - 192.25) / 288 ≈ 0.4436.
            return (top - (e.quality + 0.25)) / (top - bottom);
        }
        case Codec::wav:
        case Codec::aiff:
        case Codec::flac:
            break;
    }
    return 0.0;
}
} // namespace

SoundFileReader::~SoundFileReader()
{
    if (file != nullptr)
        sf_close (file);
}

std::unique_ptr<SoundFileReader> SoundFileReader::open (const juce::File& path, juce::String& error)
{
    SF_INFO info {};
    // On a failed open there is no handle, so sf_strerror(nullptr) gives the library's last open
    // error.
    auto* handle = sf_open (path.getFullPathName().toRawUTF8(), SFM_READ, &info);
    if (handle == nullptr)
    {
        error = sf_strerror (nullptr);
        return nullptr;
    }

    std::unique_ptr<SoundFileReader> reader (new SoundFileReader());
    reader->file = handle;
    reader->channelCount = info.channels;
    reader->rate = info.samplerate;
    // A negative count or SF_COUNT_MAX means the header gives no length, so it is stored as -1.
    reader->claimed = info.frames >= 0 && info.frames < SF_COUNT_MAX ? static_cast<juce::int64> (info.frames) : -1;
    reader->storedDepth = depthOf (info.format & SF_FORMAT_SUBMASK, reader->lossy);
    reader->format = majorFormatName (info.format);

    // Walks every libsndfile string type and skips the missing and empty ones.
    for (int type = SF_STR_FIRST; type <= SF_STR_LAST; ++type)
        if (const auto* text = sf_get_string (handle, type); text != nullptr && *text != 0)
        {
            const auto length = static_cast<int> (std::strlen (text));
            // Tags are written by all kinds of programs; keep only text that is valid UTF-8.
            if (juce::CharPointer_UTF8::isValidString (text, length))
                reader->fileTags.emplace_back (type, juce::String::fromUTF8 (text, length).trim());
        }
    return reader;
}

int SoundFileReader::read (float* const* destination, int frames)
{
    if (frames <= 0 || readError)
        return 0;
    // The interleaved buffer is reused between calls and grows to frames × channels.
    interleaved.resize (static_cast<size_t> (frames) * static_cast<size_t> (channelCount));
    const auto got = static_cast<int> (sf_readf_float (file, interleaved.data(), frames));
    // A short read with no error is the end of the file. A short read with an error sets
    // readError, after which every read returns 0.
    if (got < frames && sf_error (file) != SF_ERR_NO_ERROR)
        readError = true;

    for (int ch = 0; ch < channelCount; ++ch)
    {
        auto* out = destination[ch];
        const auto* in = interleaved.data() + ch;
        for (int i = 0; i < got; ++i)
            out[i] = in[static_cast<size_t> (i) * static_cast<size_t> (channelCount)];
    }
    return juce::jmax (0, got);
}

juce::String SoundFileReader::errorText() const
{
    return sf_strerror (file);
}

SoundFileWriter::~SoundFileWriter()
{
    close();
}

std::unique_ptr<SoundFileWriter> SoundFileWriter::create (const juce::File& path, const Encoding& encoding, const AudioTags& tags,
                                                          juce::String& error)
{
    SF_INFO info {};
    info.samplerate = encoding.sampleRate;
    info.channels = encoding.channels;
    // The container comes from the codec, and the subformat from the codec and depth together.
    info.format = majorFormatFor (encoding.codec) | subformatFor (encoding.codec, encoding.depth);
    // libsndfile rejects pairs the format cannot hold, such as too many channels or an unsupported
    // rate for the codec. The message names both values.
    if (! sf_format_check (&info))
    {
        error = OutputFormat::name (encoding.codec) + " cannot hold " + juce::String (encoding.channels) + " channels at "
                + juce::String (encoding.sampleRate) + " Hz";
        return nullptr;
    }

    auto* handle = sf_open (path.getFullPathName().toRawUTF8(), SFM_WRITE, &info);
    if (handle == nullptr)
    {
        error = sf_strerror (nullptr);
        return nullptr;
    }

    std::unique_ptr<SoundFileWriter> writer (new SoundFileWriter());
    writer->file = handle;
    writer->channelCount = encoding.channels;

    // Fixed-point output then clips floats beyond full scale instead of letting them wrap.
    sf_command (handle, SFC_SET_CLIPPING, nullptr, SF_TRUE);
    if (encoding.codec == Codec::wav)
        sf_command (handle, SFC_RF64_AUTO_DOWNGRADE, nullptr, SF_TRUE);
    if (encoding.codec == Codec::mp3)
    {
        int mode = SF_BITRATE_MODE_CONSTANT;
        sf_command (handle, SFC_SET_BITRATE_MODE, &mode, sizeof (mode));
    }
    if (OutputFormat::isLossy (encoding.codec))
    {
        // Clamps because the inverted mappings above can fall outside 0 to 1 for qualities beyond
        // an encoder's range.
        auto level = juce::jlimit (0.0, 1.0, compressionLevelFor (encoding));
        // The call reports success with SF_TRUE. Anything else means the encoder turned the level
        // down, and the writer is discarded.
        if (sf_command (handle, SFC_SET_COMPRESSION_LEVEL, &level, sizeof (level)) != SF_TRUE)
        {
            error = "the " + OutputFormat::name (encoding.codec) + " encoder refused "
                    + OutputFormat::describeQuality (encoding.codec, encoding.quality);
            return nullptr;
        }
    }

    // Formats without a place for a tag refuse it; the audio matters more than the tag.
    for (const auto& [type, text] : tags)
        sf_set_string (handle, type, text.toRawUTF8());
    return writer;
}

bool SoundFileWriter::write (const float* const* source, int frames)
{
    if (file == nullptr || ! ok)
        return false;
    interleaved.resize (static_cast<size_t> (frames) * static_cast<size_t> (channelCount));
    for (int ch = 0; ch < channelCount; ++ch)
    {
        const auto* in = source[ch];
        auto* out = interleaved.data() + ch;
        for (int i = 0; i < frames; ++i)
            out[static_cast<size_t> (i) * static_cast<size_t> (channelCount)] = in[i];
    }
    // ok stays false after the first short write, so every later write returns false at once.
    ok = sf_writef_float (file, interleaved.data(), frames) == frames;
    return ok;
}

bool SoundFileWriter::close()
{
    if (file == nullptr)
        return ok;
    // sf_close runs even after a failed write, and its result is combined with the earlier ok.
    // Nulling file makes the destructor's second close() only return the stored result.
    ok = sf_close (file) == 0 && ok;
    file = nullptr;
    return ok;
}

juce::String SoundFileWriter::errorText() const
{
    return sf_strerror (file);
}

juce::String soundFileLibraryVersion()
{
    return sf_version_string();
}
