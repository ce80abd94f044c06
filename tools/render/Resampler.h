#pragma once

#include <string>
#include <vector>

struct soxr;

// Streaming sample-rate conversion of planar float audio through libsoxr at its very high
// quality setting. The output lines up with the input in time: soxr leaves out its own filter
// delay, and finish() drains what the filter still holds.
class Resampler
{
public:
    Resampler (double inputRate, double outputRate, int channels);
    ~Resampler();

    bool valid() const noexcept { return state != nullptr; }
    std::string error() const { return creationError; }

    // Converts frames of input (one pointer per channel) and appends what comes out to out.
    void process (const float* const* input, int frames, std::vector<std::vector<float>>& out);
    // Ends the input and appends the rest of the output.
    void finish (std::vector<std::vector<float>>& out);

private:
    void run (const float* const* input, size_t frames, std::vector<std::vector<float>>& out);

    soxr* state = nullptr;
    int channelCount = 0;
    double ratio = 1.0;
    std::string creationError;
    std::vector<std::vector<float>> scratch;

    Resampler (const Resampler&) = delete;
    Resampler& operator= (const Resampler&) = delete;
};

// libsoxr's version text, for --version.
std::string resamplerLibraryVersion();
