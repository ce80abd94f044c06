#include "dsp/RingBuffer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace
{
std::vector<float> noise (int n, std::uint32_t seed)
{
    std::vector<float> x (static_cast<size_t> (n));
    for (auto& v : x)
    {
        seed = seed * 1664525u + 1013904223u;
        v = static_cast<float> (static_cast<int> (seed >> 8) - (1 << 23)) / static_cast<float> (1 << 23);
    }
    return x;
}
} // namespace

// The stretch forms (an allpass over many samples, cubic reads ahead of the pushes, pushes and
// reads of many samples) against one sample at a time, bit for bit: delays from one sample to
// nearly the whole line, stretches that cross the line's end, every length of call.
TEST (RingBuffer, StretchesMatchSampleBySample)
{
    constexpr int lineLength = 256;
    const auto input = noise (5000, 7);
    for (const int delay : { 1, 2, 3, 17, 64, 65, 130, 200, 253, 255, 256 })
    {
        RingBuffer one, many;
        one.prepare (lineLength);
        many.prepare (lineLength);
        std::vector<float> expected, got;
        for (int start = 0, call = 0; start + 300 < static_cast<int> (input.size()); ++call)
        {
            const auto n = 1 + (call * 37) % 90;
            std::vector<float> block (input.begin() + start, input.begin() + start + n);
            for (auto x : block)
                expected.push_back (one.allpass (x, 0.6f, delay));
            many.allpass (block.data(), n, 0.6f, delay);
            got.insert (got.end(), block.begin(), block.end());
            start += n;
        }
        EXPECT_EQ (expected, got) << "allpass, delay " << delay;
    }

    for (const float delay : { 2.0f, 2.5f, 9.25f, 70.75f, 250.5f })
    {
        const auto split = RingBuffer::SplitDelay::of (delay);
        RingBuffer one, many;
        one.prepare (lineLength);
        many.prepare (lineLength);
        std::vector<float> expected, got, recentExpected, recentGot;
        for (int start = 0, call = 0; start + 300 < static_cast<int> (input.size()); ++call)
        {
            const auto n = std::min (split.whole - 1, 1 + (call * 37) % 90);
            std::vector<float> out (static_cast<size_t> (n)), recent (static_cast<size_t> (n));
            for (int i = 0; i < n; ++i)
            {
                expected.push_back (one.delayCubic (input[static_cast<size_t> (start + i)], split));
                recentExpected.push_back (one.at (std::min (split.whole + 1, lineLength - n)));
            }
            many.cubicAhead (out.data(), n, split);
            many.push (input.data() + start, n);
            many.recent (recent.data(), n, std::min (split.whole + 1, lineLength - n));
            got.insert (got.end(), out.begin(), out.end());
            recentGot.insert (recentGot.end(), recent.begin(), recent.end());
            start += n;
        }
        EXPECT_EQ (expected, got) << "cubic reads, delay " << delay;
        EXPECT_EQ (recentExpected, recentGot) << "recent, delay " << delay;
    }
}

// The cubic reads ahead of a swinging delay against cubic () one sample at a time, bit for bit:
// a slow swing (the whole delay holds over most stretches, moving now and then by a sample,
// back and forth around its turning points) and a fast one (moving within every stretch), with
// stretches that cross the line's end.
TEST (RingBuffer, SwingingReadsAheadMatchSampleBySample)
{
    constexpr int lineLength = 256;
    const auto input = noise (6000, 11);
    for (const float swingPerSample : { 0.002f, 0.11f })
    {
        RingBuffer one, many;
        one.prepare (lineLength);
        many.prepare (lineLength);
        std::vector<float> expected, got;
        for (int start = 0, call = 0; start + 300 < static_cast<int> (input.size()); ++call)
        {
            const auto n = 1 + (call * 37) % 90;
            std::vector<float> delays (static_cast<size_t> (n)), out (static_cast<size_t> (n));
            for (int i = 0; i < n; ++i)
            {
                const auto phase = static_cast<float> (start + i) * swingPerSample;
                delays[static_cast<size_t> (i)] = 140.0f + 40.0f * std::sin (phase) + 0.37f;
                expected.push_back (one.cubic (delays[static_cast<size_t> (i)]));
                one.push (input[static_cast<size_t> (start + i)]);
            }
            many.cubicAhead (out.data(), delays.data(), n);
            many.push (input.data() + start, n);
            got.insert (got.end(), out.begin(), out.end());
            start += n;
        }
        EXPECT_EQ (expected, got) << "swing per sample " << swingPerSample;
    }
}
