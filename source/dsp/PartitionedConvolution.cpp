#include "dsp/PartitionedConvolution.h"

#include <algorithm>
#include <cstring>

namespace
{
// A spread job is a list of units: two forward transforms, one product per channel and
// partition, two inverse transforms. Each tick does the units its share of the job's weight
// asks for; a transform weighs about three partitions' products (the products stream their
// spectra through memory, which is what a long response costs).
constexpr int transformWeight = 3;
constexpr int productWeight = 1;
} // namespace

PartitionedConvolution::PartitionedConvolution (const float* const* responseSamples, int responseChannels, int responseLength)
    : PartitionedConvolution (ConvolutionResponse::of (responseSamples, responseChannels, responseLength))
{
}

PartitionedConvolution::PartitionedConvolution (std::shared_ptr<const ConvolutionResponse> played) : response (std::move (played))
{
    length = response->length();
    taps = response->taps();
    for (int c = 0; c < numChannels; ++c)
        head[static_cast<size_t> (c)] = response->head (c);

    for (const auto& part : response->parts())
    {
        Stage stage;
        stage.shape = part.shape;
        stage.fft = part.fft;
        stage.response = &part;
        stage.stride = part.stride;
        stage.units = 2 * numChannels + numChannels * stage.shape.partitions;
        stage.weight = 2 * numChannels * transformWeight + numChannels * stage.shape.partitions * productWeight;
        // Input spectra are written before they are read (only those of blocks since the reset
        // are), and a job's sums by its first partition's product, so neither is cleared: a
        // long response's pages are touched only as it plays.
        stage.inputs = AlignedFloats (part.spectra.size(), AlignedFloats::Contents::unset);
        stage.sums = AlignedFloats (static_cast<size_t> (numChannels * 2 * stage.stride), AlignedFloats::Contents::unset);
        stage.outputs = AlignedFloats (static_cast<size_t> (2 * numChannels * stage.shape.block));
        stages.push_back (std::move (stage));
    }

    // Transform scratch, written before every read.
    const auto largest = response->largestPartition();
    frameScratch = AlignedFloats (static_cast<size_t> (2 * largest), AlignedFloats::Contents::unset);
    spectrumScratch = AlignedFloats (static_cast<size_t> (2 * largest + 2), AlignedFloats::Contents::unset);

    // Input kept: the direct head's taps, and the oldest sample a spread job may still read (its
    // block and the one before, up to a block after the input arrived). Only what reset clears
    // is read before it is written.
    ringSize = 1;
    while (ringSize < std::max (3 * largest, directTaps) + tick)
        ringSize <<= 1;
    for (auto& h : history)
        h = AlignedFloats (static_cast<size_t> (2 * ringSize), AlignedFloats::Contents::unset);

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
    // Of the input history, a job's frames hold only samples since the reset (the first frame's
    // earlier half is silence, filled in), and the direct head reaches back before the first
    // sample only into the end of the ring's first copy, written when the clock first gets
    // there: that end is silence until then.
    for (auto& h : history)
        std::fill (h.data() + ringSize - directTaps, h.data() + ringSize, 0.0f);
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
    if (numSamples == 1) // a host calling for every sample: one piece, never across a tick
        return processPiece (input, output, numSamples);
    for (int done = 0; done < numSamples;)
    {
        const auto n = std::min (numSamples - done, tick - static_cast<int> (clock % tick));
        const std::array<const float*, numChannels> in { input[0] + done, input[1] + done };
        const std::array<float*, numChannels> out { output[0] + done, output[1] + done };
        processPiece (in.data(), out.data(), n);
        done += n;
    }
}

// n samples that do not cross a tick. What is done per piece, not per sample or channel, is
// what a host's one-sample calls pay for each sample; for them the piece's loops are built
// with the length fixed at one (and no library calls).
void PartitionedConvolution::processPiece (const float* const* input, float* const* output, int n) noexcept
{
    if (n == 1)
        processFixedPiece<1> (input, output, n);
    else
        processFixedPiece<0> (input, output, n);
}

template <int fixedLength>
[[gnu::always_inline]] inline void PartitionedConvolution::processFixedPiece (const float* const* input, float* const* output,
                                                                             int variableLength) noexcept
{
    const auto n = fixedLength > 0 ? fixedLength : variableLength;
    const auto at = static_cast<int> (clock & (ringSize - 1)); // the ring's size is a power of two
    for (int c = 0; c < numChannels; ++c)
    {
        auto* ring = history[static_cast<size_t> (c)].data();
        if constexpr (fixedLength == 1)
        {
            ring[at] = ring[at + ringSize] = input[c][0];
        }
        else
        {
            std::memcpy (ring + at, input[c], static_cast<size_t> (n) * sizeof (float));
            std::memcpy (ring + at + ringSize, input[c], static_cast<size_t> (n) * sizeof (float));
        }
    }

    // Where each stage's output for these samples lies (the same place in every channel's
    // output). A stage's block is a power of two, so its job and the place in it are a shift
    // and a mask (before the stage's offset they are negative: a job not yet run, whose cleared
    // output plays).
    auto partOf = [this] (Stage& stage) {
        const auto since = clock - stage.shape.offset;
        const auto job = since >> __builtin_ctz (static_cast<unsigned> (stage.shape.block));
        return stage.output (job, 0) + (since & (stage.shape.block - 1));
    };

    for (int c = 0; c < numChannels; ++c)
        std::fill (output[c], output[c] + n, 0.0f);
    if constexpr (fixedLength == 1)
    {
        const float* heads[] { head[0], head[1] };
        const float* newest[] { history[0].data() + at + ringSize, history[1].data() + at + ringSize };
        kernels.directFirOneSample (heads, taps, newest, output);

        // Each stage's sample, both channels in one pass over the stages.
        for (auto& stage : stages)
        {
            const auto* part = partOf (stage);
            output[0][0] += part[0];
            output[1][0] += part[stage.shape.block];
        }
    }
    else
    {
        std::array<const float*, ConvolutionResponse::maxParts> parts {};
        for (size_t s = 0; s < stages.size(); ++s)
            parts[s] = partOf (stages[s]);

        for (int c = 0; c < numChannels; ++c)
            kernels.directFir (head[static_cast<size_t> (c)], taps, history[static_cast<size_t> (c)].data() + at + ringSize, output[c], n);

        for (int c = 0; c < numChannels; ++c)
        {
            auto* out = output[c];

            for (size_t s = 0; s < stages.size(); ++s)
            {
                const auto* part = parts[s] + c * stages[s].shape.block;
                for (int i = 0; i < n; ++i)
                    out[i] += part[i];
            }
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
        const auto* h = stage.response->spectrum (c, p);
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
