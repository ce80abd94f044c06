// Nimbus: how long the builder thread takes per response, and what playing one costs the
// audio thread (48 kHz stereo, 512-sample blocks).

#include "BenchCounters.h"
#include "dsp/PartitionedConvolution.h"
#include "reverb/ResponseAtRate.h"
#include "reverb/VelvetCharacter.h"

#include <benchmark/benchmark.h>
#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <chrono>
#include <random>
#include <vector>

namespace
{
constexpr double rate = 48000.0;
constexpr int block = 512;
constexpr float damping = 6500.0f;

void BM_VelvetBuild (benchmark::State& state)
{
    const VelvetCharacter velvet;
    const auto sizeClass = static_cast<int> (state.range (0));
    const auto size = static_cast<float> (state.range (1));

    for (auto _ : state)
    {
        auto response = velvet.build (sizeClass, size, damping);
        benchmark::DoNotOptimize (response.getReadPointer (0));
    }
}
BENCHMARK (BM_VelvetBuild)
    ->ArgsProduct ({ { 0, 1, 2 }, { 0, 1 } })
    ->ArgNames ({ "class", "size" })
    ->Unit (benchmark::kMillisecond);

// What the builder thread does per response before the audio thread can take it: the
// synthesis, the response at the processing rate (resampled away from 48 kHz) and its
// convolution (memory and the partitions' spectra).
void BM_VelvetBuildForPlayback (benchmark::State& state)
{
    const VelvetCharacter velvet;
    const auto playbackRate = static_cast<double> (state.range (0));
    for (auto _ : state)
    {
        const auto atRate = responseAtRate (velvet.build (2, 1.0f, damping), VelvetCharacter::responseRate, playbackRate);
        PartitionedConvolution convolution (atRate.getArrayOfReadPointers(), atRate.getNumChannels(), atRate.getNumSamples());
        benchmark::DoNotOptimize (convolution.responseLength());
    }
}
BENCHMARK (BM_VelvetBuildForPlayback)->ArgName ("hallSize1AtRate")->Arg (44100)->Arg (48000)->Arg (96000)->Unit (benchmark::kMillisecond);

void BM_VelvetProcess_HallSize1 (benchmark::State& state)
{
    VelvetCharacter velvet;
    velvet.publishRequest (2, 1.0f, damping);
    velvet.prepare (rate, block);
    velvet.setLowCut (90.0f);
    velvet.reset();

    std::mt19937 generator { 7 };
    std::uniform_real_distribution<float> noise { -0.5f, 0.5f };
    std::vector<float> source (2 * block);

    for (auto& s : source)
        s = noise (generator);

    std::vector<float> left (block), right (block);

    for (auto _ : state)
    {
        std::copy (source.begin(), source.begin() + block, left.begin());
        std::copy (source.begin() + block, source.end(), right.begin());
        velvet.process (left.data(), right.data(), block);
        benchmark::DoNotOptimize (left.data());
        benchmark::DoNotOptimize (right.data());
    }

    reportAudioRate (state, block, rate);
}
BENCHMARK (BM_VelvetProcess_HallSize1);

// The Hall response at size 100 % through juce::dsp::Convolution with non-uniform heads of
// several sizes: how the head size trades the cost of the head (partitions of the host
// block) against that of the tail (partitions of the head size). None adds latency.
void BM_NimbusConvolutionHead (benchmark::State& state)
{
    const auto head = static_cast<int> (state.range (0));
    const VelvetCharacter velvet;
    juce::dsp::Convolution convolution { juce::dsp::Convolution::NonUniform { head } };
    convolution.loadImpulseResponse (velvet.build (2, 1.0f, damping), VelvetCharacter::responseRate, juce::dsp::Convolution::Stereo::yes,
                                     juce::dsp::Convolution::Trim::no, juce::dsp::Convolution::Normalise::no);
    convolution.prepare ({ rate, static_cast<juce::uint32> (block), 2 });

    std::mt19937 generator { 7 };
    std::uniform_real_distribution<float> noise { -0.5f, 0.5f };
    juce::AudioBuffer<float> in (2, block), out (2, block);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < block; ++i)
            in.setSample (ch, i, noise (generator));

    // The tail runs once per head-size worth of input, so some blocks cost more than others:
    // the 99th percentile block says what the audio thread must be able to absorb.
    std::vector<double> blockSeconds;
    blockSeconds.reserve (1 << 16);
    for (auto _ : state)
    {
        const auto started = std::chrono::steady_clock::now();
        juce::dsp::AudioBlock<float> input (in), output (out);
        convolution.process (juce::dsp::ProcessContextNonReplacing<float> (input, output));
        benchmark::DoNotOptimize (out.getReadPointer (0));
        if (blockSeconds.size() < blockSeconds.capacity())
            blockSeconds.push_back (std::chrono::duration<double> (std::chrono::steady_clock::now() - started).count());
    }
    if (convolution.getLatency() != 0)
        state.SkipWithError ("the convolution adds latency");
    reportAudioRate (state, block, rate);
    if (! blockSeconds.empty())
    {
        std::sort (blockSeconds.begin(), blockSeconds.end());
        state.counters["p99_block_us"] = blockSeconds[blockSeconds.size() * 99 / 100] * 1.0e6;
    }
}
BENCHMARK (BM_NimbusConvolutionHead)->ArgName ("head")->RangeMultiplier (2)->Range (256, 16384);

// What Nimbus plays the response with: our partitioned convolution (partitions of 64 to
// 4096 samples, the long ones' work spread over the blocks between them). Reports the
// 99th percentile block like the framework's convolution above.
void BM_NimbusConvolutionPartitioned (benchmark::State& state)
{
    const VelvetCharacter velvet;
    const auto response = velvet.build (2, 1.0f, damping);
    PartitionedConvolution convolution (response.getArrayOfReadPointers(), 2, response.getNumSamples());

    std::mt19937 generator { 7 };
    std::uniform_real_distribution<float> noise { -0.5f, 0.5f };
    juce::AudioBuffer<float> in (2, block), out (2, block);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < block; ++i)
            in.setSample (ch, i, noise (generator));

    std::vector<double> blockSeconds;
    blockSeconds.reserve (1 << 16);
    for (auto _ : state)
    {
        const auto started = std::chrono::steady_clock::now();
        convolution.process (in.getArrayOfReadPointers(), out.getArrayOfWritePointers(), block);
        benchmark::DoNotOptimize (out.getReadPointer (0));
        if (blockSeconds.size() < blockSeconds.capacity())
            blockSeconds.push_back (std::chrono::duration<double> (std::chrono::steady_clock::now() - started).count());
    }
    reportAudioRate (state, block, rate);
    if (! blockSeconds.empty())
    {
        std::sort (blockSeconds.begin(), blockSeconds.end());
        state.counters["p99_block_us"] = blockSeconds[blockSeconds.size() * 99 / 100] * 1.0e6;
    }
}
BENCHMARK (BM_NimbusConvolutionPartitioned);
} // namespace
