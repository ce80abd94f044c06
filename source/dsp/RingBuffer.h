#pragma once

#include "dsp/FlushTiny.h"

#include <algorithm>
#include <array>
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

    // (Masked as unsigned: the index needs no sign extension.)
    float at (int delay) const noexcept { return data[static_cast<unsigned> (writeIndex - delay) & static_cast<unsigned> (mask)]; }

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
        // The four samples side by side, oldest first, unless they wrap around the end.
        const auto oldest = static_cast<unsigned> (writeIndex - d.whole - 2) & static_cast<unsigned> (mask);
        if (oldest + 3 <= static_cast<unsigned> (mask))
        {
            const auto* window = data.data() + oldest;
            return catmullRom (window[3], window[2], window[1], window[0], d.fraction);
        }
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

    // The same for a delay that moves from sample to sample (a modulated line): out[i] is what
    // cubic (delays[i]) returns just before the i-th push. Only while every ⌊delays[i]⌋ > n.
    // The splits and the interpolation run over whole stretches; where the whole delay holds
    // (a slow swing moves it a sample now and then) the windows of successive samples lie one
    // sample apart and are read in place, elsewhere their four samples one by one.
    [[gnu::always_inline]] void cubicAhead (float* out, const float* delays, int n) const noexcept
    {
        constexpr int chunk = 64;
        std::array<int, chunk> whole;
        std::array<float, chunk> fraction, y0, y1, y2, y3;
        for (int begin = 0; begin < n; begin += chunk)
        {
            const auto count = std::min (chunk, n - begin);
            splitStretch (delays + begin, whole.data(), fraction.data(), count);
            int moves = 0;
            for (int i = 1; i < count; ++i)
                moves |= whole[static_cast<size_t> (i)] ^ whole[0];
            const auto oldest = (writeIndex + begin - whole[0] - 2) & mask;
            if (moves == 0 && oldest + count + 2 <= mask)
            {
                swingStretch (data.data() + oldest, fraction.data(), out + begin, count);
                continue;
            }
            for (int i = 0; i < count; ++i)
            {
                const auto j = static_cast<size_t> (i);
                const auto newest = writeIndex + begin + i - whole[j] + 1; // at (whole - 1)
                y0[j] = data[static_cast<size_t> (newest & mask)];
                y1[j] = data[static_cast<size_t> ((newest - 1) & mask)];
                y2[j] = data[static_cast<size_t> ((newest - 2) & mask)];
                y3[j] = data[static_cast<size_t> ((newest - 3) & mask)];
            }
            catmullRomStretch (y0.data(), y1.data(), y2.data(), y3.data(), fraction.data(), out + begin, count);
        }
    }

    // The allpass over n samples in place with its reads taken ahead (cubicAhead): delayed[i] is
    // what the line gave before the i-th push. Sample for sample the same arithmetic.
    [[gnu::always_inline]] void allpassWithReads (float* io, const float* delayed, int n, float coefficient) noexcept
    {
        const auto size = mask + 1;
        for (int done = 0; done < n;)
        {
            const auto stretch = std::min (n - done, size - writeIndex);
            allpassStretch (io + done, delayed + done, data.data() + writeIndex, stretch, coefficient);
            writeIndex = (writeIndex + stretch) & mask;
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

    // The same read added to sums, scaled: sums[i] += scale · (what at (delay) returned right
    // after the i-th of the n pushes).
    [[gnu::always_inline]] void addRecent (float* sums, int n, int delay, float scale) const noexcept
    {
        const auto size = mask + 1;
        for (int done = 0; done < n;)
        {
            const auto from = (writeIndex - n + done + 1 - delay) & mask;
            const auto stretch = std::min (n - done, size - from);
            addScaled (sums + done, data.data() + from, stretch, scale);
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

    [[gnu::always_inline]] static void addScaled (float* __restrict sums, const float* __restrict in, int n, float scale) noexcept
    {
        for (int i = 0; i < n; ++i)
            sums[i] += scale * in[i];
    }

    // SplitDelay::of over n positive delays (floor is the conversion's truncation then, which
    // runs several delays per vector instruction).
    [[gnu::always_inline]] static void splitStretch (const float* __restrict delays, int* __restrict whole, float* __restrict fraction,
                                                     int n) noexcept
    {
        for (int i = 0; i < n; ++i)
        {
            whole[i] = static_cast<int> (delays[i]);
            fraction[i] = delays[i] - static_cast<float> (whole[i]);
        }
    }

    [[gnu::always_inline]] static void catmullRomStretch (const float* __restrict y0, const float* __restrict y1, const float* __restrict y2,
                                                          const float* __restrict y3, const float* __restrict t, float* __restrict out,
                                                          int n) noexcept
    {
        for (int i = 0; i < n; ++i)
            out[i] = catmullRom (y0[i], y1[i], y2[i], y3[i], t[i]);
    }

    [[gnu::always_inline]] static void cubicStretch (const float* __restrict window, float* __restrict out, int n, float t) noexcept
    {
        for (int i = 0; i < n; ++i)
            out[i] = catmullRom (window[i + 3], window[i + 2], window[i + 1], window[i], t);
    }

    // The same with a fraction per sample.
    [[gnu::always_inline]] static void swingStretch (const float* __restrict window, const float* __restrict t, float* __restrict out,
                                                     int n) noexcept
    {
        for (int i = 0; i < n; ++i)
            out[i] = catmullRom (window[i + 3], window[i + 2], window[i + 1], window[i], t[i]);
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
