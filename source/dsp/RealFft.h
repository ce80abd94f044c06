#pragma once

#include "dsp/AlignedFloats.h"

// A real-input FFT of a power-of-two size, made once per size and process and shared by every
// convolution (planning costs milliseconds; running a plan costs microseconds). forward turns
// `size` samples into size / 2 + 1 complex bins, interleaved (re, im); inverse turns them back,
// scaled by `size` (inverse (forward (x)) = size · x) and overwrites its input. Both take
// arrays from AlignedFloats and are safe to run on any thread, several at once.
class RealFft
{
public:
    // Made (and kept for the process's lifetime) on first use; call outside the audio thread.
    static const RealFft& ofSize (int size);

    int size() const noexcept { return n; }
    void forward (float* samples, float* bins) const noexcept;
    void inverse (float* bins, float* samples) const noexcept;

    RealFft (const RealFft&) = delete;
    RealFft& operator= (const RealFft&) = delete;
    ~RealFft();

private:
    explicit RealFft (int size);
    struct Plans;
    int n = 0;
    Plans* plans = nullptr;
};
