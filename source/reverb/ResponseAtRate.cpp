/*
 * Makes a recorded response playable at the processing rate: responseAtRate copies at most two
 * channels and, when the rates differ, pulls them through JUCE's resampler and scales them;
 * convolutionAtRate feeds the result, or the unchanged shared buffer, to a partitioned
 * convolution.
 */
#include "reverb/ResponseAtRate.h"

#include <algorithm>

juce::AudioBuffer<float> responseAtRate (const juce::AudioBuffer<float>& response, double responseRate, double sampleRate)
{
    const auto channels = std::min (2, response.getNumChannels());
    juce::AudioBuffer<float> atRate (channels, response.getNumSamples());
    for (int ch = 0; ch < channels; ++ch)
        atRate.copyFrom (ch, 0, response, ch, 0, response.getNumSamples());

    if (responseRate == sampleRate || channels == 0 || response.getNumSamples() == 0)
        return atRate;

    // Input samples read per output sample: a 44100 Hz response played at 48000 Hz gives 0.91875,
    // so 44100 samples become 48000.
    const auto factorReading = responseRate / sampleRate;
    juce::MemoryAudioSource memorySource (atRate, false);
    juce::ResamplingAudioSource resampler (&memorySource, false, channels);
    const auto finalSize = juce::roundToInt (std::max (1.0, response.getNumSamples() / factorReading));
    resampler.setResamplingRatio (factorReading);
    resampler.prepareToPlay (finalSize, responseRate);

    juce::AudioBuffer<float> resampled (channels, finalSize);
    resampler.getNextAudioBlock ({ &resampled, 0, finalSize });
    // The gain is the same ratio, 0.91875 in that example.
    resampled.applyGain (static_cast<float> (responseRate / sampleRate));
    return resampled;
}

std::unique_ptr<PartitionedConvolution> convolutionAtRate (const SharedBuffer& response, double responseRate, double sampleRate)
{
    auto atRate = response;
    if (response != nullptr && responseRate != sampleRate && response->getNumChannels() > 0 && response->getNumSamples() > 0)
        atRate = std::make_shared<const juce::AudioBuffer<float>> (responseAtRate (*response, responseRate, sampleRate));
    // A null response yields a convolution with no channels and no samples.
    if (atRate == nullptr)
        return std::make_unique<PartitionedConvolution> (nullptr, 0, 0);
    return std::make_unique<PartitionedConvolution> (
        ConvolutionResponse::of (atRate->getArrayOfReadPointers(), std::min (2, atRate->getNumChannels()), atRate->getNumSamples(), atRate));
}
