// Hosts split their blocks at automation points and some play buffers of a few samples. The
// track's path and the output stage keep shortcuts for such calls (calls of fewer than four
// samples skip the four-lane level arithmetic, a call that changes no setting skips the
// hand-over), and none may be heard: the same audio in 256-sample calls, in one-sample calls
// and in calls of mixed lengths gives the same bits, with the voice coming and going, the
// carve cutting, letting go and coming back, auto gain on and then every setting changed, on
// a stereo and a mono track.
// The send is off: the reverbs step their modulation and glides per call while they rest, so
// their output in other call sizes differs within rounding, and that is theirs to keep.

#include "support/ProcessorHarness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <utility>

namespace
{
std::vector<std::vector<float>> render (int channels, const std::vector<int>& callLengths)
{
    ProcessorHarness h (channels, 2, 48000.0, 256);
    h.set ("carve", 100.0f);
    h.set ("autoGain", 1.0f);
    h.set ("reverbLevel", -48.0f);
    h.processor.reset();

    const int length = 14400; // 0.3 s
    const auto music = noise (length, 0.3f, 5);
    auto voice = noise (length, 0.4f, 9);
    for (size_t i = 0; i < voice.size(); ++i)
    {
        // Never near the track's sample: a one-sample call whose sidechain happened to match the
        // track would be taken for a host's copy of it and not be heard.
        voice[i] = std::copysign (std::abs (voice[i]), -music[i]);
        if (i >= voice.size() / 3 && i < voice.size() / 2)
            voice[i] *= 0.001f; // a near pause: the distance and the carve let go
    }

    // Half way through every setting the block's start hands over moves (a call that skipped a
    // changed one would go on with the old value).
    const auto half = [&] (const std::vector<float>& x, int part) {
        const auto middle = x.begin() + static_cast<long> (x.size() / 2);
        return part == 0 ? std::vector<float> (x.begin(), middle) : std::vector<float> (middle, x.end());
    };
    std::vector<std::vector<float>> out (static_cast<size_t> (channels));
    for (int part = 0; part < 2; ++part)
    {
        if (part == 1)
            for (const auto& [id, value] : { std::pair { "depth", 90.0f }, { "attack", 3.0f }, { "release", 120.0f }, { "mix", 80.0f },
                                             { "output", -3.0f }, { "threshold", -30.0f }, { "thresholdAuto", 0.0f }, { "focusLow", 300.0f },
                                             { "focusHigh", 3000.0f }, { "carve", 60.0f }, { "autoGain", 0.0f }, { "preDelay", 5.0f } })
                h.set (id, value);
        const auto played = h.runInCalls (std::vector<std::vector<float>> (static_cast<size_t> (channels), half (music, part)),
                                           { half (voice, part) }, callLengths);
        for (size_t ch = 0; ch < out.size(); ++ch)
            out[ch].insert (out[ch].end(), played[ch].begin(), played[ch].end());
    }
    return out;
}
} // namespace

TEST (CallSizes, EveryCallSizeGivesTheSameBits)
{
    const std::vector<int> mixed { 1, 2, 3, 5, 7, 64, 100, 13, 256, 1, 4, 33 };
    for (const int channels : { 1, 2 })
    {
        const auto blocks = render (channels, { 256 });
        for (const auto& calls : { std::vector<int> { 1 }, mixed })
        {
            const auto split = render (channels, calls);
            for (size_t ch = 0; ch < blocks.size(); ++ch)
                EXPECT_EQ (std::memcmp (split[ch].data(), blocks[ch].data(), blocks[ch].size() * sizeof (float)), 0)
                    << channels << " channels, channel " << ch << ", calls of "
                    << (calls.size() == 1 ? std::string ("one sample") : std::string ("mixed lengths"));
        }
    }
}
