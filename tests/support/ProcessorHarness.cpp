/*
 * Hosts one NadrelProcessor for tests. The constructor sets the buses and prepares the processor,
 * and parameters are set through their normalised host path. runInCalls copies sample vectors
 * through one reused buffer in calls of given lengths; run is that with a single length.
 * settleReverb feeds silence until the processor reports its reverb settled.
 */
#include "support/ProcessorHarness.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <random>
#include <thread>

ProcessorHarness::ProcessorHarness (int mainCh, int sideCh, double rate, int block)
    : mainChannels (mainCh), sidechainChannels (sideCh), sampleRate (rate), blockSize (block)
{
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (juce::AudioChannelSet::canonicalChannelSet (mainCh));
    // The sidechain bus is always there as the second input, disabled when no sidechain channels
    // are asked for.
    layout.inputBuses.add (sideCh > 0 ? juce::AudioChannelSet::canonicalChannelSet (sideCh) : juce::AudioChannelSet::disabled());
    layout.outputBuses.add (juce::AudioChannelSet::canonicalChannelSet (mainCh));
    processor.setBusesLayout (layout);
    processor.setRateAndBufferSizeDetails (rate, block);
    // The layout is set before prepareToPlay, so the processor prepares for these channel counts.
    processor.prepareToPlay (rate, block);
}

void ProcessorHarness::set (const char* id, float plainValue)
{
    auto* p = processor.parameters.getParameter (id);
    // The plain value is mapped through the parameter's own range to 0..1 before the host call.
    p->setValueNotifyingHost (p->convertTo0to1 (plainValue));
}

void ProcessorHarness::setNormalised (const char* id, float value01)
{
    processor.parameters.getParameter (id)->setValueNotifyingHost (value01);
}

std::vector<std::vector<float>> ProcessorHarness::run (const std::vector<std::vector<float>>& main,
                                                       const std::vector<std::vector<float>>& sidechain, int block,
                                                       const std::function<void()>& afterBlock)
{
    // A block of zero or less means the harness's own block size.
    return runInCalls (main, sidechain, { block > 0 ? block : blockSize }, afterBlock);
}

std::vector<std::vector<float>> ProcessorHarness::runInCalls (const std::vector<std::vector<float>>& main,
                                                              const std::vector<std::vector<float>>& sidechain,
                                                              const std::vector<int>& callLengths, const std::function<void()>& afterBlock)
{
    const auto length = static_cast<int> (main.at (0).size());
    std::vector<std::vector<float>> out (static_cast<size_t> (mainChannels), std::vector<float> (static_cast<size_t> (length)));

    juce::AudioBuffer<float> io (mainChannels + sidechainChannels, *std::max_element (callLengths.begin(), callLengths.end()));
    juce::MidiBuffer midi;
    size_t call = 0;
    // Call lengths are used in turn and start over. With lengths {100, 7} and 250 samples, the
    // calls are 100, 7, 100, 7 and a last one of 36.
    for (int pos = 0, n = 0; pos < length; pos += n, call = (call + 1) % callLengths.size())
    {
        n = std::min (callLengths[call], length - pos);
        // Clearing first leaves silent any sidechain samples past the sidechain's end.
        io.clear();
        // Channels beyond those given repeat the last one, so a single mono vector feeds every
        // main channel.
        for (int ch = 0; ch < mainChannels; ++ch)
            io.copyFrom (ch, 0, main[static_cast<size_t> (std::min<int> (ch, static_cast<int> (main.size()) - 1))].data() + pos, n);
        for (int ch = 0; ch < sidechainChannels && ! sidechain.empty(); ++ch)
        {
            const auto& sc = sidechain[static_cast<size_t> (std::min<int> (ch, static_cast<int> (sidechain.size()) - 1))];
            for (int i = 0; i < n && pos + i < static_cast<int> (sc.size()); ++i)
                io.setSample (mainChannels + ch, i, sc[static_cast<size_t> (pos + i)]);
        }
        // The view covers only the call's n samples of the larger buffer. processBlock works in
        // place, so the output is read back from the same channels.
        juce::AudioBuffer<float> view (io.getArrayOfWritePointers(), io.getNumChannels(), n);
        processor.processBlock (view, midi);
        if (afterBlock)
            afterBlock();
        for (int ch = 0; ch < mainChannels; ++ch)
            std::copy (io.getReadPointer (ch), io.getReadPointer (ch) + n, out[static_cast<size_t> (ch)].begin() + pos);
    }
    return out;
}

bool ProcessorHarness::settleReverb()
{
    const std::vector<float> silence (static_cast<size_t> (blockSize), 0.0f);
    for (int i = 0; i < 20000 && ! processor.isReverbSettled(); ++i)
    {
        // One silent block on both buses per turn, since a blockSize-long signal makes a single
        // call.
        run ({ silence }, { silence });
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }
    return processor.isReverbSettled();
}

std::vector<float> sine (double hz, double rate, int length, float amplitude)
{
    std::vector<float> x (static_cast<size_t> (length));
    for (int i = 0; i < length; ++i)
        x[static_cast<size_t> (i)] = amplitude * static_cast<float> (std::sin (2.0 * juce::MathConstants<double>::pi * hz * i / rate));
    return x;
}

std::vector<float> noise (int length, float amplitude, unsigned seed)
{
    // A fixed seed gives the same sequence on every run with the same standard library.
    std::mt19937 gen (seed);
    std::uniform_real_distribution<float> dist (-1.0f, 1.0f);
    std::vector<float> x (static_cast<size_t> (length));
    for (auto& v : x)
        v = amplitude * dist (gen);
    return x;
}

float rmsDb (const std::vector<float>& x, int from, int to)
{
    if (to < 0)
        to = static_cast<int> (x.size());
    double sum = 0.0;
    for (int i = from; i < to; ++i)
        sum += static_cast<double> (x[static_cast<size_t> (i)]) * x[static_cast<size_t> (i)];
    // Dividing by at least one keeps an empty range finite, and silence reads as -300 dB. A
    // constant 0.5 gives a mean of 0.25, about -6 dB.
    const auto mean = sum / std::max (1, to - from);
    return mean > 0.0 ? static_cast<float> (10.0 * std::log10 (mean)) : -300.0f;
}
