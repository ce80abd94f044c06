// Nimbus: how long the builder thread takes per response, and what playing one costs the
// audio thread (48 kHz stereo, 512-sample blocks).

#include "BenchCounters.h"
#include "reverb/VelvetCharacter.h"

#include <benchmark/benchmark.h>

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

    for (auto _ : state)
    {
        juce::dsp::AudioBlock<float> input (in), output (out);
        convolution.process (juce::dsp::ProcessContextNonReplacing<float> (input, output));
        benchmark::DoNotOptimize (out.getReadPointer (0));
    }
    if (convolution.getLatency() != 0)
        state.SkipWithError ("the convolution adds latency");
    reportAudioRate (state, block, rate);
}
BENCHMARK (BM_NimbusConvolutionHead)->ArgName ("head")->RangeMultiplier (2)->Range (256, 16384);
} // namespace
