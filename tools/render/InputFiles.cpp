/*
 * Opens and checks the renderer's inputs and streams the sidechain at the track's rate.
 * InputFiles::open checks each file's existence, readability, channel count and rate, stopping at
 * the first problem with exit code 1 and a message. SidechainFeed reads the file in 4096-frame
 * chunks, resamples them when the rates differ and queues them per channel, with taken counting
 * the frames read has already handed out.
 */
#include "InputFiles.h"

#include <algorithm>

namespace
{
// Sidechain frames read from the file per refill.
constexpr int chunkFrames = 4096;

bool supportedRate (int rate)
{
    return rate >= 8000 && rate <= 768000;
}

// Moves the partly filled files out, so the readers opened so far go with the failure and files is
// left moved-from.
InputFiles failed (InputFiles& files, int code, const juce::String& message)
{
    files.exitCode = code;
    files.error = message;
    return std::move (files);
}

// Returns null with error set: a missing file and one the reader cannot decode get different
// messages, the latter carrying the reader's reason.
std::unique_ptr<SoundFileReader> openAudio (const juce::File& file, const juce::String& role, juce::String& error)
{
    if (! file.existsAsFile())
    {
        error = "cannot open " + role + " " + file.getFullPathName() + ": no such file";
        return nullptr;
    }
    juce::String reason;
    auto reader = SoundFileReader::open (file, reason);
    if (reader == nullptr)
        error = "cannot read audio from " + role + " " + file.getFullPathName() + ": " + reason;
    return reader;
}
} // namespace

// A resampler is made only when the rates differ; chunk gets one 4096-frame buffer per file
// channel and resampled one empty queue per channel.
SidechainFeed::SidechainFeed (std::unique_ptr<SoundFileReader> reader, int trackRate) : file (std::move (reader))
{
    if (file->sampleRate() != trackRate)
        resampler = std::make_unique<Resampler> (file->sampleRate(), trackRate, file->channels());
    chunk.assign (static_cast<size_t> (file->channels()), std::vector<float> (chunkFrames));
    resampled.resize (static_cast<size_t> (file->channels()));
}

// Reads one chunk per call: with equal rates and an empty queue, a read of 2048 frames triggers
// one refill that queues 4096, leaving 2048 pending.
void SidechainFeed::refill()
{
    // Drop what was handed out before appending more.
    for (auto& channel : resampled)
        channel.erase (channel.begin(), channel.begin() + static_cast<std::ptrdiff_t> (taken));
    taken = 0;

    std::vector<float*> pointers;
    for (auto& channel : chunk)
        pointers.push_back (channel.data());
    const auto got = file->read (pointers.data(), chunkFrames);

    if (resampler != nullptr)
    {
        resampler->process (pointers.data(), got, resampled);
        // A short read means the file has ended, so the resampler is flushed then to give out the
        // frames it still holds.
        if (got < chunkFrames)
            resampler->finish (resampled);
    }
    else
    {
        for (size_t ch = 0; ch < chunk.size(); ++ch)
            resampled[ch].insert (resampled[ch].end(), chunk[ch].begin(), chunk[ch].begin() + got);
    }
    // A file whose length is an exact multiple of 4096 is marked ended only on the next call,
    // which reads 0 frames.
    inputEnded = got < chunkFrames;
}

// Refills until enough frames are queued or the file has ended, then copies what there is and pads
// with zeros: wanting 512 with 200 left gives 200 frames and 312 zeros. destination needs one
// pointer per file channel.
void SidechainFeed::read (float* const* destination, int frames)
{
    const auto wanted = static_cast<size_t> (frames);
    while (! inputEnded && pending() < wanted)
        refill();

    const auto available = std::min (pending(), wanted);
    for (size_t ch = 0; ch < resampled.size(); ++ch)
    {
        const auto* from = resampled[ch].data() + taken;
        std::copy (from, from + available, destination[ch]);
        std::fill (destination[ch] + available, destination[ch] + wanted, 0.0f);
    }
    taken += available;
}

InputFiles InputFiles::open (const juce::File& trackFile, const juce::File& sidechainFile)
{
    InputFiles files;
    juce::String error;

    files.track = openAudio (trackFile, "track", error);
    if (files.track == nullptr)
        return failed (files, 1, error);

    files.channels = files.track->channels();
    if (files.channels < 1 || files.channels > 2)
        return failed (files, 1, "the track has " + juce::String (files.channels) + " channels; Nadrel processes mono or stereo tracks");

    if (! supportedRate (files.track->sampleRate()))
        return failed (files, 1, "the track's sample rate " + juce::String (files.track->sampleRate()) + " Hz is not supported");
    files.sampleRate = files.track->sampleRate();

    // A default File means no sidechain was given; the track alone is then complete.
    if (sidechainFile == juce::File())
        return files;

    auto sidechain = openAudio (sidechainFile, "sidechain", error);
    if (sidechain == nullptr)
        return failed (files, 1, error);

    files.sidechainChannels = sidechain->channels();
    if (files.sidechainChannels < 1 || files.sidechainChannels > 2)
        return failed (files, 1, "the sidechain has " + juce::String (files.sidechainChannels) + " channels; it must be mono or stereo");
    if (! supportedRate (sidechain->sampleRate()))
        return failed (files, 1, "the sidechain's sample rate " + juce::String (sidechain->sampleRate()) + " Hz is not supported");

    // The sidechain is converted to the track's rate; a resampler that cannot be built is reported
    // through problem().
    files.sidechain = std::make_unique<SidechainFeed> (std::move (sidechain), files.track->sampleRate());
    if (const auto problem = files.sidechain->problem(); problem.isNotEmpty())
        return failed (files, 1, "cannot resample the sidechain to " + juce::String (files.track->sampleRate()) + " Hz: " + problem);
    return files;
}
