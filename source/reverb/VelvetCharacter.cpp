#include "reverb/VelvetCharacter.h"

#include <algorithm>

namespace
{
// Long enough that a knob sweep is mostly over before a build starts, short enough that
// a chosen setting is heard within a tenth of a second plus the build.
constexpr int pollIntervalMs = 40;
constexpr int stopTimeoutMs = 4000;
} // namespace

VelvetCharacter::VelvetCharacter()
    : juce::Thread ("Nimbus response builder")
{
}

VelvetCharacter::~VelvetCharacter()
{
    stop();
}

void VelvetCharacter::setRoomResponse (int sizeClass, const juce::AudioBuffer<float>& room, double roomRate)
{
    // The builder reads the copies; they are only ever written before it runs.
    jassert (! isThreadRunning());

    auto& copy = rooms[static_cast<size_t> (ReverbCharDetail::clampSizeClass (sizeClass))];
    copy.buffer.makeCopyOf (room);
    copy.usable = room.getNumSamples() >= 1 && room.getNumChannels() >= 2 && std::abs (roomRate - responseRate) <= 1.0;
}

bool VelvetCharacter::stop()
{
    return stopThread (stopTimeoutMs);
}

void VelvetCharacter::prepare (double newSampleRate, int maximumBlockSize)
{
    stop();

    sampleRate = newSampleRate;
    blockSize = std::max (1, maximumBlockSize);
    convolutionIn.setSize (2, blockSize);
    convolutionOut.setSize (2, blockSize);

    const auto request = currentRequest();
    convolution.load (partsFor (synthesise (request, false)), sampleRate);
    convolution.prepare (sampleRate, blockSize);

    policy.restartFrom (request);
    noteBuilt (request);
    pendingClass = request.sizeClass;
    loadedClass.store (request.sizeClass, std::memory_order_release);
    pending = {};
    ready.store (false, std::memory_order_release);

    for (auto& filter : lowCutFilters)
    {
        filter.setCutoff (lowCutHz, static_cast<float> (sampleRate));
        filter.reset();
    }

    startThread (juce::Thread::Priority::low);
}

void VelvetCharacter::publishRequest (int sizeClass, float size, float dampingHz) noexcept
{
    requestedClass.exchange (ReverbCharDetail::clampSizeClass (sizeClass));
    requestedSize.exchange (size);
    requestedDampingHz.exchange (dampingHz);
}

VelvetRequest VelvetCharacter::currentRequest() const noexcept
{
    return { requestedClass.load(), requestedSize.load(), requestedDampingHz.load() };
}

void VelvetCharacter::setLowCut (float hz) noexcept
{
    lowCutHz = hz;
    const auto g = OnePole::coefficient (lowCutHz, static_cast<float> (sampleRate));

    for (auto& filter : lowCutFilters)
        filter.g = g;
}

void VelvetCharacter::reset() noexcept
{
    convolution.reset();

    for (auto& filter : lowCutFilters)
    {
        filter.setCutoff (lowCutHz, static_cast<float> (sampleRate));
        filter.reset();
    }
}

LongConvolution::Parts VelvetCharacter::partsFor (const juce::AudioBuffer<float>& response) const
{
    return LongConvolution::makeParts (response, responseRate, sampleRate, LongConvolution::splitFor (blockSize));
}

void VelvetCharacter::noteBuilt (const VelvetRequest& request) noexcept
{
    builtClass.store (request.sizeClass, std::memory_order_release);
    builtSize.store (request.size, std::memory_order_release);
    builtDampingHz.store (request.dampingHz, std::memory_order_release);
}

bool VelvetCharacter::isIdleWith (const VelvetRequest& request) const noexcept
{
    if (building.load (std::memory_order_acquire) || ready.load (std::memory_order_acquire))
        return false;
    const VelvetRequest built { builtClass.load (std::memory_order_acquire), builtSize.load (std::memory_order_acquire),
                                builtDampingHz.load (std::memory_order_acquire) };
    return built.isCloseTo (request) && loadedClass.load (std::memory_order_acquire) == request.sizeClass;
}

void VelvetCharacter::takeReadyResponse() noexcept
{
    if (! ready.load (std::memory_order_acquire))
        return;

    // Moving the parts in only queues them, with their memory, for the convolution's loader
    // thread: nothing is copied, allocated or freed here.
    convolution.load (std::move (pending), sampleRate);
    loadedClass.store (pendingClass, std::memory_order_release);
    ready.exchange (false, std::memory_order_acq_rel);
}

void VelvetCharacter::process (float* left, float* right, int numSamples) noexcept
{
    jassert (left != nullptr && right != nullptr);

    if (blockSize == 0) // never prepared: no convolution to run
    {
        juce::FloatVectorOperations::clear (left, numSamples);
        juce::FloatVectorOperations::clear (right, numSamples);
        return;
    }

    takeReadyResponse();

    for (int start = 0; start < numSamples; start += blockSize)
        processChunk (left + start, right + start, std::min (blockSize, numSamples - start));
}

void VelvetCharacter::processChunk (float* left, float* right, int numSamples) noexcept
{
    auto* inLeft = convolutionIn.getWritePointer (0);
    auto* inRight = convolutionIn.getWritePointer (1);

    for (int i = 0; i < numSamples; ++i)
    {
        inLeft[i] = lowCutFilters[1].highpass (lowCutFilters[0].highpass (left[i]));
        inRight[i] = lowCutFilters[3].highpass (lowCutFilters[2].highpass (right[i]));
    }

    const auto count = static_cast<size_t> (numSamples);
    const juce::dsp::AudioBlock<const float> input (convolutionIn.getArrayOfReadPointers(), 2, 0, count);
    auto output = juce::dsp::AudioBlock<float> (convolutionOut).getSubBlock (0, count);
    convolution.process (input, output);

    juce::FloatVectorOperations::copy (left, convolutionOut.getReadPointer (0), numSamples);
    juce::FloatVectorOperations::copy (right, convolutionOut.getReadPointer (1), numSamples);
}

void VelvetCharacter::run()
{
    while (! threadShouldExit())
    {
        wait (pollIntervalMs);

        if (threadShouldExit())
            break;

        const auto polled = currentRequest();

        if (policy.poll (polled, ready.load (std::memory_order_acquire)))
        {
            building.store (true, std::memory_order_release);
            auto response = synthesise (polled, true);

            // Asked to stop meanwhile (a new prepare or the end of the plug-in): the response
            // may be unfinished and nobody will play it.
            if (threadShouldExit())
            {
                building.store (false, std::memory_order_release);
                return;
            }

            auto parts = partsFor (response);
            building.store (false, std::memory_order_release);
            pending = std::move (parts);
            pendingClass = polled.sizeClass;
            policy.noteBuilt (polled);
            noteBuilt (polled);
            ready.exchange (true, std::memory_order_acq_rel);
        }
    }
}
