/*
 * Tests the output stage, which takes a track buffer, the dry input and a reverb, and writes the
 * result back into the track buffer. A Fixture prepares one stage at 48 kHz, resets it and snaps
 * it to its targets, and run feeds it block by block. Later setTargets calls start glides from the
 * snapped values. Most tests check one setting's arithmetic or the auto-gain correction in
 * decibels. One test goes through the whole processor's meters, and the last compares the default
 * path with the sample-by-sample path bit for bit.
 */
#include "dsp/WideBuild.h"
#include "engine/OutputStage.h"
#include "support/ProcessorHarness.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>

namespace
{
// The rate and the sample count in one second must agree, since tests size their signals in
// seconds and their ramps in seconds times rate.
constexpr double rate = 48000.0;
constexpr int second = 48000;

// One output stage with stereo buffers: the dry input, the distanced track and the reverb.
struct Fixture
{
    // The order prepare, reset, snapTo makes the first sample sit at the targets instead of
    // gliding toward them; channelCount is only what process is told, since the buffers always
    // hold two channels.
    explicit Fixture (OutputStage::Targets targets, int channelCount = 2) : channels (channelCount)
    {
        stage.prepare (rate);
        stage.reset();
        stage.snapTo (targets);
    }

    // Runs `length` samples through the stage; the track is `trackGain` times the dry input.
    std::vector<std::vector<float>> run (const std::vector<float>& dryInput, float trackGain, const std::vector<float>& reverbInput,
                                         bool listen = false, int block = 480)
    {
        const auto length = static_cast<int> (dryInput.size());
        // Both output channels exist even in mono, so a test can check that the second one is left
        // untouched.
        std::vector<std::vector<float>> out (2, std::vector<float> (dryInput.size(), 0.0f));
        for (int start = 0; start < length; start += block)
        {
            // The last block is shorter when the length is not a multiple of block; 4800 samples
            // in blocks of 480 give exactly ten calls.
            const auto n = std::min (block, length - start);
            std::array<float*, 2> track {};
            std::array<const float*, 2> dry {}, reverb {};
            for (size_t ch = 0; ch < 2; ++ch)
            {
                // The track is written into the output first because process takes that buffer as
                // its track and rewrites it in place.
                for (int i = start; i < start + n; ++i)
                    out[ch][static_cast<size_t> (i)] = trackGain * dryInput[static_cast<size_t> (i)];
                track[ch] = out[ch].data() + start;
                dry[ch] = dryInput.data() + start;
                reverb[ch] = reverbInput.data() + start;
            }
            stage.process (track.data(), dry.data(), reverb.data(), channels, n, listen);
        }
        return out;
    }

    OutputStage stage;
    int channels;
};

OutputStage::Targets targets (float mix, float outputGain, float bypass, float autoGain)
{
    // The field order is mix, output gain, bypass, auto gain; bypass and auto gain are given only
    // 0 or 1 here.
    return { mix, outputGain, bypass, autoGain };
}
} // namespace

TEST (OutputStage, BypassReachesTheInputExactlyAfterTwentyMilliseconds)
{
    const auto dry = noise (second / 10, 0.5f, 4);
    const auto reverb = noise (second / 10, 0.2f, 5);
    for (bool listen : { false, true })
    {
        // The stage starts unbypassed and is then asked to bypass, so a fade runs from the first
        // sample.
        Fixture f (targets (1.0f, 0.5f, 0.0f, 0.0f));
        f.stage.setTargets (targets (1.0f, 0.5f, 1.0f, 0.0f));
        const auto out = f.run (dry, 0.3f, reverb, listen);
        // At 48 kHz, 20 ms is 960 samples, so sample 480 is still mid-fade, and from 960 on both
        // channels must equal dry exactly, with listen on or off.
        const auto ramp = static_cast<size_t> (0.02 * rate);
        EXPECT_NE (out[0][ramp / 2], dry[ramp / 2]) << "still fading";
        for (size_t i = ramp; i < dry.size(); ++i)
        {
            ASSERT_EQ (out[0][i], dry[i]) << "sample " << i << (listen ? " listening" : "");
            ASSERT_EQ (out[1][i], dry[i]) << "sample " << i << (listen ? " listening" : "");
        }
    }
}

TEST (OutputStage, MixZeroGivesTheInputTimesTheGain)
{
    const auto dry = noise (second / 10, 0.5f, 6);
    const auto reverb = noise (second / 10, 0.2f, 7);
    // With mix 0 the track and the reverb drop out, leaving dry times the 0.5 output gain.
    Fixture f (targets (0.0f, 0.5f, 0.0f, 0.0f));
    const auto out = f.run (dry, 0.3f, reverb);
    for (size_t i = 0; i < dry.size(); ++i)
        ASSERT_FLOAT_EQ (out[0][i], 0.5f * dry[i]);
}

TEST (OutputStage, ListenPlaysTheReverbAlone)
{
    const auto dry = noise (second / 10, 0.5f, 6);
    const auto reverb = noise (second / 10, 0.2f, 7);
    // Listen gives the reverb unscaled, whatever the mix of 0.3, the output gain of 0.1 or auto
    // gain, so the comparison is exact.
    Fixture f (targets (0.3f, 0.1f, 0.0f, 1.0f));
    const auto out = f.run (dry, 0.3f, reverb, true);
    for (size_t i = 0; i < dry.size(); ++i)
        ASSERT_EQ (out[0][i], reverb[i]);
}

// With auto gain on, a result 6 dB quieter below 80 Hz is brought back up to the input's level.
TEST (OutputStage, AutoGainMakesUpForTheLostLevelWithinTwelveDecibels)
{
    struct Case
    {
        float trackGain, expectedDb;
    };
    // A track gain of 0.5 loses 6.02 dB, so the correction is +6.02; 0.05 would need +26.02 dB and
    // stops at the 12 dB limit; 2.0 is 6.02 dB too loud and is brought down.
    for (const auto& c : { Case { 0.5f, 6.02f }, Case { 0.05f, 12.0f }, Case { 2.0f, -6.02f } })
    {
        const auto dry = sine (50.0, rate, 3 * second, 0.5f);
        // A silent reverb with mix 1 leaves only the scaled track for the correction to measure.
        const std::vector<float> reverb (dry.size(), 0.0f);
        Fixture f (targets (1.0f, 1.0f, 0.0f, 1.0f));

        const auto out = f.run (dry, c.trackGain, reverb);
        EXPECT_NEAR (f.stage.correctionDb(), c.expectedDb, 0.05f) << c.trackGain;
        EXPECT_LE (std::abs (f.stage.correctionDb()), OutputStage::correctionLimitDb);
        // Capped cases are skipped: at +12 dB a track scaled by 0.05 still ends up about 14 dB
        // below the input.
        if (c.expectedDb < 12.0f)
        {
            EXPECT_NEAR (rmsDb (out[0], 2 * second), rmsDb (dry, 2 * second), 0.1f) << "as loud as the input";
        }
    }
}

TEST (OutputStage, AutoGainHoldsWhileTheInputIsQuiet)
{
    Fixture fresh (targets (1.0f, 1.0f, 0.0f, 1.0f));
    // A 0.0002 amplitude is about -74 dB, so a fresh stage fed only that must keep its correction
    // at exactly 0.
    fresh.run (sine (50.0, rate, 2 * second, 0.0002f), 0.25f, std::vector<float> (2 * second, 0.0f)); // -74 dB
    EXPECT_EQ (fresh.stage.correctionDb(), 0.0f);

    Fixture settled (targets (1.0f, 1.0f, 0.0f, 1.0f));
    settled.run (sine (50.0, rate, 2 * second, 0.5f), 0.5f, std::vector<float> (2 * second, 0.0f));
    const auto before = settled.stage.correctionDb();
    // After settling near +6 dB on a loud tone, six seconds of the quiet tone with a track gain
    // that would call for +20 dB must leave the correction where it was.
    settled.run (sine (50.0, rate, 6 * second, 0.0002f), 0.1f, std::vector<float> (6 * second, 0.0f));
    EXPECT_NEAR (settled.stage.correctionDb(), before, 0.05f);
}

TEST (OutputStage, MonoProcessesOnlyTheFirstChannel)
{
    const auto dry = noise (second / 10, 0.5f, 8);
    const auto reverb = noise (second / 10, 0.2f, 9);
    Fixture f (targets (0.5f, 0.5f, 0.0f, 0.0f), 1);
    const auto out = f.run (dry, 0.3f, reverb);
    for (size_t i = 0; i < dry.size(); ++i)
    {
        // The result is gain times (dry plus mix times (track plus reverb minus dry)), with gain
        // and mix both 0.5 here.
        ASSERT_FLOAT_EQ (out[0][i], 0.5f * (dry[i] + (0.3f * dry[i] + reverb[i] - dry[i]) * 0.5f));
        // The second channel keeps the 0.3 times dry that run wrote before process, because the
        // stage is told of one channel only.
        ASSERT_EQ (out[1][i], 0.3f * dry[i]) << "left as it was";
    }
}

TEST (OutputStage, FullScalePeaksReadAsFullScale)
{
    for (bool bypassed : { false, true })
    {
        ProcessorHarness h;
        h.set ("bypass", bypassed ? 1.0f : 0.0f);
        h.processor.reset();
        // Peaks of exactly plus and minus 1 are placed in a 0.5 sine; bypassed, the output meter
        // must read 1 exactly, otherwise within a millionth.
        auto track = sine (441.0, rate, 4800, 0.5f);
        track[1000] = 1.0f;
        track[3000] = -1.0f;
        const auto out = h.run ({ track, track });
        EXPECT_EQ (h.processor.inputPeak.load(), 1.0f);
        if (bypassed)
        {
            EXPECT_EQ (h.processor.outputPeak.load(), 1.0f);
        }
        else
        {
            EXPECT_NEAR (h.processor.outputPeak.load(), 1.0f, 1e-6f);
        }
    }
}

// The stage's faster form (the weighting filters side by side, the level arithmetic four
// samples at a time) gives the plain sample-by-sample form's bits: stereo and mono, in calls of
// every kind of length, through glides of every setting, auto gain on, off and switching, listen,
// bypass, and an input that is loud, then too quiet to measure, then silent long enough for the
// weighting filters' states to die away, in the AVX2 build and the SSE2 build.
TEST (OutputStage, FasterFormGivesThePlainFormsBits)
{
    const int length = 2 * second;
    auto dry = noise (length, 0.5f, 11);
    const auto reverb = noise (length, 0.2f, 12);
    for (int i = 0; i < length; ++i)
    {
        const auto t = static_cast<double> (i) / rate;
        auto& x = dry[static_cast<size_t> (i)];
        // Envelope: full noise up to 0.2 s, times 0.0003 up to 0.4 s, silence up to 1.2 s, then a
        // rise of 1 per second that reaches 0.8 at the end.
        x *= t < 0.4 ? (t < 0.2 ? 1.0f : 0.0003f) : (t < 1.2 ? 0.0f : static_cast<float> (t - 1.2)); // loud, quiet, silent, rising
    }
    // The lengths fall on both sides of 4 and of 64, so calls end at every offset within the
    // four-sample groups and leave odd samples over.
    const std::array<int, 10> callLengths { 1, 3, 4, 5, 63, 64, 65, 130, 256, 700 };
    // The five settings cover plain mix, auto gain at two settings, bypass, and a low mix and
    // gain, so each new target starts a glide.
    const std::array<OutputStage::Targets, 5> settings { targets (1.0f, 1.0f, 0.0f, 0.0f), targets (0.4f, 0.7f, 0.0f, 1.0f),
                                                         targets (0.9f, 1.3f, 0.0f, 1.0f), targets (0.9f, 1.3f, 1.0f, 0.0f),
                                                         targets (0.2f, 0.5f, 0.0f, 0.0f) };
    for (const bool wide : { false, true })
        for (const int channels : { 2, 1 })
        {
            // A false return from setEnabled(true) skips the wide pass.
            if (wide && ! WideBuild::setEnabled (true))
                continue;
            WideBuild::setEnabled (wide);
            Fixture faster (settings[0], channels), plain (settings[0], channels);
            // The two fixtures differ only in this path choice, so any difference in output comes
            // from the faster form.
            plain.stage.setPath (OutputStage::Path::sampleBySample);
            std::array<std::vector<float>, 2> outFaster, outPlain;
            for (auto* out : { &outFaster, &outPlain })
                for (size_t ch = 0; ch < 2; ++ch)
                    (*out)[ch].assign (dry.size(), 0.0f);

            int call = 0;
            for (int start = 0; start < length; ++call)
            {
                // Call lengths cycle through the ten entries, and the last call is cut to what is
                // left.
                const auto n = std::min (callLengths[static_cast<size_t> (call) % callLengths.size()], length - start);
                // Listen is on for calls 7, 30, 53 and so on, 23 calls apart.
                const bool listen = call % 23 == 7;
                // Targets change every 17th call, call 0 included, cycling through the five
                // settings in both stages at the same moment.
                if (call % 17 == 0)
                    for (auto* f : { &faster, &plain })
                        f->stage.setTargets (settings[static_cast<size_t> (call / 17) % settings.size()]);
                for (auto [f, out] : { std::pair { &faster, &outFaster }, std::pair { &plain, &outPlain } })
                {
                    std::array<float*, 2> track {};
                    std::array<const float*, 2> dryAt {}, reverbAt {};
                    for (size_t ch = 0; ch < 2; ++ch)
                    {
                        for (int i = start; i < start + n; ++i)
                            (*out)[ch][static_cast<size_t> (i)] = (ch == 0 ? 0.3f : -0.6f) * dry[static_cast<size_t> (i)];
                        track[ch] = (*out)[ch].data() + start;
                        dryAt[ch] = dry.data() + start;
                        reverbAt[ch] = reverb.data() + start;
                    }
                    f->stage.process (track.data(), dryAt.data(), reverbAt.data(), channels, n, listen);
                }
                // The correction must match exactly after every call, not just at the end.
                ASSERT_EQ (faster.stage.correctionDb(), plain.stage.correctionDb()) << "call " << call;
                for (size_t ch = 0; ch < 2; ++ch)
                    ASSERT_EQ (0, std::memcmp (outFaster[ch].data() + start, outPlain[ch].data() + start, sizeof (float) * static_cast<size_t> (n)))
                        << "wide " << wide << ", channels " << channels << ", channel " << ch << ", call " << call << " at " << start;
                start += n;
            }
            // A correction that stayed at 0 would make the equality above pass without auto gain
            // ever having been tested.
            EXPECT_NE (faster.stage.correctionDb(), 0.0f) << "the correction moved";
        }
    // The wide build is switched back on so later tests run as they would by default.
    WideBuild::setEnabled (true);
}
