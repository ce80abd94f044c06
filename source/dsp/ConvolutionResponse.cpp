#include "dsp/ConvolutionResponse.h"

#include <algorithm>
#include <cstring>
#include <mutex>

namespace
{
// Partition sizes and where each size takes over. The 64-sample partitions start right after
// the direct head and are done at once every 64 samples; the larger ones start two blocks
// in, so their work can be spread over the block after their input. A long tail plays in
// partitions of 8192 samples from 16,384 on: a sample's products read half as many spectra as
// with 4096 (they wait for memory more than they compute), and one size fewer means one set of
// transforms fewer. Their 16,384-point transforms run in quarters: a whole one would weigh on a
// single short call as much as several calls' worth of everything else.
struct StagePlan
{
    int block, offset, end;
    bool spread, quartered;
};
constexpr std::array<StagePlan, ConvolutionResponse::maxParts> plan { {
    { 64, 64, 512, false, false },
    { 256, 512, 2048, true, false },
    { 1024, 2048, 16384, true, false },
    { ConvolutionResponse::largestBlock, 16384, 1 << 30, true, true },
} };

constexpr bool blocksArePowersOfTwo() noexcept
{
    for (const auto& p : plan)
        if (p.block <= 0 || (p.block & (p.block - 1)) != 0)
            return false;
    return true;
}
static_assert (blocksArePowersOfTwo(), "the convolution finds a stage's job and place by shifting and masking");

int roundUp (int n, int multiple) noexcept { return (n + multiple - 1) / multiple * multiple; }

// The framework plays an empty response as a unit impulse.
struct Source
{
    const float* const* channels;
    int count, length;

    const float* channel (int c) const noexcept { return channels[std::min (c, count - 1)]; }
};

Source sourceOf (const float* const* response, int responseChannels, int length) noexcept
{
    static const float unit = 1.0f;
    static const float* const unitChannels[] { &unit };
    if (responseChannels <= 0 || length <= 0 || response == nullptr)
        return { unitChannels, 1, 1 };
    return { response, responseChannels, length };
}
} // namespace

ConvolutionResponse::ConvolutionResponse (const float* const* response, int responseChannels, int responseLength, std::shared_ptr<const void> owner)
{
    const auto source = sourceOf (response, responseChannels, responseLength);
    samples = source.length;
    if (owner == nullptr && source.channels == response)
    {
        // Samples nobody keeps for us: a copy of the channels played.
        auto copy = std::make_shared<std::array<std::vector<float>, numChannels>>();
        for (int c = 0; c < numChannels; ++c)
        {
            auto& channel = (*copy)[static_cast<size_t> (c)];
            channel.assign (source.channel (c), source.channel (c) + samples);
            original[static_cast<size_t> (c)] = channel.data();
        }
        samplesOwner = std::move (copy);
    }
    else
    {
        for (int c = 0; c < numChannels; ++c)
            original[static_cast<size_t> (c)] = source.channel (c);
        samplesOwner = std::move (owner);
    }

    headTaps = std::min (directTaps, samples);
    for (int c = 0; c < numChannels; ++c)
    {
        heads[static_cast<size_t> (c)] = AlignedFloats (static_cast<size_t> (directTaps));
        std::copy (source.channel (c), source.channel (c) + headTaps, heads[static_cast<size_t> (c)].data());
    }

    for (const auto& p : plan)
    {
        if (p.offset >= samples)
            break;
        Part part;
        part.shape = { p.block, p.offset, (std::min (p.end, samples) - p.offset + p.block - 1) / p.block, p.spread };
        part.fft = &RealFft::ofSize (2 * p.block);
        if (p.quartered)
            part.quarters = &QuarteredRealFft::ofSize (2 * p.block);
        part.stride = roundUp (p.block + 1, 16);
        part.spectra = AlignedFloats (static_cast<size_t> (numChannels * part.shape.partitions * 2 * part.stride), AlignedFloats::Contents::unset);
        largest = std::max (largest, p.block);
        cut.push_back (std::move (part));
    }

    // Each partition's spectrum, scaled so that the inverse transform's gain of 2B comes out as
    // 1. The convolution multiplies bins eight at a time: up to the next eight, the bins past B
    // are zeros (their products land past the bins the inverse transform reads); the rest of
    // each half is never read.
    AlignedFloats frame (static_cast<size_t> (2 * largest), AlignedFloats::Contents::unset);
    AlignedFloats bins (static_cast<size_t> (2 * largest + 2), AlignedFloats::Contents::unset);
    for (auto& part : cut)
    {
        const auto block = part.shape.block;
        const auto scale = 1.0f / static_cast<float> (2 * block);
        for (int c = 0; c < numChannels; ++c)
            for (int p = 0; p < part.shape.partitions; ++p)
            {
                const auto start = part.shape.offset + p * block;
                const auto count = std::min (block, samples - start);
                std::copy (source.channel (c) + start, source.channel (c) + start + count, frame.data());
                std::fill (frame.data() + count, frame.data() + 2 * block, 0.0f);
                part.fft->forward (frame.data(), bins.data());
                auto* re = const_cast<float*> (part.spectrum (c, p));
                auto* im = re + part.stride;
                for (int b = 0; b <= block; ++b)
                {
                    re[b] = bins[static_cast<size_t> (2 * b)] * scale;
                    im[b] = bins[static_cast<size_t> (2 * b + 1)] * scale;
                }
                for (int b = block + 1; b % 8 != 0; ++b)
                    re[b] = im[b] = 0.0f;
            }
    }
}

bool ConvolutionResponse::holds (const float* const* response, int responseChannels, int responseLength) const noexcept
{
    const auto source = sourceOf (response, responseChannels, responseLength);
    if (source.length != samples)
        return false;
    for (int c = 0; c < numChannels; ++c)
    {
        const auto* kept = original[static_cast<size_t> (c)];
        if (source.channel (c) != kept && std::memcmp (source.channel (c), kept, static_cast<size_t> (samples) * sizeof (float)) != 0)
            return false;
    }
    return true;
}

std::shared_ptr<const ConvolutionResponse> ConvolutionResponse::of (const float* const* response, int responseChannels, int length,
                                                                    std::shared_ptr<const void> owner)
{
    // Only responses some convolution still plays are kept; kept until the process ends (never
    // destroyed: hosts unload plug-ins in any order).
    static std::mutex lock;
    static auto* made = new std::vector<std::weak_ptr<const ConvolutionResponse>>();

    const auto find = [&]() -> std::shared_ptr<const ConvolutionResponse> {
        made->erase (std::remove_if (made->begin(), made->end(), [] (const auto& w) { return w.expired(); }), made->end());
        for (const auto& w : *made)
            if (auto kept = w.lock(); kept != nullptr && kept->holds (response, responseChannels, length))
                return kept;
        return nullptr;
    };

    {
        const std::lock_guard<std::mutex> guard (lock);
        if (auto kept = find())
            return kept;
    }

    // Made outside the lock, so that builds on several threads do not wait for each other; one
    // made meanwhile by another thread wins.
    auto fresh = std::make_shared<const ConvolutionResponse> (response, responseChannels, length, std::move (owner));
    const std::lock_guard<std::mutex> guard (lock);
    if (auto kept = find())
        return kept;
    made->push_back (fresh);
    return fresh;
}
