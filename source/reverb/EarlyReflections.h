#pragma once

#include "dsp/OnePole.h"
#include "dsp/PartitionedConvolution.h"
#include "dsp/SharedBuffer.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <array>
#include <memory>

// The early-reflection layer of the Classic and Halo engines: one room response per size
// class, each with its own convolution, played from the engine's high-passed input and
// softened by a one-pole low-pass per channel. A size class without a response is silent.
// The send is silent whenever the track is not pushed back, so once the response has rung
// out after the last non-zero input the convolution (most of a reverb's cost) is skipped;
// it is cleared before the next sound, which is what it would have held anyway.
class EarlyReflections
{
public:
    // Construction time only (loaded at the next prepare). The samples are shared, not copied.
    void setResponse (int sizeClass, SharedBuffer response, double responseSampleRate);
    void setResponse (int sizeClass, const juce::AudioBuffer<float>& response, double responseSampleRate)
    {
        setResponse (sizeClass, shareCopyOf (response), responseSampleRate);
    }
    bool hasResponse (int sizeClass) const noexcept;

    void prepare (double sampleRate, int blockSize);
    void reset() noexcept;

    void setLowpass (float cutoffHz, float sampleRate) noexcept;

    // Convolves the first n samples of the two-channel input with the size class's response.
    void render (int sizeClass, const juce::AudioBuffer<float>& input, int n) noexcept;

    // True while the convolution is skipped (silent input after the response rang out).
    bool isIdle() const noexcept { return idle; }

    // Silence: true (low-pass states that have died away set to 0) when silent input leaves
    // the layer exactly as it is: the convolution idle or absent.
    bool settle() noexcept
    {
        bool settled = lowpass[0].settle();
        settled = lowpass[1].settle() && settled;
        return settled && (idle || ! active);
    }

    // Sample i of the last render after the low-pass; 0 when the size class has no response.
    float left (int i) noexcept { return active ? lowpass[0].lowpass (work.getSample (0, i)) : 0.0f; }
    float right (int i) noexcept { return active ? lowpass[1].lowpass (work.getSample (1, i)) : 0.0f; }

    // Samples begin to begin + n - 1 of the last render after the low-pass, times gain: left (i)
    // and right (i) in turn for each i, with the two channels' filters side by side in one
    // register (the same arithmetic, the same bits).
    void lowpassed (int begin, int n, float gain, float* outLeft, float* outRight) noexcept
    {
        if (! active)
        {
            std::fill (outLeft, outLeft + n, 0.0f * gain);
            std::fill (outRight, outRight + n, 0.0f * gain);
            return;
        }
        const auto* l = work.getReadPointer (0, begin);
        const auto* r = work.getReadPointer (1, begin);
#if NADREL_HAS_LANES
        using SimdLanes::Lanes;
        const Lanes g { lowpass[0].g, lowpass[1].g, 0.0f, 0.0f };
        Lanes s { lowpass[0].s, lowpass[1].s, 0.0f, 0.0f };
        for (int i = 0; i < n; ++i)
        {
            const Lanes x { l[i], r[i], 0.0f, 0.0f };
            const auto v = (x - s) * g;
            const auto y = s + v;
            s = flushTinyLanes (y + v);
            outLeft[i] = y[0] * gain;
            outRight[i] = y[1] * gain;
        }
        lowpass[0].s = s[0];
        lowpass[1].s = s[1];
#else
        for (int i = 0; i < n; ++i)
        {
            outLeft[i] = lowpass[0].lowpass (l[i]) * gain;
            outRight[i] = lowpass[1].lowpass (r[i]) * gain;
        }
#endif
    }

private:
    struct Slot
    {
        SharedBuffer response;
        double sampleRate = 48000.0;
        bool loaded = false;
    };

    std::array<Slot, 3> slots;
    std::array<std::unique_ptr<PartitionedConvolution>, 3> convolutions; // made at prepare, for its rate
    double preparedRate = 0.0;
    juce::AudioBuffer<float> work;
    std::array<OnePole, 2> lowpass {};
    bool active = false;
    std::array<int, 3> ringOutSamples {}; // response length at the processing rate, with margin
    int silentSamples = 0;
    bool idle = true;
    bool holdsOldInput = false; // went idle with old input inside: clear before the next sound
};
