/*
 * Cuts a response at the late convolution's latency and plays the two parts through two framework
 * convolutions whose outputs are summed. makeParts brings the response to the processing rate and
 * then cuts it. load queues both parts. prepare fixes the split. process adds the late output into
 * the early one. The tail lands at the right offset only if the split given to makeParts equals
 * split() after prepare.
 */
#include "reverb/LongConvolution.h"

#include "reverb/ConvolutionCalls.h"

#include <algorithm>

// Example: a prepared block of 10 000 gives max (10 000, 8192) = 10 000 and a split of 16 384. Any
// prepared block up to 8192 gives 8192.
int LongConvolution::splitFor (int maximumBlockSize) noexcept
{
    // The framework gives a convolution built for a latency L the latency of the next power
    // of two of the larger of L and the block size it was prepared for.
    return juce::nextPowerOfTwo (std::max (ConvolutionCalls::preparedBlock (maximumBlockSize), shortestSplit));
}

LongConvolution::LongConvolution()
    : early (juce::dsp::Convolution::NonUniform { headSize }, loadQueue),
      late (juce::dsp::Convolution::Latency { shortestSplit }, loadQueue)
{
}

LongConvolution::Parts LongConvolution::makeParts (const juce::AudioBuffer<float>& response, double responseRate, double sampleRate, int split)
{
    const auto channels = std::min (2, response.getNumChannels());
    juce::AudioBuffer<float> atRate (channels, response.getNumSamples());
    for (int ch = 0; ch < channels; ++ch)
        atRate.copyFrom (ch, 0, response, ch, 0, response.getNumSamples());

    if (responseRate != sampleRate && channels > 0 && response.getNumSamples() > 0)
    {
        // What juce::dsp::Convolution does with a response recorded at another rate.
        const auto factorReading = responseRate / sampleRate;
        juce::MemoryAudioSource memorySource (atRate, false);
        juce::ResamplingAudioSource resampler (&memorySource, false, channels);
        // Example: 48 000 samples recorded at 44.1 kHz and played at 48 kHz give a ratio of
        // 0.91875, so the resampled response holds 52 245 samples.
        const auto finalSize = juce::roundToInt (std::max (1.0, response.getNumSamples() / factorReading));
        resampler.setResamplingRatio (factorReading);
        resampler.prepareToPlay (finalSize, responseRate);

        juce::AudioBuffer<float> resampled (channels, finalSize);
        resampler.getNextAudioBlock ({ &resampled, 0, finalSize });
        // More samples per second would raise the convolution's level. Scaling by the same ratio
        // (0.91875 in that example) keeps the level as it was.
        resampled.applyGain (static_cast<float> (responseRate / sampleRate));
        atRate = std::move (resampled);
    }

    // The late part is never empty: the framework would play an empty response as a unit impulse.
    const auto length = atRate.getNumSamples();
    // Example: a split of 8192 with 5000 samples gives an early part of 5000 and a late part of
    // one silent sample. With 20 000 samples it gives 8192 and 11 808.
    const auto earlyLength = std::clamp (split, 1, std::max (1, length));
    const auto lateLength = std::max (1, length - split);
    Parts parts { juce::AudioBuffer<float> (std::max (1, channels), earlyLength), juce::AudioBuffer<float> (std::max (1, channels), lateLength) };
    parts.early.clear();
    parts.late.clear();
    for (int ch = 0; ch < channels; ++ch)
    {
        parts.early.copyFrom (ch, 0, atRate, ch, 0, std::min (earlyLength, length));
        if (length > split)
            parts.late.copyFrom (ch, 0, atRate, ch, split, length - split);
    }
    return parts;
}

void LongConvolution::load (Parts&& parts, double sampleRate)
{
    auto loadInto = [sampleRate] (juce::dsp::Convolution& convolution, juce::AudioBuffer<float>&& part) {
        // Trim::no keeps leading silence, so the late part still starts exactly at the split.
        // Normalise::no keeps both parts at the response's own level.
        convolution.loadImpulseResponse (std::move (part), sampleRate, juce::dsp::Convolution::Stereo::yes, juce::dsp::Convolution::Trim::no,
                                         juce::dsp::Convolution::Normalise::no);
    };
    // Early first: the loader thread takes them in order, so the late part is never ahead.
    loadInto (early, std::move (parts.early));
    loadInto (late, std::move (parts.late));
}

void LongConvolution::prepare (double sampleRate, int maximumBlockSize)
{
    const auto block = std::max (1, maximumBlockSize);
    splitSamples = splitFor (block);
    const auto setup = ConvolutionCalls::setupFor (sampleRate, block);
    early.prepare (setup);
    late.prepare (setup);
    jassert (late.getLatency() == splitSamples);
    lateOutput.setSize (2, static_cast<int> (setup.maximumBlockSize));
}

void LongConvolution::reset() noexcept
{
    early.reset();
    late.reset();
}

void LongConvolution::process (const juce::dsp::AudioBlock<const float>& input, juce::dsp::AudioBlock<float>& output) noexcept
{
    ConvolutionCalls::inPieces (input, output, [this] (const auto& inPiece, auto& outPiece) {
        early.process (juce::dsp::ProcessContextNonReplacing<float> (inPiece, outPiece));
        // Both convolutions write a whole output block, so the late one writes into scratch and is
        // then added, which gives the sum.
        auto lateBlock = juce::dsp::AudioBlock<float> (lateOutput).getSubBlock (0, outPiece.getNumSamples());
        late.process (juce::dsp::ProcessContextNonReplacing<float> (inPiece, lateBlock));
        outPiece += lateBlock;
    });
}
