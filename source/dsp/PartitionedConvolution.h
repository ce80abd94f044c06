#pragma once

#include "dsp/AlignedFloats.h"
#include "dsp/ConvolutionKernels.h"
#include "dsp/ConvolutionResponse.h"

#include <array>
#include <memory>
#include <vector>

// Stereo convolution with a response of any length, without latency, at an even cost from
// call to call. The response's first 64 samples are convolved sample by sample; the rest is
// cut into partitions that grow with their distance from the start (64, 256, 1024 and 4096
// samples), each size played by uniform partitioned convolution in the frequency domain.
// A partition of B samples that starts at least 2B samples into the response has a whole
// block of B samples before its result is heard: its transforms and products are spread over
// that block, a slice every 64 samples, so no call carries a long partition's work alone.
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
        const ConvolutionResponse::Part* response = nullptr;
        int stride = 0; // floats per half of a stored spectrum (bins, rounded up to 16)
        int units = 0;  // work of one job: 2 forward transforms, a product per channel and partition, 2 inverse transforms
        int weight = 0; // of all its units
        AlignedFloats inputs, sums, outputs;
        long long job = -1; // the job in progress (index of its input block), −1: none
        int unitsDone = 0;
        int weightDone = 0;
        int ticksIntoJob = 0;

        float* spectrum (AlignedFloats& store, int channel, long long partition) noexcept;
        float* output (long long jobIndex, int channel) noexcept;
    };

    void processPiece (const float* const* input, float* const* output, int n) noexcept;
    template <int fixedLength> // 1, or 0 for any length
    void processFixedPiece (const float* const* input, float* const* output, int variableLength) noexcept;
    void onTick() noexcept;
    void startJob (Stage& stage, long long job) noexcept;
    void runUnits (Stage& stage, int dueWeight) noexcept;
    void runUnit (Stage& stage, int unit) noexcept;

    std::shared_ptr<const ConvolutionResponse> response;
    int length = 0;
    int taps = 0; // of the direct head
    std::array<const float*, numChannels> head {};  // direct taps, per channel
    std::array<AlignedFloats, numChannels> history; // input, written twice so any window is contiguous
    int ringSize = 0;
    std::vector<Stage> stages;
    AlignedFloats frameScratch, spectrumScratch; // transform scratch, for the largest block
    long long clock = 0;       // samples since reset
    const ConvolutionKernels::Set& kernels = ConvolutionKernels::best();
};
