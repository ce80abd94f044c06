#pragma once

#include "Resampler.h"
#include "SoundFile.h"

#include <memory>
#include <vector>

// The sidechain as the processor hears it: at the track's sample rate (resampled when the
// file runs at another rate), then silence once it has ended.
class SidechainFeed
{
public:
    SidechainFeed (std::unique_ptr<SoundFileReader> reader, int trackRate);

    int channels() const noexcept { return file->channels(); }
    int fileRate() const noexcept { return file->sampleRate(); }
    bool isResampled() const noexcept { return resampler != nullptr; }
    // Why the sidechain cannot be converted to the track's rate; empty when it can.
    juce::String problem() const { return resampler != nullptr && ! resampler->valid() ? juce::String (resampler->error()) : juce::String(); }
    // True once every frame of the file has been handed out.
    bool hasEnded() const noexcept { return inputEnded && pending() == 0; }
    const SoundFileReader& reader() const noexcept { return *file; }

    // Fills frames frames of each channel.
    void read (float* const* destination, int frames);

private:
    size_t pending() const noexcept { return resampled.empty() ? 0 : resampled[0].size() - taken; }
    void refill();

    std::unique_ptr<SoundFileReader> file;
    std::unique_ptr<Resampler> resampler;
    std::vector<std::vector<float>> resampled; // converted frames not yet handed out, from taken on
    size_t taken = 0;
    std::vector<std::vector<float>> chunk;
    bool inputEnded = false;
};

// The renderer's audio inputs, opened and checked before anything is processed: the track
// (mono or stereo), which sets the sample rate, and the optional sidechain.
struct InputFiles
{
    std::unique_ptr<SoundFileReader> track;
    std::unique_ptr<SidechainFeed> sidechain;
    int channels = 0;
    int sidechainChannels = 0;
    double sampleRate = 0.0;

    int exitCode = 0; // 0 when usable, otherwise the renderer's exit status
    juce::String error;

    static InputFiles open (const juce::File& trackFile, const juce::File& sidechainFile);
};
