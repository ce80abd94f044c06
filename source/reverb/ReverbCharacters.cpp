#include "reverb/ReverbCharacters.h"

#include "reverb/ReverbCharDetail.h"

#include <algorithm>
#include <cmath>

void ReverbCharacters::setRoomResponse (int sizeClass, const juce::AudioBuffer<float>& response, double responseSampleRate)
{
    classicReverb.setRoomResponse (sizeClass, response, responseSampleRate);
    haloReverb.setRoomResponse (sizeClass, response, responseSampleRate);
    velvet.setRoomResponse (sizeClass, response, responseSampleRate);
}

void ReverbCharacters::prepare (double newSampleRate, int newBlockSize)
{
    sampleRate = newSampleRate;
    blockSize = std::max (1, newBlockSize);

    classicReverb.prepare (sampleRate, blockSize);
    haloReverb.prepare (sampleRate, blockSize);
    cirrusPlate.prepare (sampleRate);
    stratusPlate.prepare (sampleRate);
    cumulusCombs.prepare (sampleRate);

    // The synchronous first build is for the size class that will play once prepare has
    // made the requested character current.
    if (requested == nimbus)
        publishNimbusRequest (requestedSize);
    velvet.prepare (sampleRate, blockSize);

    scratch.assign (static_cast<size_t> (blockSize), 0.0f);
    fadeStep = static_cast<float> (1.0 / (fadeSeconds * sampleRate));
    reset();
}

bool ReverbCharacters::releaseResources()
{
    return velvet.stop();
}

void ReverbCharacters::reset()
{
    current = requested;
    currentSize = requestedSize;
    applyAndReset();
    fade = 1.0f;
    fadingOut = false;
    switchPending = false;
}

void ReverbCharacters::handOff (int character, int sizeClass, float newSize, float dampingHz) noexcept
{
    requested = std::clamp (character, 0, numCharacters - 1);
    requestedSize = ReverbCharDetail::clampSizeClass (sizeClass);
    size = newSize;
    damping = dampingHz;
    engineSetParameters (currentSize);

    // While another character plays, the builder prepares what Nimbus would need next.
    if (current != nimbus)
        publishNimbusRequest (requestedSize);
}

void ReverbCharacters::publishNimbusRequest (int sizeClass) noexcept
{
    velvet.publishRequest (ReverbCharDetail::clampSizeClass (sizeClass), size, damping);
    nimbusLowCutHz = ReverbCharDetail::row (sizeClass).lowCutHz;
}

void ReverbCharacters::engineSetParameters (int sizeClass) noexcept
{
    const auto clampedSize = juce::jlimit (0.0f, 1.0f, size);
    switch (current)
    {
        case classic: classicReverb.setParameters (sizeClass, clampedSize, damping); break;
        case halo: haloReverb.setParameters (sizeClass, clampedSize, damping); break;
        case cirrus: cirrusPlate.setParameters (sizeClass, clampedSize, damping); break;
        case stratus: stratusPlate.setParameters (sizeClass, clampedSize, damping); break;
        case cumulus: cumulusCombs.setParameters (sizeClass, clampedSize, damping); break;
        case nimbus:
        default:
            nimbusSizeClass = ReverbCharDetail::clampSizeClass (sizeClass);
            publishNimbusRequest (nimbusSizeClass);
            break;
    }
}

void ReverbCharacters::applyAndReset() noexcept
{
    engineSetParameters (currentSize);
    switch (current)
    {
        case classic: classicReverb.reset(); break;
        case halo: haloReverb.reset(); break;
        case cirrus: cirrusPlate.reset(); break;
        case stratus: stratusPlate.reset(); break;
        case cumulus: cumulusCombs.reset(); break;
        case nimbus:
        default:
            velvet.setLowCut (nimbusLowCutHz);
            velvet.reset();
            break;
    }

    const auto& trims = levelDb[static_cast<size_t> (std::clamp (current, 0, numCharacters - 1))];
    level = std::pow (10.0f, trims[static_cast<size_t> (ReverbCharDetail::clampSizeClass (currentSize))] / 20.0f);
}

void ReverbCharacters::run (float* left, float* right, int numSamples) noexcept
{
    switch (current)
    {
        case classic: classicReverb.process (left, right, numSamples); break;
        case halo: haloReverb.process (left, right, numSamples); break;
        case cirrus: cirrusPlate.process (left, right, numSamples); break;
        case stratus: stratusPlate.process (left, right, numSamples); break;
        case cumulus: cumulusCombs.process (left, right, numSamples); break;
        case nimbus:
        default: velvet.process (left, right, numSamples); break;
    }
}

bool ReverbCharacters::nimbusWaitsForItsResponse() const noexcept
{
    return current == nimbus && velvet.loadedSizeClass() != nimbusSizeClass;
}

bool ReverbCharacters::isSettled() const noexcept
{
    if (requested != current || requestedSize != currentSize || isSwitching())
        return false;
    return current != nimbus || velvet.isIdleWith ({ nimbusSizeClass, juce::jlimit (0.0f, 1.0f, size), damping });
}

void ReverbCharacters::processSubBlock (float* left, float* right, int numSamples) noexcept
{
    for (int start = 0; start < numSamples; start += blockSize)
        processChunk (left + start, right != nullptr ? right + start : nullptr, std::min (blockSize, numSamples - start));
}

void ReverbCharacters::processChunk (float* left, float* right, int n) noexcept
{
    if ((requested != current || requestedSize != currentSize) && ! fadingOut && ! switchPending && fade > 0.0f)
        fadingOut = true;

    const bool mono = right == nullptr;
    if (mono)
    {
        std::copy (left, left + n, scratch.begin());
        right = scratch.data();
    }

    run (left, right, n);

    for (int i = 0; i < n; ++i)
    {
        if (fadingOut)
        {
            fade -= fadeStep;
            if (fade <= 0.0f)
            {
                fade = 0.0f;
                fadingOut = false;
                switchPending = true;
            }
        }
        else if (! switchPending && fade < 1.0f && ! nimbusWaitsForItsResponse())
        {
            fade = std::min (1.0f, fade + fadeStep);
        }

        // Smoothstep: the gain leaves and reaches its ends with zero slope.
        const auto gain = level * fade * fade * (3.0f - 2.0f * fade);
        left[i] *= gain;
        right[i] *= gain;
    }

    if (mono)
        for (int i = 0; i < n; ++i)
            left[i] = 0.5f * (left[i] + right[i]);

    if (switchPending)
    {
        switchPending = false;
        current = requested;
        currentSize = requestedSize;
        applyAndReset();
    }
}
