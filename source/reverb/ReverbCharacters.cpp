#include "reverb/ReverbCharacters.h"

#include "reverb/ReverbCharDetail.h"

#include <algorithm>
#include <cmath>

// ---------------------------------------------------------------------------------------
// Until the Cumulus, Cirrus/Stratus and Nimbus engines are merged, those characters run
// on the Classic engine (with Classic's trim, so they are not louder than Classic itself).
// This is the only place that decides which engine plays a character.
ReverbCharacters::Engine ReverbCharacters::engineFor (int character) noexcept
{
    return character == halo ? Engine::halo : Engine::classic;
}

int ReverbCharacters::trimCharacter (int character) noexcept
{
    return engineFor (character) == Engine::halo ? halo : classic;
}
// ---------------------------------------------------------------------------------------

void ReverbCharacters::setRoomResponse (int sizeClass, const juce::AudioBuffer<float>& response, double responseSampleRate)
{
    classicReverb.setRoomResponse (sizeClass, response, responseSampleRate);
    haloReverb.setRoomResponse (sizeClass, response, responseSampleRate);
}

void ReverbCharacters::prepare (double newSampleRate, int newBlockSize)
{
    sampleRate = newSampleRate;
    blockSize = std::max (1, newBlockSize);

    classicReverb.prepare (sampleRate, blockSize);
    haloReverb.prepare (sampleRate, blockSize);

    scratch.assign (static_cast<size_t> (blockSize), 0.0f);
    fadeStep = static_cast<float> (1.0 / (fadeSeconds * sampleRate));
    reset();
}

void ReverbCharacters::releaseResources() {}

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
}

void ReverbCharacters::engineSetParameters (int sizeClass) noexcept
{
    const auto clampedSize = juce::jlimit (0.0f, 1.0f, size);
    if (engineFor (current) == Engine::halo)
        haloReverb.setParameters (sizeClass, clampedSize, damping);
    else
        classicReverb.setParameters (sizeClass, clampedSize, damping);
}

void ReverbCharacters::applyAndReset() noexcept
{
    engineSetParameters (currentSize);
    if (engineFor (current) == Engine::halo)
        haloReverb.reset();
    else
        classicReverb.reset();

    const auto& trims = levelDb[static_cast<size_t> (trimCharacter (current))];
    level = std::pow (10.0f, trims[static_cast<size_t> (ReverbCharDetail::clampSizeClass (currentSize))] / 20.0f);
}

void ReverbCharacters::run (float* left, float* right, int numSamples) noexcept
{
    if (engineFor (current) == Engine::halo)
        haloReverb.process (left, right, numSamples);
    else
        classicReverb.process (left, right, numSamples);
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
        else if (! switchPending && fade < 1.0f)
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
