#include "dsp/PartitionedConvolution.h"

#include <algorithm>
#include <cstring>

namespace
{
// Partition sizes and where each size takes over. The 64-sample partitions start right after
// the direct head and are done at once every 64 samples; the larger ones start two blocks
// in, so their work can be spread over the block after their input.
struct StagePlan
{
    int block, offset, end;
    bool spread;
};
constexpr std::array<StagePlan, 4> plan { {
    { 64, 64, 512, false },
    { 256, 512, 2048, true },
    { 1024, 2048, 8192, true },
    { PartitionedConvolution::largestBlock, 8192, 1 << 30, true },
} };

// A spread job is a list of units: two forward transforms, one product per channel and
// partition, two inverse transforms. Each tick does the units its share of the job's weight
// asks for; a transform weighs about three partitions' products (the products stream their
// spectra through memory, which is what a long response costs).
constexpr int transformWeight = 3;
constexpr int productWeight = 1;

int roundUp (int n, int multiple) noexcept { return (n + multiple - 1) / multiple * multiple; }

long long floorDiv (long long a, long long b) noexcept { return a >= 0 ? a / b : -((-a + b - 1) / b); }
} // namespace

PartitionedConvolution::PartitionedConvolution (const float* const* response, int responseChannels, int responseLength)
{
    // The framework plays an empty response as a unit impulse.
    static const float unit = 1.0f;
    static const float* const unitChannels[] { &unit };
    if (responseChannels <= 0 || responseLength <= 0 || response == nullptr)
    {
        response = unitChannels;
        responseChannels = 1;
        responseLength = 1;
    }
    length = responseLength;
    const auto channelOf = [&] (int c) { return response[std::min (c, responseChannels - 1)]; };

    taps = std::min (directTaps, length);
    for (int c = 0; c < numChannels; ++c)
    {
        head[static_cast<size_t> (c)] = AlignedFloats (static_cast<size_t> (directTaps));
        std::copy (channelOf (c), channelOf (c) + taps, head[static_cast<size_t> (c)].data());
    }

    int largest = tick;
    for (const auto& p : plan)
    {
        if (p.offset >= length)
            break;
        Stage stage;
        stage.shape = { p.block, p.offset, (std::min (p.end, length) - p.offset + p.block - 1) / p.block, p.spread };
        stage.fft = &RealFft::ofSize (2 * p.block);
        stage.stride = roundUp (p.block + 1, 16);
        stage.units = 2 * numChannels + numChannels * stage.shape.partitions;
        stage.weight = 2 * numChannels * transformWeight + numChannels * stage.shape.partitions * productWeight;
        const auto spectra = static_cast<size_t> (numChannels * stage.shape.partitions * 2 * stage.stride);
        // Spectra are written before they are read (input spectra only for blocks since the
        // reset), so neither is cleared: pages of a long response's input spectra are touched
        // only as it plays.
        stage.response = AlignedFloats (spectra, AlignedFloats::Contents::unset);
        stage.inputs = AlignedFloats (spectra, AlignedFloats::Contents::unset);
        stage.sums = AlignedFloats (static_cast<size_t> (numChannels * 2 * stage.stride));
        stage.outputs = AlignedFloats (static_cast<size_t> (2 * numChannels * p.block));
        largest = std::max (largest, p.block);
        stages.push_back (std::move (stage));
    }

    frameScratch = AlignedFloats (static_cast<size_t> (2 * largest));
    spectrumScratch = AlignedFloats (static_cast<size_t> (2 * largest + 2));

    // Each partition's spectrum, scaled so that the inverse transform's gain of 2B comes out as 1.
    for (auto& stage : stages)
    {
        const auto block = stage.shape.block;
        const auto scale = 1.0f / static_cast<float> (2 * block);
        for (int c = 0; c < numChannels; ++c)
            for (int p = 0; p < stage.shape.partitions; ++p)
            {
                const auto start = stage.shape.offset + p * block;
                const auto count = std::min (block, length - start);
                frameScratch.clear();
                std::copy (channelOf (c) + start, channelOf (c) + start + count, frameScratch.data());
                stage.fft->forward (frameScratch.data(), spectrumScratch.data());
                auto* re = stage.spectrum (stage.response, c, p);
                auto* im = re + stage.stride;
                for (int b = 0; b <= block; ++b)
                {
                    re[b] = spectrumScratch[static_cast<size_t> (2 * b)] * scale;
                    im[b] = spectrumScratch[static_cast<size_t> (2 * b + 1)] * scale;
                }
            }
    }

    // Input kept: the direct head's taps, and the oldest sample a spread job may still read (its
    // block and the one before, up to a block after the input arrived).
    ringSize = 1;
    while (ringSize < std::max (3 * largest, directTaps) + tick)
        ringSize <<= 1;
    for (auto& h : history)
        h = AlignedFloats (static_cast<size_t> (2 * ringSize));

    reset();
}

float* PartitionedConvolution::Stage::spectrum (AlignedFloats& store, int channel, long long partition) noexcept
{
    return store.data() + (static_cast<size_t> (channel) * static_cast<size_t> (shape.partitions) + static_cast<size_t> (partition)) * 2
                              * static_cast<size_t> (stride);
}

float* PartitionedConvolution::Stage::output (long long jobIndex, int channel) noexcept
{
    return outputs.data() + static_cast<size_t> (((jobIndex & 1) * numChannels + channel) * shape.block);
}

std::vector<PartitionedConvolution::Layout> PartitionedConvolution::layout() const
{
    std::vector<Layout> result;
    for (const auto& stage : stages)
        result.push_back (stage.shape);
    return result;
}

void PartitionedConvolution::reset() noexcept
{
    // The stored input spectra need no clearing: a job only uses those of blocks since the reset.
    for (auto& h : history)
        h.clear();
    for (auto& stage : stages)
    {
        stage.outputs.clear();
        stage.job = -1;
        stage.unitsDone = 0;
        stage.ticksIntoJob = 0;
    }
    clock = 0;
}

void PartitionedConvolution::process (const float* const* input, float* const* output, int numSamples) noexcept
{
    for (int done = 0; done < numSamples;)
    {
        const auto n = std::min (numSamples - done, tick - static_cast<int> (clock % tick));
        const std::array<const float*, numChannels> in { input[0] + done, input[1] + done };
        const std::array<float*, numChannels> out { output[0] + done, output[1] + done };
        processPiece (in.data(), out.data(), n);
        done += n;
    }
}

// n samples that do not cross a tick.
void PartitionedConvolution::processPiece (const float* const* input, float* const* output, int n) noexcept
{
    const auto at = static_cast<int> (clock % ringSize);
    for (int c = 0; c < numChannels; ++c)
    {
        auto* ring = history[static_cast<size_t> (c)].data();
        std::memcpy (ring + at, input[c], static_cast<size_t> (n) * sizeof (float));
        std::memcpy (ring + at + ringSize, input[c], static_cast<size_t> (n) * sizeof (float));
    }

    for (int c = 0; c < numChannels; ++c)
    {
        auto* out = output[c];
        std::fill (out, out + n, 0.0f);
        kernels.directFir (head[static_cast<size_t> (c)].data(), taps, history[static_cast<size_t> (c)].data() + at + ringSize, out, n);

        for (auto& stage : stages)
        {
            const auto block = stage.shape.block;
            const auto since = clock - stage.shape.offset;
            const auto job = floorDiv (since, block);
            const auto* part = stage.output (job, c) + (since - job * block);
            for (int i = 0; i < n; ++i)
                out[i] += part[i];
        }
    }

    clock += n;
    if (clock % tick == 0)
        onTick();
}

void PartitionedConvolution::onTick() noexcept
{
    for (auto& stage : stages)
    {
        const auto block = stage.shape.block;
        if (stage.shape.spread && stage.job >= 0)
        {
            const auto ticksPerJob = block / tick;
            ++stage.ticksIntoJob;
            runUnits (stage, (stage.weight * stage.ticksIntoJob + ticksPerJob - 1) / ticksPerJob);
        }
        if (clock % block == 0)
        {
            startJob (stage, clock / block - 1);
            if (! stage.shape.spread)
                runUnits (stage, stage.weight);
        }
    }
}

void PartitionedConvolution::startJob (Stage& stage, long long job) noexcept
{
    if (stage.job >= 0) // a job not finished in its block: finish it now (cannot happen with whole ticks)
        runUnits (stage, stage.weight);
    stage.job = job;
    stage.unitsDone = 0;
    stage.weightDone = 0;
    stage.ticksIntoJob = 0;
}

// Runs the job's next units until `dueWeight` of its work is done (all of it for the whole weight).
void PartitionedConvolution::runUnits (Stage& stage, int dueWeight) noexcept
{
    while (stage.job >= 0 && (stage.weightDone < dueWeight || dueWeight >= stage.weight))
    {
        const auto unit = stage.unitsDone;
        runUnit (stage, unit);
        stage.weightDone += unit < numChannels || unit >= stage.units - numChannels ? transformWeight : productWeight;
        if (++stage.unitsDone == stage.units)
            stage.job = -1;
    }
}

// Job j of a stage: the input block j (with block j − 1 before it) into the frequency domain,
// the products with every partition, summed, and back: samples j·B + offset onwards.
void PartitionedConvolution::runUnit (Stage& stage, int unit) noexcept
{
    const auto block = stage.shape.block;
    const auto partitions = stage.shape.partitions;
    const auto job = stage.job;
    const auto bins = block + 1;

    if (unit < numChannels)
    {
        const auto c = unit;
        const auto start = job * block - block; // the frame's first sample, in clock time
        // The ring holds every window in one piece (it is written twice), at a whole number
        // of blocks from its aligned start, and the forward transform leaves its input alone:
        // it reads the window where it is.
        auto* ring = history[static_cast<size_t> (c)].data();
        auto* time = ring + start % ringSize;
        if (start < 0) // the first block: nothing before the reset
        {
            time = frameScratch.data();
            std::fill (time, time + block, 0.0f);
            std::memcpy (time + block, ring, static_cast<size_t> (block) * sizeof (float));
        }
        stage.fft->forward (time, spectrumScratch.data());
        auto* re = stage.spectrum (stage.inputs, c, job % partitions);
        auto* im = re + stage.stride;
        kernels.splitBins (spectrumScratch.data(), re, im, bins);
        return;
    }

    unit -= numChannels;
    if (unit < numChannels * partitions)
    {
        // Blocks before the reset were silence: their partitions add nothing (and their stored
        // spectra are stale).
        const auto c = unit / partitions;
        const auto p = unit % partitions;
        if (p > job)
            return;
        auto* sumRe = stage.sums.data() + static_cast<size_t> (2 * c * stage.stride);
        const auto* x = stage.spectrum (stage.inputs, c, (job - p) % partitions);
        const auto* h = stage.spectrum (stage.response, c, p);
        kernels.multiplyBins (x, x + stage.stride, h, h + stage.stride, sumRe, sumRe + stage.stride, bins, p != 0);
        return;
    }

    const auto c = unit - numChannels * partitions;
    const auto* sumRe = stage.sums.data() + static_cast<size_t> (2 * c * stage.stride);
    const auto* sumIm = sumRe + stage.stride;
    kernels.interleaveBins (sumRe, sumIm, spectrumScratch.data(), bins);
    stage.fft->inverse (spectrumScratch.data(), frameScratch.data());
    std::memcpy (stage.output (job, c), frameScratch.data() + block, static_cast<size_t> (block) * sizeof (float));
}
