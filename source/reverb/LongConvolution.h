#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

// Plays a stereo response seconds long without latency. A single non-uniform convolution
// with a 256-sample head cuts everything after the head into 256-sample partitions, and a
// response of 250 000 samples then costs more than a core can give at 48 kHz (every block
// touches a thousand partitions). Here that convolution plays only the response's first
// `split` samples; the rest goes through a second convolution with uniform partitions of
// `split` samples, whose own latency of exactly `split` samples puts it where that part of the
// response starts. The sum is the convolution with the whole response.
//
// Threads: makeParts anywhere (it allocates); prepare while audio is stopped; load, reset
// and process on the audio thread.
class LongConvolution
{
public:
    static constexpr int headSize = 256;
    static constexpr int shortestSplit = 8192;

    // The split for a host's largest block: the late convolution's latency.
    static int splitFor (int maximumBlockSize) noexcept;

    // A response in two parts at the processing rate, resampled exactly as the framework's
    // convolution resamples a response loaded at another rate.
    struct Parts
    {
        juce::AudioBuffer<float> early, late;
    };
    static Parts makeParts (const juce::AudioBuffer<float>& response, double responseRate, double sampleRate, int split);

    LongConvolution();

    // Hands both parts to the convolutions, which build their engines on their loader thread.
    // Nothing is copied or allocated here.
    void load (Parts&& parts, double sampleRate);

    void prepare (double sampleRate, int maximumBlockSize);
    void reset() noexcept;

    // Two channels, blocks no longer than the prepared size (played in pieces of at most
    // ConvolutionCalls::maxCall samples).
    void process (const juce::dsp::AudioBlock<const float>& input, juce::dsp::AudioBlock<float>& output) noexcept;

    int split() const noexcept { return splitSamples; }

private:
    juce::dsp::ConvolutionMessageQueue loadQueue; // one loader thread for both, in load order
    juce::dsp::Convolution early;
    juce::dsp::Convolution late;
    juce::AudioBuffer<float> lateOutput;
    int splitSamples = shortestSplit;
};
