#pragma once

#include "dsp/AlignedFloats.h"
#include "dsp/QuarteredRealFft.h"
#include "dsp/RealFft.h"

#include <array>
#include <memory>
#include <vector>

// A stereo response as PartitionedConvolution plays it: its first 64 samples as direct taps,
// the rest cut into partitions of 64, 256, 1024 and 8192 samples and transformed. Read-only once
// made, so every convolution of the same response shares one: instances of the plug-in load
// the same room responses and the same first Nimbus response, and each would otherwise
// transform them again and keep its own megabytes of spectra.
class ConvolutionResponse
{
public:
    static constexpr int numChannels = 2;
    static constexpr int tick = 64;       // the smallest partition, and the convolution's scheduling step
    static constexpr int directTaps = 64; // played sample by sample
    static constexpr int largestBlock = 8192;
    static constexpr int maxParts = 4; // partition sizes, each a power of two

    // The response for these samples: the one made earlier in this process while some
    // convolution still plays it, else a new one. Channel c plays response channel
    // min (c, responseChannels − 1); an empty response plays as a unit impulse (as the
    // framework's convolution does). `owner` keeps the samples alive and unchanged for as long
    // as it lives, and the response keeps it to recognise them; without one they are copied.
    // Outside the audio thread; any thread.
    static std::shared_ptr<const ConvolutionResponse> of (const float* const* response, int responseChannels, int length,
                                                          std::shared_ptr<const void> owner = nullptr);

    // Partition size, where its part of the response starts, how many partitions, and whether
    // the convolution spreads its work over the following block.
    struct Layout
    {
        int block, offset, partitions;
        bool spread;
    };

    struct Part
    {
        Layout shape {};
        const RealFft* fft = nullptr;
        const QuarteredRealFft* quarters = nullptr; // where the convolution runs its transforms in four steps each
        int stride = 0; // floats per half of a stored spectrum (bins, rounded up to 16)
        AlignedFloats spectra; // per channel and partition: real parts, then imaginary parts

        const float* spectrum (int channel, int partition) const noexcept
        {
            return spectra.data() + (static_cast<size_t> (channel) * static_cast<size_t> (shape.partitions) + static_cast<size_t> (partition)) * 2
                                        * static_cast<size_t> (stride);
        }
    };

    int length() const noexcept { return samples; }
    int taps() const noexcept { return headTaps; }
    const float* head (int channel) const noexcept { return heads[static_cast<size_t> (channel)].data(); }
    const std::vector<Part>& parts() const noexcept { return cut; }
    int largestPartition() const noexcept { return largest; }

    ConvolutionResponse (const float* const* response, int responseChannels, int length, std::shared_ptr<const void> owner);

private:
    bool holds (const float* const* response, int responseChannels, int length) const noexcept;

    int samples = 0;
    int headTaps = 0;
    int largest = tick;
    std::array<AlignedFloats, numChannels> heads; // direct taps, per channel
    std::vector<Part> cut;
    // The samples it was made from, to find it again, and what keeps them.
    std::shared_ptr<const void> samplesOwner;
    std::array<const float*, numChannels> original {};
};
