#pragma once

#include "dsp/CascadedHighpass.h"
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
#if NADREL_HAS_LANES
        if (n >= 2)
        {
            staggered (left, right, buffer.getWritePointer (0), buffer.getWritePointer (1), n);
            return;
        }
#endif
        cascadedHighpass<true> (highPass, left, right, buffer.getWritePointer (0), buffer.getWritePointer (1), n);
    }

    const juce::AudioBuffer<float>& output() const noexcept { return buffer; }
    float left (int i) const noexcept { return buffer.getSample (0, i); }
    float right (int i) const noexcept { return buffer.getSample (1, i); }

private:
#if NADREL_HAS_LANES
    // cascadedHighpass<true> with the two stages a sample apart in one register (lanes 0 and
    // 1: each channel's first stage at sample i, lanes 2 and 3: its second stage at sample
    // i - 1), so that the four filters take one chain of steps instead of two: OnePole's
    // arithmetic lane by lane, the same bits. The first stage of the first sample and the
    // second of the last run on their own.
    void staggered (const float* left, const float* right, float* outLeft, float* outRight, int n) noexcept
    {
        using SimdLanes::Lanes;
        auto firstLeft = highPass[0].highpass (left[0]);
        auto firstRight = highPass[2].highpass (right[0]);
        const Lanes g { highPass[0].g, highPass[2].g, highPass[1].g, highPass[3].g };
        Lanes s { highPass[0].s, highPass[2].s, highPass[1].s, highPass[3].s };
        for (int i = 1; i < n; ++i)
        {
            const Lanes x { left[i], right[i], firstLeft, firstRight };
            const auto v = (x - s) * g;
            const auto y = s + v;
            s = flushTinyLanes (y + v);
            const auto h = x - y;
            const auto out = flushTinyLanes (h);
            outLeft[i - 1] = out[2];
            outRight[i - 1] = out[3];
            firstLeft = h[0];
            firstRight = h[1];
        }
        highPass[0].s = s[0];
        highPass[2].s = s[1];
        highPass[1].s = s[2];
        highPass[3].s = s[3];
        outLeft[n - 1] = flushTiny (highPass[1].highpass (firstLeft));
        outRight[n - 1] = flushTiny (highPass[3].highpass (firstRight));
    }
#endif

    std::array<OnePole, 4> highPass {}; // left stage 1, 2, right stage 1, 2
    juce::AudioBuffer<float> buffer;
};
