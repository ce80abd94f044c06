/*
 * Tests ReverbSend on its own, one channel at a time. `send` feeds a buffer with the same distance
 * value on every sample and returns what the send passes on. `prepared` builds an instance at a
 * given rate, with its level already at the target gain and a pre-delay set. The cases check four
 * things: pre-delay moves an impulse by whole samples at several rates, a fractional delay splits
 * the impulse between two neighbouring samples, level and distance multiply the signal, and reset
 * empties what is still delayed.
 */
#include "engine/ReverbSend.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
// Sends `input` on channel 0 at a fixed distance amount; returns what reaches the reverb.
std::vector<float> send (ReverbSend& s, const std::vector<float>& input, float distance)
{
    std::vector<float> out (input.size());
    // process takes one distance value per sample; filling the array with one value keeps the
    // send's scaling constant over the block.
    const std::vector<float> distances (input.size(), distance);
    const float* in[] { input.data() };
    float* sent[] { out.data() };
    s.process (in, sent, distances.data(), 1, static_cast<int> (input.size()));
    return out;
}

ReverbSend prepared (double rate, float levelDb, float preDelayMs)
{
    ReverbSend s;
    s.prepare (rate, 512);
    // The level is snapped rather than set, because the level test expects the full gain from the
    // very first sample.
    s.snapLevel (ReverbSend::levelGain (levelDb));
    s.setPreDelay (preDelayMs);
    return s;
}

std::vector<float> impulse (int length)
{
    std::vector<float> x (static_cast<size_t> (length), 0.0f);
    x[0] = 1.0f;
    return x;
}
} // namespace

TEST (ReverbSend, PreDelayShiftsTheSendByWholeSamples)
{
    struct Case
    {
        double rate;
        float ms;
        int samples;
    };
    // The expected samples are ms × rate / 1000: 100 ms is 4410 samples at 44100 Hz, and 18 ms is
    // 864 samples at 48000 Hz.
    for (const auto& c : { Case { 48000.0, 0.0f, 0 }, Case { 48000.0, 100.0f, 4800 }, Case { 44100.0, 100.0f, 4410 },
                           Case { 96000.0, 100.0f, 9600 }, Case { 48000.0, 18.0f, 864 } })
    {
        auto s = prepared (c.rate, 0.0f, c.ms);
        // Ten extra samples after the delayed one make sure nothing trails the impulse: every
        // sample but the target must be exactly zero.
        const auto out = send (s, impulse (c.samples + 10), 1.0f);
        for (size_t i = 0; i < out.size(); ++i)
            ASSERT_EQ (out[i], static_cast<int> (i) == c.samples ? 1.0f : 0.0f) << c.ms << " ms at " << c.rate << ", sample " << i;
    }
}

TEST (ReverbSend, FractionalPreDelayInterpolatesBetweenNeighbours)
{
    // 10.01 ms at 48 kHz is 480.48 samples, so 1 − 0.48 = 0.52 lands on sample 480 and 0.48 on
    // sample 481.
    auto s = prepared (48000.0, 0.0f, 10.01f); // 480.48 samples
    const auto out = send (s, impulse (490), 1.0f);
    EXPECT_NEAR (out[480], 0.52f, 1e-4f);
    EXPECT_NEAR (out[481], 0.48f, 1e-4f);
    EXPECT_EQ (out[479], 0.0f);
    EXPECT_EQ (out[482], 0.0f);
}

TEST (ReverbSend, LevelAndDistanceScaleTheSend)
{
    struct Case
    {
        float levelDb, distance, expectedGain;
    };
    // Gain is 10^(dB / 20) times distance, so −6 dB at distance 0.5 gives about 0.5 × 0.501 ≈
    // 0.25.
    const Case cases[] = {
        { -48.0f, 1.0f, 0.0f }, // the bottom of the range is off, not -48 dB
        { -47.9f, 1.0f, std::pow (10.0f, -47.9f / 20.0f) },
        { -6.0f, 0.5f, 0.5f * std::pow (10.0f, -6.0f / 20.0f) },
        { 0.0f, 0.0f, 0.0f }, // the track has not moved back: nothing reaches the reverb
    };
    for (const auto& c : cases)
    {
        auto s = prepared (48000.0, c.levelDb, 0.0f);
        const std::vector<float> input { 0.5f, -0.25f, 1.0f };
        const auto out = send (s, input, c.distance);
        for (size_t i = 0; i < input.size(); ++i)
            EXPECT_FLOAT_EQ (out[i], input[i] * c.expectedGain) << c.levelDb << " dB, distance " << c.distance;
    }
}

TEST (ReverbSend, ResetClearsWhatIsInFlight)
{
    auto s = prepared (48000.0, 0.0f, 50.0f);
    // 50 ms is 2400 samples, so the impulse is still delayed when reset runs; the 3000 silent
    // samples afterwards cover where it would have come out.
    send (s, impulse (100), 1.0f);
    s.reset();
    for (auto v : send (s, std::vector<float> (3000, 0.0f), 1.0f))
        ASSERT_EQ (v, 0.0f);
}
