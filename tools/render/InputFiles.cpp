#include "InputFiles.h"

namespace
{
bool isUncompressed (const juce::AudioFormatReader& reader)
{
    return reader.getFormatName() == "WAV file" || reader.getFormatName() == "AIFF file";
}

// Even a silent lossless stream needs a few bytes per frame of up to 65536 samples; a claim
// beyond 8192 frames per byte of file is impossible for every format read here.
constexpr juce::int64 mostFramesPerCompressedByte = 8192;

// Takes the files by reference: the message may still read them while it is built.
InputFiles failed (InputFiles& files, int code, const juce::String& message)
{
    files.exitCode = code;
    files.error = message;
    return std::move (files);
}
} // namespace

juce::int64 plausibleLength (const juce::AudioFormatReader& reader, juce::int64 fileBytes)
{
    const auto claimed = reader.lengthInSamples;
    if (claimed < 0)
        return -1;

    if (isUncompressed (reader))
    {
        const auto bytesPerFrame = static_cast<juce::int64> (reader.numChannels) * ((reader.bitsPerSample + 7) / 8);
        return bytesPerFrame > 0 ? juce::jmin (claimed, fileBytes / bytesPerFrame) : 0;
    }

    return claimed <= fileBytes * mostFramesPerCompressedByte ? claimed : -1;
}

InputFiles InputFiles::open (const RenderOptions& options, juce::AudioFormatManager& formats)
{
    InputFiles files;

    if (! options.track.existsAsFile())
        return failed (files, 1, "cannot open track " + options.track.getFullPathName() + ": no such file");

    files.track.reset (formats.createReaderFor (options.track));
    if (files.track == nullptr)
        return failed (files, 1, "cannot read audio from " + options.track.getFullPathName() + " (WAV, AIFF, FLAC and Ogg Vorbis are read)");

    files.channels = static_cast<int> (files.track->numChannels);
    if (files.channels < 1 || files.channels > 2)
        return failed (files, 1, "the track has " + juce::String (files.channels) + " channels; Nadrel processes mono or stereo tracks");

    files.sampleRate = files.track->sampleRate;
    if (! (files.sampleRate >= 8000.0 && files.sampleRate <= 768000.0))
        return failed (files, 1, "the track's sample rate " + juce::String (files.sampleRate) + " Hz is not supported");

    files.trackLength = plausibleLength (*files.track, options.track.getSize());
    if (files.trackLength < 0)
        return failed (files, 1, "the track claims " + juce::String (files.track->lengthInSamples) + " samples in "
                                                 + juce::String (options.track.getSize()) + " bytes: the file is damaged");

    if (options.sidechain == juce::File())
        return files;

    if (! options.sidechain.existsAsFile())
        return failed (files, 1, "cannot open sidechain " + options.sidechain.getFullPathName() + ": no such file");

    files.sidechain.reset (formats.createReaderFor (options.sidechain));
    if (files.sidechain == nullptr)
        return failed (files, 1, "cannot read audio from sidechain " + options.sidechain.getFullPathName());

    files.sidechainChannels = static_cast<int> (files.sidechain->numChannels);
    if (files.sidechainChannels < 1 || files.sidechainChannels > 2)
        return failed (files, 1, "the sidechain has " + juce::String (files.sidechainChannels) + " channels; it must be mono or stereo");

    if (std::abs (files.sidechain->sampleRate - files.sampleRate) > 0.5)
        return failed (files, 1, "the sidechain runs at " + juce::String (files.sidechain->sampleRate) + " Hz but the track at "
                                                 + juce::String (files.sampleRate) + " Hz; resample one of them first");

    files.sidechainLength = plausibleLength (*files.sidechain, options.sidechain.getSize());
    if (files.sidechainLength < 0)
        return failed (files, 1, "the sidechain claims more samples than its file can hold: the file is damaged");

    return files;
}
