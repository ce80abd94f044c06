#include "reverb/VelvetCharacter.h"

#include "dsp/CascadedHighpass.h"
#include "reverb/ResponseAtRate.h"
#include "reverb/SharedResults.h"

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

void VelvetCharacter::setRoomResponse (int sizeClass, SharedBuffer room, double roomRate)
{
    // The builder reads them; they are only ever set before it runs.
    jassert (! isThreadRunning());

    auto& kept = rooms[static_cast<size_t> (ReverbCharDetail::clampSizeClass (sizeClass))];
    kept.usable = room != nullptr && room->getNumSamples() >= 1 && room->getNumChannels() >= 2 && std::abs (roomRate - responseRate) <= 1.0;
    kept.buffer = std::move (room);
}

bool VelvetCharacter::stop()
{
    const auto stopped = stopThread (stopTimeoutMs);
    if (stopped)
        freeRetired();
    return stopped;
}

void VelvetCharacter::freeRetired() noexcept
{
    delete retired.exchange (nullptr, std::memory_order_acq_rel);
}

void VelvetCharacter::prepare (double newSampleRate, int maximumBlockSize)
{
    stop();

    sampleRate = newSampleRate;
    blockSize = std::max (1, maximumBlockSize);
    convolutionIn.setSize (2, blockSize);
    convolutionOut.setSize (2, blockSize);
    fadingOut.setSize (2, blockSize);

    // Every instance prepared with the same settings builds the same first response: it is
    // synthesised once per process.
    static SharedResults firstResponses (2);
    const auto request = currentRequest();
    const auto& room = rooms[static_cast<size_t> (ReverbCharDetail::clampSizeClass (request.sizeClass))];
    const auto key = SharedResults::keyOf (request.sizeClass, request.size, request.dampingHz, room.usable);
    playing = convolutionFor (firstResponses.get (key, room.buffer, [&] { return synthesise (request, false); }));
    fading.reset();
    fadeGain.reset (sampleRate, crossfadeSeconds);
    fadeGain.setCurrentAndTargetValue (0.0f);

    policy.restartFrom (request);
    noteBuilt (request);
    pendingClass = request.sizeClass;
    loadedClass.store (request.sizeClass, std::memory_order_release);
    pending.reset();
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
    // As the framework's convolution does: a reset ends a crossfade at the new response.
    if (playing != nullptr)
        playing->reset();
    fadeGain.setCurrentAndTargetValue (0.0f);
    retireFaded();

    for (auto& filter : lowCutFilters)
    {
        filter.setCutoff (lowCutHz, static_cast<float> (sampleRate));
        filter.reset();
    }
}

std::unique_ptr<PartitionedConvolution> VelvetCharacter::convolutionFor (const SharedBuffer& response) const
{
    return convolutionAtRate (response, responseRate, sampleRate);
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
    // One crossfade at a time: a response finished meanwhile waits for the current one to end.
    if (! ready.load (std::memory_order_acquire) || fading != nullptr)
        return;

    // Pointers change hands: nothing is copied, allocated or freed here.
    fading = std::move (playing);
    playing = std::move (pending);
    fadeGain.setCurrentAndTargetValue (1.0f);
    fadeGain.setTargetValue (0.0f);
    loadedClass.store (pendingClass, std::memory_order_release);
    ready.exchange (false, std::memory_order_acq_rel);
}

// The faded-out convolution goes to the builder to be freed; while the builder has not yet
// taken the one before, it is kept (silent) and offered again on the next block.
void VelvetCharacter::retireFaded() noexcept
{
    if (fading == nullptr)
        return;
    PartitionedConvolution* expected = nullptr;
    if (retired.compare_exchange_strong (expected, fading.get(), std::memory_order_acq_rel))
        (void) fading.release();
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
    if (! fadeGain.isSmoothing())
        retireFaded();

    for (int start = 0; start < numSamples; start += blockSize)
        processChunk (left + start, right + start, std::min (blockSize, numSamples - start));
}

void VelvetCharacter::processChunk (float* left, float* right, int numSamples) noexcept
{
    auto* inLeft = convolutionIn.getWritePointer (0);
    auto* inRight = convolutionIn.getWritePointer (1);

    cascadedHighpass<false> (lowCutFilters, left, right, inLeft, inRight, numSamples);

    const auto* in = convolutionIn.getArrayOfReadPointers();
    auto* out = convolutionOut.getArrayOfWritePointers();
    playing->process (in, out, numSamples);

    // The crossfade to a new response: both convolutions hear the input, the old one fading
    // out along a straight line over 50 ms (the framework convolution's crossfade).
    if (fadeGain.isSmoothing() && fading != nullptr)
    {
        auto* old = fadingOut.getArrayOfWritePointers();
        fading->process (in, old, numSamples);
        for (int i = 0; i < numSamples; ++i)
        {
            const auto g = fadeGain.getNextValue();
            for (int ch = 0; ch < 2; ++ch)
                out[ch][i] = out[ch][i] * (1.0f - g) + old[ch][i] * g;
        }
    }

    juce::FloatVectorOperations::copy (left, out[0], numSamples);
    juce::FloatVectorOperations::copy (right, out[1], numSamples);
}

void VelvetCharacter::run()
{
    while (! threadShouldExit())
    {
        wait (pollIntervalMs);
        freeRetired();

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

            auto convolution = convolutionFor (std::make_shared<const juce::AudioBuffer<float>> (std::move (response)));
            building.store (false, std::memory_order_release);
            pending = std::move (convolution);
            pendingClass = polled.sizeClass;
            policy.noteBuilt (polled);
            noteBuilt (polled);
            ready.exchange (true, std::memory_order_acq_rel);
        }
    }
}
