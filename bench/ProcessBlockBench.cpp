// Whole-processor benchmarks: one stereo instance at 48 kHz, 256-sample host blocks.
// Reported as ns per sample and times real time (the "x_real_time" counter).
//
// ProcessBlock/<character>/<size class>: what a mix session pays for one instance at work:
// a voice on the sidechain, carve 100 %, reverb size 100 %, each character in each size class.

#include "BenchCounters.h"
#include "BenchMaterial.h"
#include "StartupProbe.h"
#include "engine/PluginProcessor.h"

#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace
{
using BenchSession::rate;
using BenchSession::block;
using BenchSession::materialBlocks;
using BenchSession::blocksPerSecond;

struct Instance
{
    explicit Instance (bool withSidechain)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (juce::AudioChannelSet::stereo());
        layout.inputBuses.add (withSidechain ? juce::AudioChannelSet::stereo() : juce::AudioChannelSet::disabled());
        layout.outputBuses.add (juce::AudioChannelSet::stereo());
        processor.setBusesLayout (layout);
        io.setSize (withSidechain ? 4 : 2, block);

        material = benchMaterial (block * materialBlocks, withSidechain);
    }

    void prepare (int maximumBlock = block) { processor.prepareToPlay (rate, maximumBlock); }

    void set (const char* id, float plain)
    {
        auto* p = processor.parameters.getParameter (id);
        p->setValueNotifyingHost (p->convertTo0to1 (plain));
    }

    // Two seconds in: the detector and the automatic threshold have found the voice.
    void warmUp()
    {
        for (int i = 0; i < 2 * blocksPerSecond; ++i)
            process (false);
    }

    void process (bool silent)
    {
        if (silent)
        {
            io.clear();
        }
        else
        {
            for (int ch = 0; ch < io.getNumChannels(); ++ch)
                io.copyFrom (ch, 0, material, ch, position, block);
            position = (position + block) % material.getNumSamples();
        }
        processor.processBlock (io, midi);
    }

    // Full-band noise on every channel, track and sidechain alike.
    void fillNoise (float amplitude)
    {
        for (int ch = 0; ch < io.getNumChannels(); ++ch)
            for (int i = 0; i < block; ++i)
                io.setSample (ch, i, amplitude * noise (noiseGen));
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
    juce::AudioBuffer<float> material;
    juce::AudioBuffer<float> io;
    juce::MidiBuffer midi;
    int position = 0;
    std::mt19937 noiseGen { 3 };
    std::uniform_real_distribution<float> noise { -1.0f, 1.0f };
};

// The timed loop of every case, kept out of line so bench/instructions.sh can count the
// instructions of the measured blocks alone (callgrind --toggle-collect), not the warm-up.
[[gnu::noinline]] void timedBlocks (benchmark::State& state, Instance& instance, bool silent)
{
    for (auto _ : state)
    {
        instance.process (silent);
        benchmark::DoNotOptimize (instance.io.getReadPointer (0));
    }
    reportAudioRate (state, block, rate);
}

// The default setting (Classic, Room, size 45 %) with the carve off or full.
void BM_ProcessBlock_Sidechain (benchmark::State& state)
{
    Instance instance (true);
    instance.prepare();
    instance.set ("carve", static_cast<float> (state.range (0)));
    instance.warmUp();
    timedBlocks (state, instance, false);
}
BENCHMARK (BM_ProcessBlock_Sidechain)->Arg (0)->Arg (100)->ArgName ("carve");

void BM_ProcessBlock_Character (benchmark::State& state, int character, int sizeClass)
{
    Instance instance (true);
    instance.set ("reverbCharacter", static_cast<float> (character));
    instance.set ("reverbType", static_cast<float> (sizeClass));
    instance.set ("reverbSize", 100.0f);
    instance.set ("carve", 100.0f);
    instance.prepare(); // builds the Nimbus response for this setting
    instance.warmUp();
    if (! instance.processor.isReverbSettled())
        state.SkipWithError ("the reverb is not the one asked for");
    if (instance.processor.duckPeak.load() <= 0.0f)
        state.SkipWithError ("the voice does not move the track");
    timedBlocks (state, instance, false);
}

const bool charactersRegistered = [] {
    const std::array<const char*, 6> characters { "Classic", "Cirrus", "Halo", "Cumulus", "Stratus", "Nimbus" };
    const std::array<const char*, 3> sizeClasses { "Room", "Chamber", "Hall" };
    for (int c = 0; c < static_cast<int> (characters.size()); ++c)
        for (int s = 0; s < static_cast<int> (sizeClasses.size()); ++s)
        {
            const auto name = std::string ("BM_ProcessBlock/") + characters[static_cast<size_t> (c)] + "/" + sizeClasses[static_cast<size_t> (s)];
            benchmark::RegisterBenchmark (name.c_str(), BM_ProcessBlock_Character, c, s);
        }
    return true;
}();

// Nothing on the input, no sidechain bus and the reverb rung out: the idle instance on a
// track that is not playing (measured after a second of it).
void BM_ProcessBlock_SilenceNoSidechain (benchmark::State& state)
{
    Instance instance (false);
    instance.prepare();
    for (int i = 0; i < blocksPerSecond; ++i)
        instance.process (true);
    timedBlocks (state, instance, true);
}
BENCHMARK (BM_ProcessBlock_SilenceNoSidechain);

// Hosts split their blocks at automation points, some run tiny buffers, and some prepare for
// a large block and then call with less: the same audio handed over in calls of `hostBlock`
// samples after a prepare for `prepared`, for the character given.
// The same audio in calls of `hostBlock` samples, `span` samples an iteration (named like the
// loop above so bench/instructions.sh counts these blocks alone as well).
[[gnu::noinline]] void timedBlocks (benchmark::State& state, Instance& instance, int hostBlock, int span)
{
    juce::AudioBuffer<float> audio (instance.io.getNumChannels(), span);
    int position = 0;
    for (auto _ : state)
    {
        if (position + span > instance.material.getNumSamples())
            position = 0;
        for (int ch = 0; ch < audio.getNumChannels(); ++ch)
            audio.copyFrom (ch, 0, instance.material, ch, position, span);
        position += span;
        for (int start = 0; start < span; start += hostBlock)
        {
            juce::AudioBuffer<float> part (audio.getArrayOfWritePointers(), audio.getNumChannels(), start, hostBlock);
            instance.processor.processBlock (part, instance.midi);
        }
        benchmark::DoNotOptimize (audio.getReadPointer (0));
    }
    reportAudioRate (state, span, rate);
}

void BM_ProcessBlock_SplitCalls (benchmark::State& state)
{
    const auto character = static_cast<int> (state.range (0));
    const auto hostBlock = static_cast<int> (state.range (1));
    const auto span = (std::max (block, hostBlock) + hostBlock - 1) / hostBlock * hostBlock; // samples per iteration, whole calls
    Instance instance (true);
    instance.set ("reverbCharacter", static_cast<float> (character));
    instance.prepare (static_cast<int> (state.range (2)));
    instance.settle();
    instance.warmUp();
    timedBlocks (state, instance, hostBlock, span);
}
BENCHMARK (BM_ProcessBlock_SplitCalls)
    ->ArgNames ({ "character", "hostBlock", "prepared" })
    ->ArgsProduct ({ { 0, 1, 2, 3, 4, 5 }, { 1, 16, 32, 64 }, { block } })
    ->ArgsProduct ({ { 0, 2, 5 }, { 64, 256, 4096 }, { 4096 } })
    ->ArgsProduct ({ { 0, 2 }, { 3 }, { block } });

// A host's callback has to finish within its buffer's time, so what counts at small buffers is
// the worst call, not the average: convolution partitions that are transformed all at once
// every so many samples show up here as spikes. One instance of the character given (Hall,
// size 100 %, carve 100 %) at the buffer given, ten seconds of audio, played five times from
// the same state (a host's reset, then the same audio): each call does the same work every
// time, so its shortest time of the five is what the call itself costs, without the moments
// a shared machine takes the core away (on this virtual machine one call in fifty or so is
// stretched to two to five times its length; with three passes a call was now and then stretched
// in all three). Reports the worst and the mean call in µs, the worst
// over the mean, the worst call as a share of the buffer's time, and the worst call as the
// wall clock saw it in any pass.
void BM_ProcessBlock_WorstCall (benchmark::State& state)
{
    constexpr int passes = 5;
    const auto hostBlock = static_cast<int> (state.range (1));
    Instance instance (true);
    instance.set ("reverbCharacter", static_cast<float> (state.range (0)));
    instance.set ("reverbType", 2.0f);
    instance.set ("reverbSize", 100.0f);
    instance.set ("carve", 100.0f);
    instance.prepare (hostBlock);
    instance.settle();
    const auto calls = static_cast<size_t> (10.0 * rate) / static_cast<size_t> (hostBlock);
    juce::AudioBuffer<float> audio (instance.io.getNumChannels(), hostBlock);
    std::vector<double> shortest (calls, 1.0e9);
    double worstWall = 0.0;
    for (auto _ : state)
    {
        for (int pass = 0; pass < passes; ++pass)
        {
            instance.processor.reset();
            instance.position = 0;
            instance.warmUp();
            int position = 0;
            for (size_t c = 0; c < calls; ++c)
            {
                if (position + hostBlock > instance.material.getNumSamples())
                    position = 0;
                for (int ch = 0; ch < audio.getNumChannels(); ++ch)
                    audio.copyFrom (ch, 0, instance.material, ch, position, hostBlock);
                position += hostBlock;
                const auto start = std::chrono::steady_clock::now();
                instance.processor.processBlock (audio, instance.midi);
                const auto seconds = std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
                shortest[c] = std::min (shortest[c], seconds);
                worstWall = std::max (worstWall, seconds);
            }
            benchmark::DoNotOptimize (audio.getReadPointer (0));
        }
    }
    const auto worst = *std::max_element (shortest.begin(), shortest.end());
    double total = 0.0;
    for (const auto t : shortest)
        total += t;
    const auto mean = total / static_cast<double> (calls);
    state.counters["worst_call_us"] = worst * 1.0e6;
    state.counters["mean_call_us"] = mean * 1.0e6;
    state.counters["worst_over_mean"] = worst / mean;
    state.counters["worst_share_of_buffer"] = worst / (hostBlock / rate);
    state.counters["worst_wall_us"] = worstWall * 1.0e6;
}
BENCHMARK (BM_ProcessBlock_WorstCall)
    ->ArgNames ({ "character", "hostBlock" })
    ->ArgsProduct ({ { 0, 1, 2, 3, 4, 5 }, { 64 } })
    ->ArgsProduct ({ { 5 }, { 256, 1024 } })
    ->Unit (benchmark::kMillisecond)
    ->Iterations (1);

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
    instance->prepare();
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
    reportAudioRate (state, block, rate);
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
    if (argc == 3 && std::string (argv[1]) == "--startup-probe")
        return StartupProbe::run (std::atoi (argv[2]));
    benchmark::Initialize (&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
