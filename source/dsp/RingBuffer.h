#pragma once

#include "dsp/FlushTiny.h"

#include <algorithm>
#include <cmath>
#include <vector>

// Delay line on a power-of-two buffer: indices wrap by masking. `at (k)` is the sample
// written k pushes ago counted from the next write position, so at (1) is the newest.
class RingBuffer
{
public:
    static int nextPowerOfTwo (int n) noexcept
    {
        int size = 1;
        while (size < n)
            size <<= 1;
        return size;
    }

    // Sized outside the audio thread; holds at least minimumLength samples.
    void prepare (int minimumLength)
    {
        const auto size = nextPowerOfTwo (minimumLength < 1 ? 1 : minimumLength);
        data.assign (static_cast<size_t> (size), 0.0f);
        mask = size - 1;
        writeIndex = 0;
    }

    void clear() noexcept
    {
        std::fill (data.begin(), data.end(), 0.0f);
        writeIndex = 0;
    }

    int size() const noexcept { return mask + 1; }

    // True when the line holds nothing above the rung-out threshold (see isTiny).
    bool holdsOnlyTiny() const noexcept
    {
        return std::all_of (data.begin(), data.end(), [] (float x) { return isTiny (x); });
    }

    // A line that has rung out is cleared; true when it is silent.
    bool settle() noexcept
    {
        if (! holdsOnlyTiny())
            return false;
        clear();
        return true;
    }

    void push (float x) noexcept
    {
        data[static_cast<size_t> (writeIndex)] = x;
        writeIndex = (writeIndex + 1) & mask;
    }

    float at (int delay) const noexcept { return data[static_cast<size_t> ((writeIndex - delay) & mask)]; }

    // A fractional delay split into whole samples and fraction once, for lines whose length
    // holds still over a block (the split costs more than the read on the audio thread).
    struct SplitDelay
    {
        int whole = 1;
        float fraction = 0.0f;

        static SplitDelay of (float delay) noexcept
        {
            const auto whole = static_cast<int> (std::floor (delay));
            return { whole, delay - static_cast<float> (whole) };
        }
    };

    // Four-point Catmull-Rom read between integer delays ⌊d⌋−1 … ⌊d⌋+2 (d ≥ 1).
    float cubic (float delay) const noexcept { return cubic (SplitDelay::of (delay)); }

    float cubic (SplitDelay d) const noexcept
    {
        return catmullRom (at (d.whole - 1), at (d.whole), at (d.whole + 1), at (d.whole + 2), d.fraction);
    }

    // Schroeder allpass through this line, delay read before the write:
    // w = x + a · v is written, y = v − a · w. A negative coefficient gives the opposite
    // sign convention (w = x − |a| · v, y = v + |a| · w).
    float allpass (float x, float coefficient, int delay) noexcept
    {
        return allpassStep (x, coefficient, at (delay));
    }

    // The same allpass over n samples in place (io holds the input, then the output), sample
    // for sample the same arithmetic. A stretch no longer than the delay reads only samples
    // written before it, so it runs as one loop without feedback inside, several samples per
    // vector instruction where the caller's build offers them.
    [[gnu::always_inline]] void allpass (float* io, int n, float coefficient, int delay) noexcept
    {
        const auto size = mask + 1;
        for (int done = 0; done < n;)
        {
            const auto read = (writeIndex - delay) & mask;
            const auto stretch = std::min ({ n - done, delay, size - delay, size - writeIndex, size - read });
            if (stretch <= 0) // a delay of the whole line (or none): one sample at a time
            {
                io[done] = allpass (io[done], coefficient, delay);
                ++done;
                continue;
            }
            allpassStretch (io + done, data.data() + read, data.data() + writeIndex, stretch, coefficient);
            writeIndex = (writeIndex + stretch) & mask;
            done += stretch;
        }
    }

    // The same with a fractional (modulated) delay, read with Catmull-Rom (delay ≥ 2).
    float allpassCubic (float x, float coefficient, float delay) noexcept
    {
        return allpassStep (x, coefficient, cubic (delay));
    }

    // Plain delay: reads the sample `delay` pushes back, then writes x (delay ≥ 2).
    float delayCubic (float x, float delay) noexcept { return delayCubic (x, SplitDelay::of (delay)); }

    float delayCubic (float x, SplitDelay delay) noexcept
    {
        const auto y = cubic (delay);
        push (x);
        return y;
    }

    // Stretches of samples at a time, for lines whose lengths hold still over the stretch:
    // each sample gets the same arithmetic as one at a time, without feedback inside the loop.
    //
    // cubic (d) for each of the next n pushes, read before that push: out[i] is what cubic (d)
    // returns just before the i-th push. Only for n < d.whole (the stretch reads only samples
    // already written); the pushes are the caller's.
    [[gnu::always_inline]] void cubicAhead (float* out, int n, SplitDelay d) const noexcept
    {
        const auto size = mask + 1;
        for (int done = 0; done < n;)
        {
            // The four samples of output i sit at start + i … start + i + 3, oldest first.
            const auto start = (writeIndex + done - d.whole - 2) & mask;
            const auto stretch = std::min (n - done, size - 3 - start);
            if (stretch <= 0) // the window wraps: one sample at a time
            {
                const auto at = [&] (int k) { return data[static_cast<size_t> ((writeIndex + done - k) & mask)]; };
                out[done] = catmullRom (at (d.whole - 1), at (d.whole), at (d.whole + 1), at (d.whole + 2), d.fraction);
                ++done;
                continue;
            }
            cubicStretch (data.data() + start, out + done, stretch, d.fraction);
            done += stretch;
        }
    }

    // n pushes at once.
    void push (const float* in, int n) noexcept
    {
        const auto size = mask + 1;
        for (int done = 0; done < n;)
        {
            const auto stretch = std::min (n - done, size - writeIndex);
            std::copy (in + done, in + done + stretch, data.begin() + writeIndex);
            writeIndex = (writeIndex + stretch) & mask;
            done += stretch;
        }
    }

    // After n pushes: out[i] is what at (delay) returned right after the i-th of them (for
    // n + delay no more than the line's size: the later pushes have not yet overwritten it).
    void recent (float* out, int n, int delay) const noexcept
    {
        const auto size = mask + 1;
        for (int done = 0; done < n;)
        {
            const auto from = (writeIndex - n + done + 1 - delay) & mask;
            const auto stretch = std::min (n - done, size - from);
            std::copy (data.begin() + from, data.begin() + from + stretch, out + done);
            done += stretch;
        }
    }

    // y1 is the point at the integer delay, y2 one sample older; t runs from y1 to y2.
    // (Also for several lines at once in vector registers, with the same arithmetic; registers
    // of eight floats only inside AVX2 builds: forced inline, so their calling convention never
    // matters.)
#if defined(__GNUC__)
    #pragma GCC diagnostic push
    #pragma GCC diagnostic ignored "-Wpsabi"
#endif
    template <typename Sample>
    [[gnu::always_inline]] static Sample catmullRom (Sample y0, Sample y1, Sample y2, Sample y3, Sample t) noexcept
    {
        return y1 + 0.5f * t * (y2 - y0 + t * (2.0f * y0 - 5.0f * y1 + 4.0f * y2 - y3 + t * (3.0f * (y1 - y2) + y3 - y0)));
    }
#if defined(__GNUC__)
    #pragma GCC diagnostic pop
#endif

    // For banks of equal lines that are pushed together, sample by sample, and run side by
    // side: the storage, the wrap mask and the next write position.
    float* samples() noexcept { return data.data(); }
    int wrapMask() const noexcept { return mask; }
    int writePosition() const noexcept { return writeIndex; }
    void setWritePosition (int index) noexcept { writeIndex = index & mask; }

private:
    [[gnu::always_inline]] static void allpassStretch (float* __restrict io, const float* __restrict delayed, float* __restrict written,
                                                       int n, float coefficient) noexcept
    {
        for (int i = 0; i < n; ++i)
        {
            const auto w = io[i] + coefficient * delayed[i];
            written[i] = w;
            io[i] = delayed[i] - coefficient * w;
        }
    }

    [[gnu::always_inline]] static void cubicStretch (const float* __restrict window, float* __restrict out, int n, float t) noexcept
    {
        for (int i = 0; i < n; ++i)
            out[i] = catmullRom (window[i + 3], window[i + 2], window[i + 1], window[i], t);
    }

    float allpassStep (float x, float coefficient, float delayed) noexcept
    {
        const auto w = x + coefficient * delayed;
        push (w);
        return delayed - coefficient * w;
    }

    std::vector<float> data = std::vector<float> (1, 0.0f);
    int mask = 0;
    int writeIndex = 0;
};
