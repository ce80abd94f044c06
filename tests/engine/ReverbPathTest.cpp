// The reverb as the processor plays it: fed only while the track is pushed back, ringing on
// after the voice stops, and heard alone with listen.
#include "support/ProcessorHarness.h"

#include <gtest/gtest.h>

namespace
{
constexpr double rate = 48000.0;
constexpr int second = 48000;

// One second of voice, then two seconds of silence, under a steady track.
struct VoiceThenSilence
{
    std::vector<float> track = sine (220.0, rate, 3 * second, 0.3f);
    std::vector<float> voice = [] {
        auto v = noise (3 * second, 0.5f, 4);
        std::fill (v.begin() + second, v.end(), 0.0f);
        return v;
    }();
};

float windowDb (const std::vector<float>& x, double fromSeconds, double toSeconds)
{
    return rmsDb (x, static_cast<int> (fromSeconds * rate), static_cast<int> (toSeconds * rate));
}
} // namespace

TEST (ReverbPath, ListenPlaysTheReverbAloneAndItRingsOnAfterTheVoice)
{
    VoiceThenSilence s;
    ProcessorHarness h;
    h.set ("listen", 1.0f);
    h.set ("release", 20.0f); // the send closes quickly once the voice stops
    h.processor.reset();
    const auto out = h.run ({ s.track, s.track }, { s.voice });

    EXPECT_LT (windowDb (out[0], 0.0, 0.01), -120.0f) << "nothing is sent before the voice";
    const auto during = windowDb (out[0], 0.5, 1.0);
    EXPECT_GT (during, -45.0f);
    // The send is closed 0.2 s after the voice; the tail is still there, and decaying.
    const auto tailEarly = windowDb (out[0], 1.2, 1.3);
    const auto tailLate = windowDb (out[0], 1.6, 1.7);
    EXPECT_GT (tailEarly, during - 40.0f);
    EXPECT_LT (tailLate, tailEarly - 3.0f);
}

TEST (ReverbPath, ListenIgnoresMixOutputAndAutoGain)
{
    VoiceThenSilence s;
    std::vector<std::vector<float>> outputs;
    for (auto [mix, output, autoGain] : { std::tuple { 100.0f, 0.0f, 0.0f }, std::tuple { 20.0f, -12.0f, 1.0f } })
    {
        ProcessorHarness h;
        h.set ("listen", 1.0f);
        h.set ("mix", mix);
        h.set ("output", output);
        h.set ("autoGain", autoGain);
        h.processor.reset();
        outputs.push_back (h.run ({ s.track, s.track }, { s.voice })[0]);
    }
    for (size_t i = 0; i < outputs[0].size(); ++i)
        ASSERT_EQ (outputs[0][i], outputs[1][i]) << i;
}

TEST (ReverbPath, MonoTrackGetsItsReverbOnItsOneChannel)
{
    VoiceThenSilence s;
    ProcessorHarness h (1, 1);
    h.set ("listen", 1.0f);
    h.processor.reset();
    const auto out = h.run ({ s.track }, { s.voice });
    EXPECT_GT (windowDb (out[0], 0.5, 1.0), -45.0f);
    for (auto v : out[0])
        ASSERT_TRUE (std::isfinite (v));
}
