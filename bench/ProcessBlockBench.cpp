// Whole-processor benchmarks: one stereo instance at 48 kHz, 512-sample host blocks.
// Reported as ns per sample and times real time (the "x_real_time" counter).

#include "BenchCounters.h"
#include "engine/PluginProcessor.h"

#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <random>
#include <thread>

namespace
{
constexpr double rate = 48000.0;
constexpr int block = 512;

struct Instance
{
    explicit Instance (bool withSidechain)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (juce::AudioChannelSet::stereo());
        layout.inputBuses.add (withSidechain ? juce::AudioChannelSet::stereo() : juce::AudioChannelSet::disabled());
        layout.outputBuses.add (juce::AudioChannelSet::stereo());
        processor.setBusesLayout (layout);
        processor.prepareToPlay (rate, block);
        io.setSize (withSidechain ? 4 : 2, block);
    }

    void set (const char* id, float plain)
    {
        auto* p = processor.parameters.getParameter (id);
        p->setValueNotifyingHost (p->convertTo0to1 (plain));
    }

    // Music-like track and a voice-like sidechain (noise bursts).
    void fill (bool silent)
    {
        for (int ch = 0; ch < io.getNumChannels(); ++ch)
            for (int i = 0; i < block; ++i)
            {
                const auto t = static_cast<double> (sampleCounter + i) / rate;
                float v = 0.0f;
                if (! silent)
                    v = ch < 2 ? 0.3f * static_cast<float> (std::sin (2.0 * juce::MathConstants<double>::pi * 220.0 * t)) + 0.05f * dist (gen)
                               : 0.4f * dist (gen);
                io.setSample (ch, i, v);
            }
        sampleCounter += block;
    }

    // Full-band noise on every channel, track and sidechain alike.
    void fillNoise (float amplitude)
    {
        for (int ch = 0; ch < io.getNumChannels(); ++ch)
            for (int i = 0; i < block; ++i)
                io.setSample (ch, i, amplitude * dist (gen));
    }

    void process() { processor.processBlock (io, midi); }

    // Silent blocks until the reverb plays what the parameters ask for (Nimbus: its
    // response built and loaded).
    void settle()
    {
        for (int i = 0; i < 20000 && ! processor.isReverbSettled(); ++i)
        {
            io.clear();
            process();
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        }
    }

    NadrelProcessor processor;
    juce::AudioBuffer<float> io;
    juce::MidiBuffer midi;
    std::mt19937 gen { 3 };
    std::uniform_real_distribution<float> dist { -1.0f, 1.0f };
    juce::int64 sampleCounter = 0;
};

void report (benchmark::State& state)
{
    reportAudioRate (state, block, rate);
}

void BM_ProcessBlock_Sidechain (benchmark::State& state)
{
    Instance instance (true);
    instance.set ("carve", static_cast<float> (state.range (0)));
    for (auto _ : state)
    {
        state.PauseTiming();
        instance.fill (false);
        state.ResumeTiming();
        instance.processor.processBlock (instance.io, instance.midi);
        benchmark::DoNotOptimize (instance.io.getReadPointer (0));
    }
    report (state);
}
BENCHMARK (BM_ProcessBlock_Sidechain)->Arg (0)->Arg (100)->ArgName ("carve");

void BM_ProcessBlock_SilenceNoSidechain (benchmark::State& state)
{
    Instance instance (false);
    instance.fill (true);
    for (auto _ : state)
    {
        instance.processor.processBlock (instance.io, instance.midi);
        benchmark::DoNotOptimize (instance.io.getReadPointer (0));
    }
    report (state);
}
BENCHMARK (BM_ProcessBlock_SilenceNoSidechain);

// Denormals: some seconds after the last sound every filter state and reverb tail decays
// through the subnormal range, where arithmetic without flush-to-zero runs many times
// slower. These two run the same character on noise, and on ten seconds of silence after a
// loud quarter second; silence costing clearly more than noise would mean a denormal stall.
constexpr int tailBlocks = static_cast<int> (10.0 * rate) / block;
constexpr int burstBlocks = static_cast<int> (0.25 * rate) / block;

// The character with its reverb at full level, Nimbus with its response loaded.
std::unique_ptr<Instance> playingCharacter (int character)
{
    auto instance = std::make_unique<Instance> (true);
    instance->set ("reverbCharacter", static_cast<float> (character));
    instance->set ("reverbLevel", 0.0f);
    instance->settle();
    return instance;
}

void BM_ProcessBlock_Noise (benchmark::State& state)
{
    auto instance = playingCharacter (static_cast<int> (state.range (0)));
    for (auto _ : state)
    {
        state.PauseTiming();
        instance->fillNoise (0.5f);
        state.ResumeTiming();
        instance->process();
        benchmark::DoNotOptimize (instance->io.getReadPointer (0));
    }
    report (state);
}
BENCHMARK (BM_ProcessBlock_Noise)->DenseRange (0, 5)->ArgName ("character");

void BM_ProcessBlock_SilenceAfterBurst (benchmark::State& state)
{
    auto instance = playingCharacter (static_cast<int> (state.range (0)));
    for (auto _ : state)
    {
        state.PauseTiming();
        instance->processor.reset();
        for (int b = 0; b < burstBlocks; ++b)
        {
            instance->fillNoise (1.0f);
            instance->process();
        }
        state.ResumeTiming();

        for (int b = 0; b < tailBlocks; ++b)
        {
            instance->io.clear();
            instance->process();
            benchmark::DoNotOptimize (instance->io.getReadPointer (0));
        }
    }
    reportAudioRate (state, static_cast<double> (tailBlocks) * block, rate);
}
BENCHMARK (BM_ProcessBlock_SilenceAfterBurst)->DenseRange (0, 5)->ArgName ("character")->Unit (benchmark::kMillisecond);
} // namespace

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    benchmark::Initialize (&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
