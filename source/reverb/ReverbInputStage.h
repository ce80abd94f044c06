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
        cascadedHighpass<true> (highPass, left, right, buffer.getWritePointer (0), buffer.getWritePointer (1), n);
    }

    const juce::AudioBuffer<float>& output() const noexcept { return buffer; }
    float left (int i) const noexcept { return buffer.getSample (0, i); }
    float right (int i) const noexcept { return buffer.getSample (1, i); }

private:
    std::array<OnePole, 4> highPass {}; // left stage 1, 2, right stage 1, 2
    juce::AudioBuffer<float> buffer;
};
