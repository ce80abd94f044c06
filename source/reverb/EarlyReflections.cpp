/*
 * Turns a two-channel input into early reflections in the `work` buffer, one room response per
 * size class. `setResponse` fills the slots, and `prepare` then builds each loaded slot's
 * convolution at the processing rate and works out how long it can ring. `render` either convolves
 * into `work` or, once the input has been silent longer than that ring-out, clears `work` and
 * skips the convolution. The flags `idle`, `holdsOldInput` and `silentSamples` carry that decision
 * from one call to the next.
 */
#include "reverb/EarlyReflections.h"

#include "dsp/FlushTiny.h"
#include "reverb/ResponseAtRate.h"
#include "reverb/ReverbCharDetail.h"

#include <cmath>

namespace
{
size_t slotIndex (int sizeClass) noexcept { return static_cast<size_t> (ReverbCharDetail::clampSizeClass (sizeClass)); }
} // namespace

void EarlyReflections::setResponse (int sizeClass, SharedBuffer newResponse, double responseSampleRate)
{
    auto& slot = slots[slotIndex (sizeClass)];
    // A null response, or one with no samples or no channels, leaves the slot unloaded and so
    // silent.
    slot.loaded = newResponse != nullptr && newResponse->getNumSamples() > 0 && newResponse->getNumChannels() > 0;
    slot.response = std::move (newResponse);
    slot.sampleRate = responseSampleRate;
}

bool EarlyReflections::hasResponse (int sizeClass) const noexcept { return slots[slotIndex (sizeClass)].loaded; }

void EarlyReflections::prepare (double sampleRate, int blockSize)
{
    const auto block = juce::jmax (1, blockSize);
    work.setSize (2, block);
    work.clear();

    for (size_t i = 0; i < slots.size(); ++i)
    {
        // The responses never change after construction: a new block size keeps them.
        if (slots[i].loaded && (convolutions[i] == nullptr || sampleRate != preparedRate))
            convolutions[i] = convolutionAtRate (slots[i].response, slots[i].sampleRate, sampleRate);

        // The convolution may still be sounding this long after its last non-zero input.
        const auto length = slots[i].loaded ? static_cast<double> (slots[i].response->getNumSamples()) * sampleRate / slots[i].sampleRate : 0.0;
        // Response length at the processing rate plus two blocks and two ticks of margin: a
        // 4800-sample response at 48 kHz played at 96 kHz gives 9600 + 2 * block + 2 * tick.
        ringOutSamples[i] = static_cast<int> (std::ceil (length)) + 2 * block + 2 * PartitionedConvolution::tick;
    }
    // This is set only after the loop, because the loop compares against the previous rate to
    // decide on a rebuild.
    preparedRate = sampleRate;
    reset();
}

void EarlyReflections::reset() noexcept
{
    for (auto& c : convolutions)
        if (c != nullptr)
            c->reset();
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
    active = slots[index].loaded && convolutions[index] != nullptr;
    if (! active || n <= 0)
        return;

    if (! isSilent (input.getReadPointer (0), n) || ! isSilent (input.getReadPointer (1), n))
    {
        // The convolution still holds input from before it went idle, so clearing it here makes it
        // start from the zeros it would have reached anyway.
        if (holdsOldInput)
            convolutions[index]->reset();
        idle = false;
        holdsOldInput = false;
        silentSamples = 0;
    }
    else if (! idle)
    {
        silentSamples += n;
        // The layer goes idle only once the silent run passes the ring-out length.
        idle = silentSamples > ringOutSamples[index];
        holdsOldInput = idle;
    }

    if (idle)
    {
        work.clear (0, n);
        return;
    }

    convolutions[index]->process (input.getArrayOfReadPointers(), work.getArrayOfWritePointers(), n);
}
