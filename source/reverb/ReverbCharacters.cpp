#include "reverb/ReverbCharacters.h"

#include "dsp/FlushTiny.h"
#include "dsp/WideBuild.h"
#include "reverb/ReverbCharDetail.h"

#include <algorithm>
#include <cmath>

void ReverbCharacters::setRoomResponse (int sizeClass, const SharedBuffer& response, double responseSampleRate)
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
    // The same request again changes nothing: a host calling for every sample would pay three
    // atomic exchanges each time.
    const VelvetRequest request { ReverbCharDetail::clampSizeClass (sizeClass), size, damping };
    if (request.sizeClass == published.sizeClass && request.size == published.size && request.dampingHz == published.dampingHz)
        return;
    published = request;
    velvet.publishRequest (request.sizeClass, request.size, request.dampingHz);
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

    // A cleared engine holds nothing: the first silent block may let it rest.
    quietSamples = quietBeforeSettling();
    resting = false;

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

// A reverb fed silence rings out, but its delay lines keep being read and written until the
// last trace is gone. Once the output has stayed below the rung-out threshold for a while
// (0.2 s: the engines' lines are shorter, so they have been read through), the engine checks
// everything it holds; if all of it has rung out, it is set to exact silence and rests until
// something comes in. Running it on silence from there would give exactly silence anyway.
void ReverbCharacters::watchForRest (bool silentInput, const float* left, const float* right, int n) noexcept
{
    const auto quietOutput = [n] (const float* samples) {
        return samples == nullptr || std::all_of (samples, samples + n, [] (float x) { return isTiny (x); });
    };
    if (! silentInput || ! quietOutput (left) || ! quietOutput (right))
    {
        quietSamples = 0;
        resting = false;
        return;
    }

    quietSamples += n;
    if (quietSamples >= quietBeforeSettling() && shortcutEnabled)
    {
        resting = settleEngine();
        quietSamples = 0; // not yet: look again a while later
    }
}

bool ReverbCharacters::settleEngine() noexcept
{
    switch (current)
    {
        case classic: return classicReverb.settle();
        case halo: return haloReverb.settle();
        case cirrus: return cirrusPlate.settle();
        case stratus: return stratusPlate.settle();
        case cumulus: return cumulusCombs.settle();
        case nimbus:
        default: return false; // the convolution keeps running: its loader hands over new responses inside it
    }
}

void ReverbCharacters::advanceEngineSilently (int n) noexcept
{
    switch (current)
    {
        case classic: classicReverb.advanceSilently (n); break;
        case halo: haloReverb.advanceSilently (n); break;
        case cirrus: cirrusPlate.advanceSilently (n); break;
        case stratus: stratusPlate.advanceSilently (n); break;
        case cumulus: cumulusCombs.advanceSilently (n); break;
        case nimbus:
        default: break;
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
    if (numSamples == 1)
        return processChunk<1> (left, right, numSamples);
    for (int start = 0; start < numSamples; start += blockSize)
        processChunk<0> (left + start, right != nullptr ? right + start : nullptr, std::min (blockSize, numSamples - start));
}

namespace
{
[[gnu::always_inline]] inline void applyGain (float* left, float* right, int n, float gain) noexcept
{
    for (int i = 0; i < n; ++i)
        left[i] *= gain;
    for (int i = 0; i < n; ++i)
        right[i] *= gain;
}

void applyGainBaseline (float* left, float* right, int n, float gain) noexcept { applyGain (left, right, n, gain); }
NADREL_WIDE_TARGET void applyGainWide (float* left, float* right, int n, float gain) noexcept { applyGain (left, right, n, gain); }
} // namespace

// fixedLength: 1 for a one-sample call (its loops then fold into straight code), 0 for any.
template <int fixedLength>
void ReverbCharacters::processChunk (float* left, float* right, int variableLength) noexcept
{
    const auto n = fixedLength > 0 ? fixedLength : variableLength;
    if ((requested != current || requestedSize != currentSize) && ! fadingOut && ! switchPending && fade > 0.0f)
        fadingOut = true;

    const bool mono = right == nullptr;

    // An engine at rest given silence gives silence; only its modulation and glides move on.
    const auto steady = ! fadingOut && ! switchPending && fade == 1.0f;
    const auto silentInput = steady && isSilent<fixedLength> (left, n) && (mono || isSilent<fixedLength> (right, n));
    if (silentInput && resting)
    {
        advanceEngineSilently (n);
        std::fill (left, left + n, 0.0f);
        if (! mono)
            std::fill (right, right + n, 0.0f);
        return;
    }

    if (mono)
    {
        std::copy (left, left + n, scratch.begin());
        right = scratch.data();
    }

    run (left, right, n);

    // Not fading, or waiting for the switch: the gain stays as it is for the whole chunk.
    if (! fadingOut && (switchPending || fade >= 1.0f))
    {
        if constexpr (fixedLength == 1)
        {
            left[0] *= fadeGainNow();
            right[0] *= fadeGainNow();
        }
        else if (WideBuild::enabled())
            applyGainWide (left, right, n, fadeGainNow());
        else
            applyGainBaseline (left, right, n, fadeGainNow());
    }
    else
        applyFade (left, right, n);

    if (mono)
        for (int i = 0; i < n; ++i)
            left[i] = 0.5f * (left[i] + right[i]);

    watchForRest (silentInput, left, mono ? nullptr : right, n);

    if (switchPending)
    {
        switchPending = false;
        current = requested;
        currentSize = requestedSize;
        applyAndReset();
    }
}

// The fade sample by sample while it moves.
void ReverbCharacters::applyFade (float* left, float* right, int n) noexcept
{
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

        const auto gain = fadeGainNow();
        left[i] *= gain;
        right[i] *= gain;
    }
}
