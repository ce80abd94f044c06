#pragma once

#include "dsp/AlignedFloats.h"
#include "dsp/ConvolutionKernels.h"
#include "dsp/ConvolutionResponse.h"

#include <array>
#include <memory>
#include <vector>

// Stereo convolution with a response of any length, without latency, at an even cost from
// call to call. The response's first 64 samples are convolved sample by sample; the rest is
// cut into partitions that grow with their distance from the start (64, 256, 1024 and 8192
// samples), each size played by uniform partitioned convolution in the frequency domain.
// A partition of B samples that starts at least 2B samples into the response has a whole
// block of B samples before its result is heard: its transforms and products are spread over
// that block, a slice every 64 samples, so no call carries a long partition's work alone; the
// 8192-sample partitions' transforms run in quarters (QuarteredRealFft) for the same reason.
//
// Everything is allocated in the constructor (outside the audio thread), which shares the
// transformed response with every other convolution of the same response (ConvolutionResponse);
// reset and process allocate nothing, lock nothing, and run in any call size.
class PartitionedConvolution
{
public:
    static constexpr int numChannels = ConvolutionResponse::numChannels;
    static constexpr int tick = ConvolutionResponse::tick; // the scheduling step: every 64 samples of the engine's clock
    static constexpr int directTaps = ConvolutionResponse::directTaps;
    static constexpr int largestBlock = ConvolutionResponse::largestBlock;

    // Output channel c plays response channel min (c, responseChannels − 1). An empty response
    // plays as a unit impulse (as the framework's convolution does).
    PartitionedConvolution (const float* const* response, int responseChannels, int length);
    explicit PartitionedConvolution (std::shared_ptr<const ConvolutionResponse> response);

    // Back to silence: nothing of the earlier input is heard afterwards.
    void reset() noexcept;

    // numSamples of both channels; input and output may be the same arrays.
    void process (const float* const* input, float* const* output, int numSamples) noexcept;

    int responseLength() const noexcept { return length; }

    // How the response is cut, for tests and benchmarks: partition size, where its part of the
    // response starts, how many partitions, and whether its work is spread.
    using Layout = ConvolutionResponse::Layout;
    std::vector<Layout> layout() const;

    // The transformed response this convolution plays (shared with others of the same response).
    const ConvolutionResponse& playedResponse() const noexcept { return *response; }

private:
    struct Stage
    {
        Layout shape {};
        const RealFft* fft = nullptr;
        const QuarteredRealFft* quarters = nullptr; // transforms in four steps each, when set
        int transformSteps = 1;                     // per channel and direction
        const ConvolutionResponse::Part* response = nullptr;
        int stride = 0;       // floats per half of a stored spectrum (bins, rounded up to 16)
        int bins = 0;         // of a transform of two blocks
        int eights = 0;       // eights of bins the products run over (the last one padded with zeros)
        AlignedFloats inputs; // input spectra, per channel and partition (real parts, then imaginary parts)
        AlignedFloats sums;   // per channel: the job's sum of products, interleaved, the inverse transform's input
        AlignedFloats outputs; // per job parity and channel: the inverse transform's two blocks, the second one played
        AlignedFloats kept;   // per channel, of a transform in quarters: what its steps hand on
        std::vector<const float*> inputsOfJob; // per channel and partition: the input spectrum the job multiplies
        long long job = -1;   // the job in progress (index of its input block), −1: none
        int partitionsUsed = 0; // of the job: only blocks since the reset count
        // Long stages run their jobs in pairs: a paired pass over the spectra also sums the next
        // job's products of every partition but its first (`nexts`, per channel), so each
        // spectrum comes from memory once for two jobs; the next job adds its first partition's.
        bool paired = false;
        int nextPartitions = 0; // how many of the next job's products a paired pass sums
        AlignedFloats nexts;
        // A spread job's work, in order: the forward transforms (channel 0, then 1, each in
        // `transformSteps`), the products of channel 0 and then 1 an eight of bins at a time, the
        // inverse transforms; `step` counts them.
        int step = 0;
        int weight = 0; // of the whole job, in products of one partition's eight of bins
        int weightDone = 0;
        int ticksIntoJob = 0;

        float* spectrum (int channel, long long partition) noexcept;
        float* sum (int channel) noexcept;
        float* next (int channel) noexcept;
        float* transformed (long long jobIndex, int channel) noexcept; // where the inverse transform writes
        const float* played (long long jobIndex) const noexcept;     // channel 0's; channel 1's is playedStep further
        int playedStep() const noexcept { return 2 * shape.block; }
    };

    void processPiece (const float* const* input, float* const* output, int n) noexcept;
    template <int fixedLength> // 1, or 0 for any length
    void processFixedPiece (const float* const* input, float* const* output, int variableLength) noexcept;
    const float* playedNow (const Stage& stage) const noexcept;
    void onTick() noexcept;
    void startJob (Stage& stage, long long job) noexcept;
    void runWholeJob (Stage& stage) noexcept;
    void runSpreadWork (Stage& stage, int dueWeight) noexcept;
    static int transformStepWeight (const Stage& stage, int step) noexcept;
    static int pairedHalfStart (const Stage& stage) noexcept;
    static bool pairedPassAt (const Stage& stage, int eight) noexcept;
    static int productWeightAt (const Stage& stage, int eight) noexcept;
    float* frameOf (const Stage& stage, int channel) noexcept;
    void forward (Stage& stage, int transformStep) noexcept;
    void multiply (Stage& stage, int channel, int fromEight, int toEight) noexcept;
    void inverse (Stage& stage, int transformStep) noexcept;

    std::shared_ptr<const ConvolutionResponse> response;
    int length = 0;
    int taps = 0; // of the direct head
    std::array<const float*, numChannels> head {};  // direct taps, per channel
    std::array<AlignedFloats, numChannels> history; // input, written twice so any window is contiguous
    int ringSize = 0;
    std::vector<Stage> stages;
    AlignedFloats frameScratch, spectrumScratch; // transform scratch, for the largest block
    AlignedFloats stepsScratch;                  // of the transforms in quarters
    long long clock = 0;       // samples since reset
    const ConvolutionKernels::Set& kernels = ConvolutionKernels::best();
};
