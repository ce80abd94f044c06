#pragma once

#include "reverb/EarlyReflections.h"
#include "reverb/ReverbCharDetail.h"
#include "reverb/ReverbInputStage.h"
#include "reverb/ReverbSmoothing.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>

// What the Classic and Halo engines share around their own network: the settings the host
// hands over, the input stage, the early-reflection layer and the size and gain glides.
struct ReverbEngineCore
{
    double sampleRate = 48000.0;
    int blockSize = 1;
    int applied = 0;   // size class in use; changes only at a reset
    int requested = 0; // size class asked for by the host
    float dampingHz = 6500.0f;
    ReverbSmoothing smoothing;
    ReverbInputStage input;
    EarlyReflections early;

    const ReverbCharDetail::SizeClassTuning& row() const noexcept { return ReverbCharDetail::row (applied); }

    void setParameters (int sizeClass, float size, float newDampingHz) noexcept
    {
        smoothing.sizeTarget = juce::jlimit (0.0f, 1.0f, size);
        dampingHz = newDampingHz;
        requested = ReverbCharDetail::clampSizeClass (sizeClass);
    }

    void prepare (double newSampleRate, int newBlockSize)
    {
        sampleRate = newSampleRate;
        blockSize = std::max (1, newBlockSize);
        input.prepare (blockSize);
        early.prepare (sampleRate, blockSize);
        smoothing.prepare (sampleRate);
        takeRequested();
    }

    // Clears the shared memory and lets the requested size class and the size target take over.
    void reset() noexcept
    {
        input.reset();
        early.reset();
        takeRequested();
    }

    // The shared parts at rest (see the engines' settle).
    bool settle() noexcept
    {
        const auto inputSettled = input.settle();
        return early.settle() && inputSettled;
    }

    // Whether the size (as it glides), the damping, the size class or the rate moved since the
    // engine last worked out its coefficients from them: a host calling with a few samples at a
    // time would otherwise pay for the same coefficients on every call.
    bool coefficientsStale() const noexcept { return ! (coefficientsBasis == currentBasis()); }
    void noteCoefficients() noexcept { coefficientsBasis = currentBasis(); }

    // Input filters, the early-reflection filters and the low cut follow the size class and damping.
    void setFilters (float dampingCutoffHz) noexcept
    {
        const auto rate = static_cast<float> (sampleRate);
        early.setLowpass (1.5f * dampingCutoffHz, rate);
        input.setLowCut (row().lowCutHz, rate);
    }

    // Runs `chunk (left, right, n)` over blocks no longer than the prepared block size, with
    // denormals off (the tails decay towards zero for ever, whoever calls us). Each chunk's
    // input stage and early reflections are ready when it is called.
    template <typename Chunk>
    void processInChunks (float* left, float* right, int numSamples, Chunk&& chunk) noexcept
    {
        juce::ScopedNoDenormals noDenormals;
        for (int start = 0; start < numSamples; start += blockSize)
        {
            const auto n = std::min (blockSize, numSamples - start);
            auto* l = left + start;
            auto* r = right != nullptr ? right + start : nullptr;
            input.process (l, r != nullptr ? r : l, n);
            early.render (applied, input.output(), n);
            chunk (l, r, n);
        }
    }

    // Both outputs, or their average on the left channel for a mono call.
    static void write (float* left, float* right, int i, float outLeft, float outRight) noexcept
    {
        if (right != nullptr)
        {
            left[i] = outLeft;
            right[i] = outRight;
        }
        else
        {
            left[i] = 0.5f * (outLeft + outRight);
        }
    }

private:
    struct Basis
    {
        int sizeClass = -1;
        float size = -1.0f;
        float dampingHz = -1.0f;
        double sampleRate = 0.0;

        bool operator== (const Basis& other) const noexcept
        {
            return sizeClass == other.sizeClass && size == other.size && dampingHz == other.dampingHz && sampleRate == other.sampleRate;
        }
    };
    Basis coefficientsBasis;

    Basis currentBasis() const noexcept { return { applied, smoothing.size, dampingHz, sampleRate }; }

    void takeRequested() noexcept
    {
        applied = requested;
        smoothing.jumpSize();
    }
};
