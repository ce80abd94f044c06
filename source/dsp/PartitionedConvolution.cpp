#include "dsp/PartitionedConvolution.h"

#include <algorithm>
#include <cstring>

namespace
{
// Each tick does the part of a spread job its share of the job's weight asks for. Measured,
// a transform takes about as long as twelve partitions' products over the same bins (an
// 8192-point one 12.5 µs, the products of one partition about 1 µs): so weighed, a tick that
// runs a transform (or a quarter of one) runs few products or none, and the next ticks catch up.
constexpr int transformWeight = 12; // in products of one partition, all bins

// The products run over eights of bins, three at a time where they can (as the AVX2 kernel
// takes them: a block of 64, 256 or 1024 samples has 2^k + 1 eights of bins, k odd, a
// multiple of three; of 8192 samples' 1025 eights, the kernel takes the last ones singly).
constexpr int binsPerEight = 8;
constexpr int eightsTogether = 3;

// Floats per channel that a stage's transforms in quarters keep between their steps (whole
// cache lines, as FFTW's plans expect).
int keptStride (const ConvolutionResponse::Part& part) noexcept
{
    return part.quarters != nullptr ? (QuarteredRealFft::keptFloats (2 * part.shape.block) + 15) / 16 * 16 : 0;
}

static_assert (PartitionedConvolution::numChannels == 2 && ConvolutionResponse::maxParts <= ConvolutionKernels::maxParts,
               "a piece's kernel takes two channels and every stage's part");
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

    int stepsFloats = 0;
    for (const auto& part : response->parts())
    {
        Stage stage;
        stage.shape = part.shape;
        stage.fft = part.fft;
        stage.quarters = part.quarters;
        stage.transformSteps = part.quarters != nullptr ? QuarteredRealFft::steps : 1;
        stage.response = &part;
        stage.stride = part.stride;
        stage.bins = stage.shape.block + 1;
        stage.eights = (stage.bins + binsPerEight - 1) / binsPerEight;
        // Input spectra are written before they are read (only those of blocks since the reset
        // are), a job's sums by its products and the transforms' first blocks by the inverse
        // transform, so none is cleared: a long response's pages are touched only as it plays.
        stage.inputs = AlignedFloats (part.spectra.size(), AlignedFloats::Contents::unset);
        stage.sums = AlignedFloats (static_cast<size_t> (numChannels * 2 * stage.stride), AlignedFloats::Contents::unset);
        stage.outputs = AlignedFloats (static_cast<size_t> (2 * numChannels * 2 * stage.shape.block), AlignedFloats::Contents::unset);
        stage.inputsOfJob.resize (static_cast<size_t> (numChannels * stage.shape.partitions));
        stage.paired = stage.quarters != nullptr && stage.shape.partitions > 1;
        if (stage.paired)
            stage.nexts = AlignedFloats (static_cast<size_t> (numChannels * 2 * stage.stride), AlignedFloats::Contents::unset);
        if (stage.transformSteps > 1)
        {
            stage.kept = AlignedFloats (static_cast<size_t> (numChannels * keptStride (part)), AlignedFloats::Contents::unset);
            stepsFloats = std::max (stepsFloats, QuarteredRealFft::scratchFloats (2 * stage.shape.block));
        }
        stages.push_back (std::move (stage));
    }

    // Transform scratch, written before every read.
    const auto largest = response->largestPartition();
    frameScratch = AlignedFloats (static_cast<size_t> (2 * largest), AlignedFloats::Contents::unset);
    spectrumScratch = AlignedFloats (static_cast<size_t> (2 * largest + 2), AlignedFloats::Contents::unset);
    stepsScratch = AlignedFloats (static_cast<size_t> (stepsFloats), AlignedFloats::Contents::unset);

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

float* PartitionedConvolution::Stage::spectrum (int channel, long long partition) noexcept
{
    return inputs.data() + (static_cast<size_t> (channel) * static_cast<size_t> (shape.partitions) + static_cast<size_t> (partition)) * 2
                               * static_cast<size_t> (stride);
}

float* PartitionedConvolution::Stage::sum (int channel) noexcept { return sums.data() + static_cast<size_t> (channel * 2 * stride); }

float* PartitionedConvolution::Stage::next (int channel) noexcept { return nexts.data() + static_cast<size_t> (channel * 2 * stride); }

float* PartitionedConvolution::Stage::transformed (long long jobIndex, int channel) noexcept
{
    return outputs.data() + static_cast<size_t> (((jobIndex & 1) * numChannels + channel) * 2 * shape.block);
}

const float* PartitionedConvolution::Stage::played (long long jobIndex) const noexcept
{
    return outputs.data() + static_cast<size_t> ((jobIndex & 1) * numChannels * 2 * shape.block + shape.block);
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
        // Until the first jobs are done, their played halves are heard: silence.
        for (int j = 0; j < 2; ++j)
            for (int c = 0; c < numChannels; ++c)
                std::fill_n (stage.transformed (j, c) + stage.shape.block, stage.shape.block, 0.0f);
        stage.job = -1;
        stage.step = 0;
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

// Where a stage's output for the clock's sample lies (channel 0's; channel 1's is the stage's
// playedStep further). A stage's block is a power of two, so its job and the place in it are a
// shift and a mask (before the stage's offset they are negative: a job not yet run, whose
// cleared output plays).
[[gnu::always_inline]] inline const float* PartitionedConvolution::playedNow (const Stage& stage) const noexcept
{
    const auto since = clock - stage.shape.offset;
    const auto job = since >> __builtin_ctz (static_cast<unsigned> (stage.shape.block));
    return stage.played (job) + (since & (stage.shape.block - 1));
}

template <int fixedLength>
[[gnu::always_inline]] inline void PartitionedConvolution::processFixedPiece (const float* const* input, float* const* output,
                                                                             int variableLength) noexcept
{
    const auto n = fixedLength > 0 ? fixedLength : variableLength;
    const auto at = static_cast<int> (clock & (ringSize - 1)); // the ring's size is a power of two
    if constexpr (fixedLength == 1)
    {
        for (int c = 0; c < numChannels; ++c)
        {
            auto* ring = history[static_cast<size_t> (c)].data();
            ring[at] = ring[at + ringSize] = input[c][0];
        }
        output[0][0] = 0.0f;
        output[1][0] = 0.0f;
        const float* heads[] { head[0], head[1] };
        const float* newest[] { history[0].data() + at + ringSize, history[1].data() + at + ringSize };
        kernels.directFirOneSample (heads, taps, newest, output);

        // Each stage's sample, both channels in one pass over the stages.
        for (const auto& stage : stages)
        {
            const auto* part = playedNow (stage);
            output[0][0] += part[0];
            output[1][0] += part[stage.playedStep()];
        }
    }
    else
    {
        ConvolutionKernels::Piece piece;
        for (int c = 0; c < numChannels; ++c)
        {
            const auto ch = static_cast<size_t> (c);
            piece.input[ch] = input[c];
            piece.output[ch] = output[c];
            piece.ring[ch] = history[ch].data() + at;
            piece.taps[ch] = head[ch];
        }
        piece.ringSize = ringSize;
        piece.numTaps = taps;
        piece.numParts = static_cast<int> (stages.size());
        for (size_t s = 0; s < stages.size(); ++s)
        {
            const auto* part = playedNow (stages[s]);
            piece.parts[0][s] = part;
            piece.parts[1][s] = part + stages[s].playedStep();
        }
        piece.n = n;
        kernels.processPiece (piece);
    }

    clock += n;
    if ((clock & (tick - 1)) == 0)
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
            runSpreadWork (stage, (stage.weight * stage.ticksIntoJob + ticksPerJob - 1) / ticksPerJob);
        }
        if ((clock & (block - 1)) == 0)
        {
            startJob (stage, clock / block - 1);
            if (! stage.shape.spread)
                runWholeJob (stage);
        }
    }
}

// Job j of a stage: the input block j (with block j − 1 before it) into the frequency domain,
// the products with every partition, summed, and back: samples j·B + offset onwards.
void PartitionedConvolution::startJob (Stage& stage, long long job) noexcept
{
    if (stage.job >= 0) // a job not finished in its block: finish it now (cannot happen with whole ticks)
        runSpreadWork (stage, stage.weight);
    const auto partitions = stage.shape.partitions;
    // Blocks before the reset were silence: their partitions add nothing (and their stored
    // spectra are stale).
    stage.partitionsUsed = static_cast<int> (std::min<long long> (partitions, job + 1));
    const auto channelStep = stage.spectrum (1, 0) - stage.spectrum (0, 0);
    auto slot = static_cast<int> (job % partitions); // the block p before the job's is in slot (job − p) mod partitions
    for (size_t p = 0; p < static_cast<size_t> (stage.partitionsUsed); ++p)
    {
        auto* input = stage.spectrum (0, slot);
        stage.inputsOfJob[p] = input;
        stage.inputsOfJob[static_cast<size_t> (partitions) + p] = input + channelStep;
        slot = slot > 0 ? slot - 1 : partitions - 1;
    }
    stage.job = job;
    stage.step = 0;
    // A paired pass also sums the next job's partitions after its first, as many as that job
    // will use.
    stage.nextPartitions = std::min (stage.partitionsUsed, partitions - 1);
    const auto lower = pairedHalfStart (stage);
    const auto productWeight = lower * productWeightAt (stage, 0) + (stage.eights - lower) * productWeightAt (stage, stage.eights - 1);
    stage.weight = 2 * numChannels * transformWeight * stage.eights + numChannels * productWeight;
    stage.weightDone = 0;
    stage.ticksIntoJob = 0;
}

void PartitionedConvolution::runWholeJob (Stage& stage) noexcept
{
    const auto transformSteps = numChannels * stage.transformSteps;
    for (int step = 0; step < transformSteps; ++step)
        forward (stage, step);
    for (int c = 0; c < numChannels; ++c)
    {
        multiply (stage, c, 0, pairedHalfStart (stage));
        if (pairedHalfStart (stage) < stage.eights)
            multiply (stage, c, pairedHalfStart (stage), stage.eights);
    }
    for (int step = 0; step < transformSteps; ++step)
        inverse (stage, step);
    stage.job = -1;
}

// Paired stages split their bins in two halves, and each job makes the paired pass over one of
// them (the lower half in even jobs, the upper in odd ones) and over the other multiplies its
// first partition and adds the rest that the job before summed: every job reads half of the
// spectra, and no job's block carries two jobs' products.
int PartitionedConvolution::pairedHalfStart (const Stage& stage) noexcept { return stage.paired ? stage.eights / 2 : stage.eights; }

bool PartitionedConvolution::pairedPassAt (const Stage& stage, int eight) noexcept
{
    return stage.paired && (stage.job + (eight >= pairedHalfStart (stage) ? 1 : 0)) % 2 == 0;
}

// The weight of one eight of bins of one channel's products, in products of one partition.
int PartitionedConvolution::productWeightAt (const Stage& stage, int eight) noexcept
{
    if (! stage.paired)
        return stage.partitionsUsed;
    if (pairedPassAt (stage, eight))
        return stage.partitionsUsed + stage.nextPartitions;
    return stage.partitionsUsed > 1 ? 2 : 1;
}

// A transform's weight, shared between its steps.
int PartitionedConvolution::transformStepWeight (const Stage& stage, int step) noexcept
{
    const auto whole = transformWeight * stage.eights;
    const auto steps = stage.transformSteps, part = step % steps;
    return whole * (part + 1) / steps - whole * part / steps;
}

// Runs the job's next steps until `dueWeight` of its work is done (all of it for the whole
// weight). The products go an eight of bins at a time, so the work is spread evenly.
void PartitionedConvolution::runSpreadWork (Stage& stage, int dueWeight) noexcept
{
    const auto eights = stage.eights;
    const auto transformSteps = numChannels * stage.transformSteps;
    const auto productSteps = numChannels * eights;
    while (stage.job >= 0 && stage.weightDone < dueWeight)
    {
        const auto step = stage.step;
        if (step < transformSteps)
        {
            forward (stage, step);
            stage.weightDone += transformStepWeight (stage, step);
            ++stage.step;
        }
        else if (step < transformSteps + productSteps)
        {
            // As many eights of one channel as the due weight asks for, in whole threes, within
            // one half of a paired stage's bins.
            const auto c = (step - transformSteps) / eights;
            const auto from = (step - transformSteps) % eights;
            const auto end = from < pairedHalfStart (stage) ? pairedHalfStart (stage) : eights;
            const auto weight = productWeightAt (stage, from);
            const auto wanted = (dueWeight - stage.weightDone + weight - 1) / weight;
            const auto count = std::min (end - from, (wanted + eightsTogether - 1) / eightsTogether * eightsTogether);
            multiply (stage, c, from, from + count);
            stage.weightDone += count * weight;
            stage.step += count;
        }
        else
        {
            inverse (stage, step - transformSteps - productSteps);
            stage.weightDone += transformStepWeight (stage, step - transformSteps - productSteps);
            if (++stage.step == 2 * transformSteps + productSteps)
                stage.job = -1;
        }
    }
}

// The frame job j transforms: input blocks j − 1 and j, contiguous.
float* PartitionedConvolution::frameOf (const Stage& stage, int c) noexcept
{
    const auto block = stage.shape.block;
    const auto start = stage.job * block - block; // the frame's first sample, in clock time
    // The ring holds every window in one piece (it is written twice), at a whole number
    // of blocks from its aligned start, and the forward transform leaves its input alone:
    // it reads the window where it is.
    auto* ring = history[static_cast<size_t> (c)].data();
    if (start >= 0)
        return ring + start % ringSize;
    // The first block: nothing before the reset.
    auto* frame = frameScratch.data();
    std::fill (frame, frame + block, 0.0f);
    std::memcpy (frame + block, ring, static_cast<size_t> (block) * sizeof (float));
    return frame;
}

void PartitionedConvolution::forward (Stage& stage, int transformStep) noexcept
{
    const auto c = transformStep / stage.transformSteps;
    auto* re = stage.spectrum (c, stage.job % stage.shape.partitions);
    auto* frame = frameOf (stage, c);
    if (stage.transformSteps == 1)
    {
        stage.fft->forward (frame, spectrumScratch.data());
        kernels.splitBins (spectrumScratch.data(), re, re + stage.stride, stage.bins);
        return;
    }
    stage.quarters->forward (transformStep % stage.transformSteps, frame, stage.kept.data() + c * keptStride (*stage.response), re,
                             re + stage.stride, stage.eights * binsPerEight, stepsScratch.data());
}

void PartitionedConvolution::multiply (Stage& stage, int c, int fromEight, int toEight) noexcept
{
    const auto stride = static_cast<std::ptrdiff_t> (stage.stride);
    const auto* inputs = stage.inputsOfJob.data() + c * stage.shape.partitions;
    const auto* spectra = stage.response->spectrum (c, 0);
    const auto fromBin = fromEight * binsPerEight, toBin = toEight * binsPerEight;
    if (! stage.paired)
    {
        kernels.multiplyAccumulate (inputs, spectra, 2 * stride, stage.partitionsUsed, stage.stride, fromBin, toBin, stage.sum (c));
        return;
    }
    // [fromEight, toEight) lies in one half of the bins (runSpreadWork's and runWholeJob's slices).
    if (pairedPassAt (stage, fromEight))
    {
        kernels.multiplyAccumulatePair (inputs, spectra, 2 * stride, stage.partitionsUsed, stage.nextPartitions, stage.stride, fromBin, toBin,
                                        stage.sum (c), stage.next (c));
        return;
    }
    kernels.multiplyAccumulate (inputs, spectra, 2 * stride, 1, stage.stride, fromBin, toBin, stage.sum (c));
    if (stage.partitionsUsed == 1) // the first job since the reset: no job before it summed a rest
        return;
    auto* sum = stage.sum (c) + 2 * fromBin;
    const auto* rest = stage.next (c) + 2 * fromBin;
    for (int i = 0; i < 2 * (toBin - fromBin); ++i)
        sum[i] += rest[i];
}

// Straight into the output: its second block is the job's result (the first is the
// circular convolution's wrapped part, never played, and not computed by transforms in quarters).
void PartitionedConvolution::inverse (Stage& stage, int transformStep) noexcept
{
    const auto c = transformStep / stage.transformSteps;
    auto* output = stage.transformed (stage.job, c);
    if (stage.transformSteps == 1)
        stage.fft->inverse (stage.sum (c), output);
    else
        stage.quarters->inverseOfSecondHalf (transformStep % stage.transformSteps, stage.sum (c), output + stage.shape.block,
                                             stage.kept.data() + c * keptStride (*stage.response), stepsScratch.data());
}
