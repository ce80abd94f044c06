#include "reverb/EarlyReflections.h"

#include "dsp/FlushTiny.h"
#include "reverb/ConvolutionCalls.h"
#include "reverb/ReverbCharDetail.h"

#include <cmath>

namespace
{
size_t slotIndex (int sizeClass) noexcept { return static_cast<size_t> (ReverbCharDetail::clampSizeClass (sizeClass)); }
} // namespace

EarlyReflections::EarlyReflections()
    : convolutions { { juce::dsp::Convolution (juce::dsp::Convolution::NonUniform { headSize }, loadQueue),
                       juce::dsp::Convolution (juce::dsp::Convolution::NonUniform { headSize }, loadQueue),
                       juce::dsp::Convolution (juce::dsp::Convolution::NonUniform { headSize }, loadQueue) } }
{
}

void EarlyReflections::setResponse (int sizeClass, const juce::AudioBuffer<float>& newResponse, double responseSampleRate)
{
    auto& slot = slots[slotIndex (sizeClass)];
    slot.response.makeCopyOf (newResponse);
    slot.sampleRate = responseSampleRate;
    slot.loaded = newResponse.getNumSamples() > 0 && newResponse.getNumChannels() > 0;
}

bool EarlyReflections::hasResponse (int sizeClass) const noexcept { return slots[slotIndex (sizeClass)].loaded; }

const juce::AudioBuffer<float>& EarlyReflections::response (int sizeClass) const noexcept { return slots[slotIndex (sizeClass)].response; }

void EarlyReflections::prepare (double sampleRate, int blockSize)
{
    const auto block = juce::jmax (1, blockSize);
    work.setSize (2, block);
    work.clear();

    for (size_t i = 0; i < slots.size(); ++i)
    {
        // Loaded before prepare, so the response is in place for the very first block.
        if (slots[i].loaded)
        {
            juce::AudioBuffer<float> copy (slots[i].response);
            convolutions[i].loadImpulseResponse (std::move (copy), slots[i].sampleRate, juce::dsp::Convolution::Stereo::yes,
                                                 juce::dsp::Convolution::Trim::no, juce::dsp::Convolution::Normalise::no);
        }
        convolutions[i].prepare (ConvolutionCalls::setupFor (sampleRate, block));

        // The convolution may still be sounding this long after its last non-zero input.
        const auto length = static_cast<double> (slots[i].response.getNumSamples()) * sampleRate / slots[i].sampleRate;
        ringOutSamples[i] = static_cast<int> (std::ceil (length)) + 2 * block + 2 * headSize;
    }
    reset();
}

void EarlyReflections::reset() noexcept
{
    for (auto& c : convolutions)
        c.reset();
    for (auto& f : lowpass)
        f.reset();
    active = false;
    idle = true;
    holdsOldInput = false;
    silentSamples = 0;
}

void EarlyReflections::setLowpass (float cutoffHz, float sampleRate) noexcept
{
    for (auto& f : lowpass)
        f.setCutoff (cutoffHz, sampleRate);
}

void EarlyReflections::render (int sizeClass, const juce::AudioBuffer<float>& input, int n) noexcept
{
    const auto index = slotIndex (sizeClass);
    active = slots[index].loaded;
    if (! active || n <= 0)
        return;

    if (! isSilent (input.getReadPointer (0), n) || ! isSilent (input.getReadPointer (1), n))
    {
        if (holdsOldInput)
            convolutions[index].reset();
        idle = false;
        holdsOldInput = false;
        silentSamples = 0;
    }
    else if (! idle)
    {
        silentSamples += n;
        idle = silentSamples > ringOutSamples[index];
        holdsOldInput = idle;
    }

    if (idle)
    {
        work.clear (0, n);
        return;
    }

    const auto count = static_cast<size_t> (n);
    const juce::dsp::AudioBlock<const float> in (input.getArrayOfReadPointers(), 2, 0, count);
    juce::dsp::AudioBlock<float> out (work.getArrayOfWritePointers(), 2, 0, count);
    auto& convolution = convolutions[index];
    ConvolutionCalls::inPieces (in, out, [&convolution] (const auto& inPiece, auto& outPiece) {
        convolution.process (juce::dsp::ProcessContextNonReplacing<float> (inPiece, outPiece));
    });
}
