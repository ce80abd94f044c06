#pragma once

#include <juce_dsp/juce_dsp.h>

#include <algorithm>

// The framework's zero-latency convolution transforms a whole block of the size it was
// prepared for on every call, however few samples the call brings: prepared for a host's
// 4096-sample maximum, a 64-sample call paid for two 8192-point transforms per channel, and
// even at 512 a host running 16-sample buffers paid for 1024-point ones. Our convolutions are
// prepared for calls of at most `maxCall` samples and fed in pieces of that size: a 512-sample
// block then costs about 6 % more instructions, while 16- to 64-sample buffers cost half of
// what they did or less.
namespace ConvolutionCalls
{
inline constexpr int maxCall = 64;

// The block size our convolutions are prepared for when the host's largest block is given.
inline int preparedBlock (int maximumBlockSize) noexcept { return std::clamp (maximumBlockSize, 1, maxCall); }

inline juce::dsp::ProcessSpec setupFor (double sampleRate, int maximumBlockSize) noexcept
{
    return { sampleRate, static_cast<juce::uint32> (preparedBlock (maximumBlockSize)), 2 };
}

// Calls process (input piece, output piece) for consecutive pieces of at most maxCall samples.
template <typename Process>
void inPieces (const juce::dsp::AudioBlock<const float>& input, juce::dsp::AudioBlock<float>& output, Process&& process)
{
    const auto total = std::min (input.getNumSamples(), output.getNumSamples());
    for (size_t start = 0; start < total; start += static_cast<size_t> (maxCall))
    {
        const auto count = std::min (total - start, static_cast<size_t> (maxCall));
        auto outputPiece = output.getSubBlock (start, count);
        process (input.getSubBlock (start, count), outputPiece);
    }
}
} // namespace ConvolutionCalls
