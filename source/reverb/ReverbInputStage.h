#pragma once

#include "dsp/FlushTiny.h"
#include "dsp/Lanes.h"
#include "dsp/OnePole.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>

// What the Classic and Halo engines hear: each channel through two cascaded one-pole
// high-passes at the size class's low cut, so rumble never builds up in the tail. The
// result feeds both the early-reflection convolution and the network.
// Under flush-to-zero a low-cut state freezes around 1e-36 once its update underflows;
// the output is cut there so that frozen offset never reaches the reverb.
class ReverbInputStage
{
public:
    void prepare (int blockSize)
    {
        buffer.setSize (2, juce::jmax (1, blockSize));
        buffer.clear();
    }

    void reset() noexcept
    {
        for (auto& f : highPass)
            f.reset();
    }

    bool settle() noexcept
    {
        bool settled = true;
        for (auto& f : highPass)
            settled = f.settle() && settled;
        return settled;
    }

    void setLowCut (float cutoffHz, float sampleRate) noexcept
    {
        for (auto& f : highPass)
            f.setCutoff (cutoffHz, sampleRate);
    }

    // n must not exceed the prepared block size; right may point at the left samples.
    void process (const float* left, const float* right, int n) noexcept
    {
        auto* outLeft = buffer.getWritePointer (0);
        auto* outRight = buffer.getWritePointer (1);
#if NADREL_HAS_LANES
        // Both channels side by side in one vector register (lanes 0 and 1), each step the
        // arithmetic of OnePole::highpass and flushTiny, so the bits are those of one channel
        // after the other.
        using SimdLanes::Lanes;
        Lanes g1 { highPass[0].g, highPass[2].g, 0.0f, 0.0f }, s1 { highPass[0].s, highPass[2].s, 0.0f, 0.0f };
        Lanes g2 { highPass[1].g, highPass[3].g, 0.0f, 0.0f }, s2 { highPass[1].s, highPass[3].s, 0.0f, 0.0f };
        const auto highpass = [] (Lanes x, Lanes g, Lanes& state) {
            const auto v = (x - state) * g;
            const auto y = state + v;
            state = flushTinyLanes (y + v);
            return x - y;
        };
        for (int i = 0; i < n; ++i)
        {
            const auto y = flushTinyLanes (highpass (highpass (Lanes { left[i], right[i], 0.0f, 0.0f }, g1, s1), g2, s2));
            outLeft[i] = y[0];
            outRight[i] = y[1];
        }
        highPass[0].s = s1[0];
        highPass[2].s = s1[1];
        highPass[1].s = s2[0];
        highPass[3].s = s2[1];
#else
        for (int i = 0; i < n; ++i)
        {
            outLeft[i] = flushTiny (highPass[1].highpass (highPass[0].highpass (left[i])));
            outRight[i] = flushTiny (highPass[3].highpass (highPass[2].highpass (right[i])));
        }
#endif
    }

    const juce::AudioBuffer<float>& output() const noexcept { return buffer; }
    float left (int i) const noexcept { return buffer.getSample (0, i); }
    float right (int i) const noexcept { return buffer.getSample (1, i); }

private:
    std::array<OnePole, 4> highPass {}; // left stage 1, 2, right stage 1, 2
    juce::AudioBuffer<float> buffer;
};
