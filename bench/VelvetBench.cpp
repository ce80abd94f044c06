// Nimbus: how long the builder thread takes per response, and what playing one costs the
// audio thread (48 kHz stereo, 512-sample blocks).

#include "BenchCounters.h"
#include "reverb/VelvetCharacter.h"

#include <benchmark/benchmark.h>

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
// synthesis, then the two parts at the processing rate (resampled away from 48 kHz).
void BM_VelvetBuildForPlayback (benchmark::State& state)
{
    const VelvetCharacter velvet;
    const auto playbackRate = static_cast<double> (state.range (0));
    for (auto _ : state)
    {
        auto parts = LongConvolution::makeParts (velvet.build (2, 1.0f, damping), VelvetCharacter::responseRate, playbackRate,
                                                 LongConvolution::splitFor (block));
        benchmark::DoNotOptimize (parts.late.getReadPointer (0));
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

// The other way to cheapen the tail: keep the 256-sample head for the response's first
// `split` samples and play the rest through a second convolution whose own latency (the
// split) is exactly where that part of the response starts. Same sound, two convolutions.
void BM_NimbusConvolutionSplit (benchmark::State& state)
{
    const auto split = static_cast<int> (state.range (0));
    const VelvetCharacter velvet;
    const auto response = velvet.build (2, 1.0f, damping);
    const auto tailLength = response.getNumSamples() - split;

    juce::AudioBuffer<float> early (2, split), late (2, tailLength);
    for (int ch = 0; ch < 2; ++ch)
    {
        early.copyFrom (ch, 0, response, ch, 0, split);
        late.copyFrom (ch, 0, response, ch, split, tailLength);
    }
    juce::dsp::Convolution head { juce::dsp::Convolution::NonUniform { 256 } };
    juce::dsp::Convolution tail { juce::dsp::Convolution::Latency { split } };
    head.loadImpulseResponse (std::move (early), VelvetCharacter::responseRate, juce::dsp::Convolution::Stereo::yes, juce::dsp::Convolution::Trim::no,
                              juce::dsp::Convolution::Normalise::no);
    tail.loadImpulseResponse (std::move (late), VelvetCharacter::responseRate, juce::dsp::Convolution::Stereo::yes, juce::dsp::Convolution::Trim::no,
                              juce::dsp::Convolution::Normalise::no);
    head.prepare ({ rate, static_cast<juce::uint32> (block), 2 });
    tail.prepare ({ rate, static_cast<juce::uint32> (block), 2 });
    if (tail.getLatency() != split)
        state.SkipWithError ("the tail's latency is not the split");

    std::mt19937 generator { 7 };
    std::uniform_real_distribution<float> noise { -0.5f, 0.5f };
    juce::AudioBuffer<float> in (2, block), out (2, block), tailOut (2, block);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < block; ++i)
            in.setSample (ch, i, noise (generator));

    for (auto _ : state)
    {
        juce::dsp::AudioBlock<float> input (in), output (out), tailOutput (tailOut);
        head.process (juce::dsp::ProcessContextNonReplacing<float> (input, output));
        tail.process (juce::dsp::ProcessContextNonReplacing<float> (input, tailOutput));
        output += tailOutput;
        benchmark::DoNotOptimize (out.getReadPointer (0));
    }
    reportAudioRate (state, block, rate);
}
BENCHMARK (BM_NimbusConvolutionSplit)->ArgName ("split")->Arg (2048)->Arg (4096)->Arg (8192);
} // namespace
